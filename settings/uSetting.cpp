#include "uSetting.h"

#include <charconv>
#include <string_view>

#include "platform/Hex.h"
#include "platform/TError.h"

namespace {

// Only A to Z change, whatever the locale, so the bytes of UTF-8 letters outside ASCII stay
// intact.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The digit's value in the base (10 or 16), or -1 when it is not one of its digits.
int DigitValue(char c, int base) {
    int value = HexDigit(c);
    // HexDigit also accepts letters, so in base 10 an "A", worth 10, is turned into -1 here.
    return value < base ? value : -1;
}

} // namespace

TSetting::TSetting() {
    // These defaults stay in force for every value that a later Load does not find in the store.
    SetZipMode(kDefaultZipMode);
    SetNoZipExts(kDefaultNoZipExts);
    SetPageSize(kDefaultPageSize);
    SetRecoveryPages(kDefaultRecoveryPages);
    FRegistryKey = kSettingKey;
    FAutoLoad = false;
}

const TClassInfo& TSetting::StaticClassInfo() {
    // The kind fixes the stored type: Integer becomes REG_DWORD, LString becomes REG_SZ. Changing
    // a kind across that line makes values already stored fail to load.
    static const TClassInfo info{
        "TSetting",
        &TBaseSettings::StaticClassInfo(),
        {MakeProp("ZipMode", TTypeKind::Integer, &TSetting::FZipMode, &TSetting::SetZipMode),
         MakeProp("NoZipExts", TTypeKind::LString, &TSetting::FNoZipExts, &TSetting::SetNoZipExts),
         MakeProp("PageSize", TTypeKind::Integer, &TSetting::FPageSize, &TSetting::SetPageSize),
         MakeProp("RecoveryPages", TTypeKind::LString, &TSetting::FRecoveryPages,
                  &TSetting::SetRecoveryPages)}};
    return info;
}
const TClassInfo& TSetting::ClassType() const {
    return StaticClassInfo();
}

TFolders::TFolders() {
    FRegistryKey = kFolderKey;
    FAutoLoad = false;
}

const TClassInfo& TFolders::StaticClassInfo() {
    static const TClassInfo info{"TFolders",
                                 &TBaseSettings::StaticClassInfo(),
                                 {MakeProp("SaveFolder", TTypeKind::LString, &TFolders::FSaveFolder,
                                           &TFolders::SetSaveFolder)}};
    return info;
}

const TClassInfo& TFolders::ClassType() const {
    return StaticClassInfo();
}

TWalkSettings::TWalkSettings() {
    FRegistryKey = kWalkKey;
    // With AutoLoad off, Destroy writes nothing, so a new value reaches the store only through
    // Save or SaveOnly.
    FAutoLoad = false;
}

const TClassInfo& TWalkSettings::StaticClassInfo() {
    static const TClassInfo info{
        "TWalkSettings",
        &TBaseSettings::StaticClassInfo(),
        {MakeProp("LastThread", TTypeKind::LString, &TWalkSettings::FLastThread,
                  &TWalkSettings::SetLastThread),
         MakeProp("CookiesFile", TTypeKind::LString, &TWalkSettings::FCookiesFile,
                  &TWalkSettings::SetCookiesFile)}};
    return info;
}

const TClassInfo& TWalkSettings::ClassType() const {
    return StaticClassInfo();
}

bool TSetting::ShouldCompress(const std::string& fileName) const {
    // Mode 0 compresses nothing and mode 2 everything; any other mode decides by the extension.
    if (FZipMode == 0)
        return false;
    if (FZipMode == 2)
        return true;
    // The extension counts only when its dot comes after the last folder separator.
    size_t dot = fileName.rfind('.');
    size_t separator = fileName.find_last_of("\\:/");
    // A name without an extension is compressed. In "C:\a.b\readme" the dot at 4 lies before the
    // separator at 6, so it belongs to the folder.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return true;
    std::string extension = LowerAscii(fileName.substr(dot + 1));
    // The bar added to the list lets its last entry match: with "jpg|zip", a file "A.ZIP" is
    // looked up as "zip|" in "jpg|zip|", found, and left uncompressed.
    return LowerAscii(FNoZipExts + "|").find(extension + "|") == std::string::npos;
}

TRecoveryPages TSetting::RecoveryPagesInForce() const {
    if (std::optional<TRecoveryPages> pages = ReadRecoveryPages(FRecoveryPages))
        return *pages;
    throw InvalidStored("RecoveryPages", FRecoveryPages, "a number of pages N or a share N%",
                        "恢复页", "应为页数（如 2）或数据页的百分比（如 10%）");
}

TError TSetting::InvalidStored(const std::string& name, const std::string& value,
                               const std::string& expected, const std::string& chineseName,
                               const std::string& chineseExpected) const {
    std::string where = StoredAt(name);
    std::string chineseWhere = StoredAt(name, true);
    return TError("Invalid value '" + value + "' for '" + name + "'" +
                      (where.empty() ? "" : " in " + where) + ": " + expected + " is expected",
                  chineseName + "设置“" + value + "”无效" +
                      (chineseWhere.empty() ? "" : "（" + chineseWhere + "）") + "：" +
                      chineseExpected + "。请在设置页改正后保存。");
}

std::optional<TRecoveryPages> ReadRecoveryPages(const std::string& text) {
    TRecoveryPages pages;
    pages.Percent = !text.empty() && text.back() == '%';
    // "10%" gives Percent and the digits "10"; a lone "%" leaves no digits and is refused below.
    std::string_view digits(text.data(), text.size() - (pages.Percent ? 1 : 0));
    // from_chars skips no blanks and takes no plus sign, but it does accept a minus, hence the
    // test for negative values. Percentages have no upper limit here.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pages.Value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        pages.Value < 0)
        return std::nullopt;
    return pages;
}

std::optional<std::int32_t> ReadPageSize(const std::string& text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos)
        return std::nullopt;
    bool negative = text[i] == '-';
    // The sign comes before the prefix, so "-$10" reads as -16.
    if (text[i] == '-' || text[i] == '+')
        ++i;
    int base = 10;
    for (const char* prefix : {"$", "0x", "0X", "x", "X"})
        if (text.compare(i, std::char_traits<char>::length(prefix), prefix) == 0) {
            base = 16;
            i += std::char_traits<char>::length(prefix);
            break;
        }
    // Refuses a bare sign or prefix, such as "-" or "$", which would otherwise read as 0.
    if (i == text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checking after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Decimal values must fit a signed 32-bit number; hex ones are a 32-bit pattern.
    if (base == 10 && value > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return std::nullopt;
    auto bits = static_cast<std::uint32_t>(value);
    // Negating the unsigned bits avoids signed overflow for -2147483648. Hex "$FFFFFFFF" comes out
    // as -1.
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::int32_t PageSizeFromText(const std::string& text) {
    // The result -1 is ambiguous, since the text "-1" also reads as -1; callers that must tell
    // them apart need ReadPageSize.
    return ReadPageSize(text).value_or(-1);
}
