#include "uBaseSettings.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <optional>

#include "platform/TError.h"
#include "Registry.h"

namespace {

// Floating point text: general format, at most 15 significant digits, with the user's
// decimal separator.
std::string FloatToStr(double value) {
    char text[64];
    // The longest result, such as -1.23456789012345E+308, stays far below 64 bytes.
    snprintf(text, sizeof text, "%.15G", value);
    return text;
}

double StrToFloat(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        throw TError("'" + text + "' is not a valid floating point value",
                     "“" + text + "”不是有效的小数");
    return value;
}

std::int64_t StrToInt64(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        throw TError("'" + text + "' is not a valid integer value", "“" + text + "”不是有效的整数");
    return value;
}

TStrings* StringListOf(const TPropInfo& info, const TObject& object) {
    // The cast gives null both for an unset property and for an object that is no string list.
    return dynamic_cast<TStrings*>(std::get<TObject*>(info.Get(object)));
}

// The registry value that holds the property, none for the kinds that are not persisted.
std::optional<TRegValue> ValueOfProp(const TPropInfo& info, const TObject& object) {
    const std::string& name = info.Name;
    switch (info.Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Char:
    case TTypeKind::Enumeration: {
        // The bit pattern is kept: -1 is stored as 0xFFFFFFFF and comes back as -1 through
        // ReadInteger.
        auto ordinal = static_cast<std::int32_t>(std::get<std::int64_t>(info.Get(object)));
        return TRegValue{name, TRegDataType::Dword, static_cast<std::uint32_t>(ordinal), ""};
    }
    case TTypeKind::Float:
        return TRegValue{name, TRegDataType::String, 0,
                         FloatToStr(std::get<double>(info.Get(object)))};
    case TTypeKind::String:
    case TTypeKind::LString:
    case TTypeKind::WString:
        return TRegValue{name, TRegDataType::String, 0, std::get<std::string>(info.Get(object))};
    case TTypeKind::Int64:
        // A REG_DWORD has only 32 bits, so 64-bit numbers travel as decimal text.
        return TRegValue{name, TRegDataType::String, 0,
                         std::to_string(std::get<std::int64_t>(info.Get(object)))};
    case TTypeKind::Class:
        if (TStrings* list = StringListOf(info, object))
            return TRegValue{name, TRegDataType::Binary, 0, list->Text()};
        return std::nullopt;
    default: // sets, methods, wide characters and the rest are not persisted
        return std::nullopt;
    }
}

void LoadProp(const TRegistry& registry, const TPropInfo& info, TObject& object) {
    const std::string& name = info.Name;
    switch (info.Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Char:
    case TTypeKind::Enumeration:
        info.Set(object, std::int64_t{registry.ReadInteger(name)});
        break;
    case TTypeKind::Float:
        info.Set(object, StrToFloat(registry.ReadString(name)));
        break;
    case TTypeKind::String:
    case TTypeKind::LString:
    case TTypeKind::WString:
        info.Set(object, registry.ReadString(name));
        break;
    case TTypeKind::Int64:
        info.Set(object, StrToInt64(registry.ReadString(name)));
        break;
    case TTypeKind::Class:
        if (TStrings* list = StringListOf(info, object)) {
            // GetDataSize gives -1 for a missing value; without the clamp to 0 the cast to size_t
            // would ask for an enormous string.
            std::string data(static_cast<size_t>(std::max(registry.GetDataSize(name), 0)), '\0');
            data.resize(static_cast<size_t>(registry.ReadBinaryData(
                name, data.data(), static_cast<std::int32_t>(data.size()))));
            list->SetText(data);
        }
        break;
    default:
        break;
    }
}

// Opens (and creates) the key in the per-user hive. Whether that worked is not examined:
// a key that could not be created has no values to load, and saving reports the fault.
void OpenSettingsKey(TRegistry& registry, const std::string& key) {
    registry.SetRootKey(TRootKey::CurrentUser);
    registry.OpenKey(key, true);
}

} // namespace

TBaseSettings::TBaseSettings(TComponent* owner) : TComponent(owner) {
    // RegistryKey must be known before the key can be opened, so it cannot itself be loaded from
    // there.
    FSkipProps.FLines = {"RegistryKey", "AutoLoad", "Name", "Tag"};
}

const TClassInfo& TBaseSettings::StaticClassInfo() {
    // Property names double as value names in the store, so renaming one leaves values saved under
    // the old name unread.
    static const TClassInfo info{
        "TBaseSettings",
        &TComponent::StaticClassInfo(),
        {MakeProp("AutoLoad", TTypeKind::Enumeration, &TBaseSettings::FAutoLoad),
         MakeProp("RegistryKey", TTypeKind::LString, &TBaseSettings::FRegistryKey)}};
    return info;
}
const TClassInfo& TBaseSettings::ClassType() const {
    return StaticClassInfo();
}

// Runs while the derived object is still whole, so the virtual Save and ClassType reach the
// derived class; inside this base's destructor they would not.
void TBaseSettings::Destroy() {
    if (FAutoLoad && !IsDesigning())
        Save();
}

void TBaseSettings::Loaded() {
    TComponent::Loaded();
    if (FAutoLoad && !IsDesigning())
        Load();
}

void TBaseSettings::Assign(const TPersistent& source) {
    // ClassType is virtual, so the test uses the target's actual class: a plain TBaseSettings
    // cannot be copied into a derived settings object this way.
    if (source.InheritsFrom(ClassType())) {
        CopyProps(source, *this);
        return;
    }
    TComponent::Assign(source);
}

void TBaseSettings::Save() {
    std::vector<std::string> names;
    for (const TPropInfo* info : GetPropList(*this))
        names.push_back(info->Name);
    SaveOnly(names);
}

void TBaseSettings::SaveOnly(const std::vector<std::string>& names) {
    if (FRegistryKey.empty())
        return;
    std::vector<TRegValue> values;
    for (const std::string& name : names) {
        const TPropInfo* info = FindProp(*this, name);
        if (info == nullptr)
            throw TError("There is no setting '" + name + "' to save",
                         "没有要保存的设置“" + name + "”");
        if (FSkipProps.ContainsText(info->Name))
            continue;
        if (std::optional<TRegValue> value = ValueOfProp(*info, *this))
            values.push_back(std::move(*value));
    }
    TRegistry registry;
    OpenSettingsKey(registry, FRegistryKey);
    registry.WriteValues(std::move(values));
}

void TBaseSettings::Load() {
    if (FRegistryKey.empty())
        return;
    TRegistry registry;
    OpenSettingsKey(registry, FRegistryKey);
    FLoadedFrom = registry.StorePath();
    // Lines from an earlier Load must not outlive it, as the file may have changed since.
    FLoadedLines.clear();
    for (const TPropInfo* info : GetPropList(*this))
        if (!FSkipProps.ContainsText(info->Name) && registry.ValueExists(info->Name)) {
            LoadProp(registry, *info, *this);
            // Recorded only after LoadProp succeeds, so a value that failed to convert gets no
            // line.
            FLoadedLines[info->Name] = registry.ValueLine(info->Name);
        }
}

std::string TBaseSettings::StoredAt(const std::string& name, bool chinese) const {
    // Unlike SaveOnly, this lookup is case-sensitive: the name must be spelled as the property is
    // declared.
    auto found = FLoadedLines.find(name);
    if (found == FLoadedLines.end() || found->second == 0)
        return "";
    if (chinese)
        return "设置文件“" + FLoadedFrom + "”第 " + std::to_string(found->second) + " 行";
    return "the settings store \"" + FLoadedFrom + "\", line " + std::to_string(found->second);
}
