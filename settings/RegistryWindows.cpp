// TRegistry on Windows: the keys and values of the per-user hive (HKEY_CURRENT_USER) through
// the Win32 registry calls, values typed REG_DWORD, REG_SZ and REG_BINARY. The text store of
// Registry.cpp is Linux's stand-in for it.
#include "Registry.h"

#include <windows.h>

#include "platform/TError.h"
#include "platform/WideText.h"

namespace {

// A key handle closed on every path.
class TKeyHandle {
public:
    TKeyHandle() = default;
    ~TKeyHandle() {
        if (FKey != nullptr)
            RegCloseKey(FKey);
    }
    TKeyHandle(const TKeyHandle&) = delete;
    TKeyHandle& operator=(const TKeyHandle&) = delete;
    HKEY* Put() { return &FKey; }
    HKEY Get() const { return FKey; }

private:
    HKEY FKey = nullptr;
};

// What failed, in both languages, then the system's reason.
[[noreturn]] void FailRegistry(const std::string& what, const std::string& chinese,
                               LSTATUS status) {
    const std::string reason = Win32Reason(static_cast<unsigned long>(status));
    throw TError(what + ". " + reason, chinese + "（" + reason + "）");
}

// The settings of this program are a few small values; more than this in one value is not
// one of them and is not read.
constexpr DWORD kMostValueBytes = 1 << 20;

TRegValue ValueOf(const std::wstring& name, DWORD type, const std::string& data) {
    TRegValue value;
    value.Name = WideToUtf8(name);
    if (type == REG_DWORD && data.size() == 4) {
        value.Type = TRegDataType::Dword;
        value.Dword = static_cast<std::uint32_t>(static_cast<unsigned char>(data[0])) |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(data[1])) << 8 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(data[2])) << 16 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(data[3])) << 24;
    } else if ((type == REG_SZ || type == REG_EXPAND_SZ) && data.size() % 2 == 0) {
        value.Type = TRegDataType::String;
        std::wstring text(data.size() / 2, L'\0');
        data.copy(reinterpret_cast<char*>(text.data()), data.size());
        while (!text.empty() && text.back() == L'\0') // the closing NUL, when it was written
            text.pop_back();
        value.Data = WideToUtf8(text);
    } else {
        // Any other type reads as binary data: a setting read as a number or a text then
        // finds a value of the wrong type, as it should.
        value.Type = TRegDataType::Binary;
        value.Data = data;
    }
    return value;
}

// Every value of the open key.
std::vector<TRegValue> ValuesOf(HKEY key, const std::string& path) {
    DWORD count = 0, longestName = 0, longestData = 0;
    LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &count, &longestName, &longestData, nullptr, nullptr);
    if (status != ERROR_SUCCESS)
        FailRegistry("Cannot read the registry key \"" + path + "\"",
                     "不能读取注册表键“" + path + "”", status);
    std::vector<TRegValue> values;
    std::wstring name(longestName + 1, L'\0');
    std::string data(std::min(longestData, kMostValueBytes), '\0');
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &dataSize);
        if (status == ERROR_MORE_DATA || status == ERROR_NO_MORE_ITEMS)
            continue; // too big to be a setting, or gone meanwhile
        if (status != ERROR_SUCCESS)
            FailRegistry("Cannot read the registry key \"" + path + "\"",
                         "不能读取注册表键“" + path + "”", status);
        values.push_back(
            ValueOf(std::wstring(name.data(), nameLength), type, data.substr(0, dataSize)));
    }
    return values;
}

// Sets one value as the registry keeps it.
LSTATUS SetValue(HKEY key, const TRegValue& value) {
    std::wstring name = Utf8ToWide(value.Name);
    switch (value.Type) {
    case TRegDataType::Dword: {
        DWORD dword = value.Dword;
        return RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    }
    case TRegDataType::String: {
        std::wstring text = Utf8ToWide(value.Data);
        return RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    case TRegDataType::Binary:
        return RegSetValueExW(key, name.c_str(), 0, REG_BINARY,
                              reinterpret_cast<const BYTE*>(value.Data.data()),
                              static_cast<DWORD>(value.Data.size()));
    }
    return ERROR_INVALID_PARAMETER;
}

const TRegValue* Find(const std::vector<TRegValue>& values, const std::string& name) {
    for (const TRegValue& value : values)
        if (value.Name.size() == name.size() &&
            CompareStringOrdinal(Utf8ToWide(value.Name).c_str(), -1, Utf8ToWide(name).c_str(), -1,
                                 TRUE) == CSTR_EQUAL)
            return &value;
    return nullptr;
}

} // namespace

std::string DefaultStorePath() {
    return "HKEY_CURRENT_USER";
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    FCurrentKey = key; // kept even when the open fails, so that a write reports why
    std::wstring wide = Utf8ToWide(key);
    TKeyHandle handle;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, KEY_READ, handle.Put());
    if (status == ERROR_FILE_NOT_FOUND && canCreate)
        status =
            RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, handle.Put(), nullptr);
    if (status != ERROR_SUCCESS)
        return false;
    FSnapshot.Path = key;
    FSnapshot.Values = ValuesOf(handle.Get(), FStorePath + "\\" + key);
    return true;
}

void TRegistry::WriteValues(std::vector<TRegValue> values) {
    if (values.empty())
        return;
    std::string name = values.front().Name;
    try {
        if (FCurrentKey.empty())
            throw TError("no key is open", "没有打开的键");
        std::string path = FStorePath + "\\" + FCurrentKey;
        TKeyHandle handle;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, Utf8ToWide(FCurrentKey).c_str(), 0,
                                         nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                         nullptr, handle.Put(), nullptr);
        if (status != ERROR_SUCCESS)
            FailRegistry("Cannot create the registry key \"" + path + "\"",
                         "不能创建注册表键“" + path + "”", status);
        // All or none: what was there before goes back when one of them cannot be set.
        std::vector<TRegValue> before = ValuesOf(handle.Get(), path);
        for (size_t i = 0; i < values.size(); ++i) {
            status = SetValue(handle.Get(), values[i]);
            if (status == ERROR_SUCCESS)
                continue;
            for (size_t j = 0; j < i; ++j) {
                if (const TRegValue* old = Find(before, values[j].Name))
                    SetValue(handle.Get(), *old);
                else
                    RegDeleteValueW(handle.Get(), Utf8ToWide(values[j].Name).c_str());
            }
            name = values[i].Name;
            FailRegistry("Cannot write the registry key \"" + path + "\"",
                         "不能写入注册表键“" + path + "”", status);
        }
        FSnapshot.Path = FCurrentKey;
        FSnapshot.Values = ValuesOf(handle.Get(), path);
    } catch (const TError& error) {
        throw TError("Failed to set data for '" + name + "': " + error.what(),
                     "不能保存设置“" + name + "”：" + error.Chinese());
    }
}
