// The application's settings: compression mode, the extensions never compressed, the
// page size of the encoder, and how many recovery pages it writes. They live in the main window's
// module; this half holds the settings class, which programs without a window use too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TError.h"
#include "uBaseSettings.h"

inline constexpr char kSettingKey[] = "Software\\ZOLK attachment\\setting";
inline constexpr std::int32_t kDefaultZipMode = 1;
inline constexpr char kDefaultNoZipExts[] = "zip|rar|jpg|jpeg|gif|png|7z";
inline constexpr std::int32_t kDefaultPageSize = 7600;
inline constexpr char kDefaultRecoveryPages[] = "0";

// Recovery pages asked for: a number of pages, or with Percent a share of the data pages.
struct TRecoveryPages {
    std::int32_t Value = 0;
    bool Percent = false;
    // The recovery pages for that many data pages: a share rounded up, and no more than the
    // largest 32-bit number however large the share.
    std::int32_t For(std::int32_t dataPages) const {
        if (!Percent)
            return Value;
        std::int64_t pages = (std::int64_t(Value) * dataPages + 99) / 100;
        return static_cast<std::int32_t>(std::min<std::int64_t>(pages, INT32_MAX));
    }
};

// Reads "N" or "N%" (decimal, 0 or more, nothing around it); nothing when it does not read.
std::optional<TRecoveryPages> ReadRecoveryPages(const std::string& text);

class TSetting : public TBaseSettings {
public:
    // The defaults, the settings key and AutoLoad off; reads nothing (the caller loads).
    TSetting();

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();

    void SetZipMode(std::int32_t value) { FZipMode = value; }
    void SetNoZipExts(std::string value) { FNoZipExts = std::move(value); }
    void SetPageSize(std::int32_t value) { FPageSize = value; }
    void SetRecoveryPages(std::string value) { FRecoveryPages = std::move(value); }

    // Whether the file at that path is compressed before encoding. Mode 0 never, 2 always;
    // any other mode decides by extension: a file without one is compressed, and one whose
    // extension followed by "|" occurs in NoZipExts followed by "|" (ASCII letter case
    // ignored) is not. It is a plain substring test: with the default list, ip, z and peg
    // are not compressed either.
    bool ShouldCompress(const std::string& fileName) const;

    // The recovery pages that RecoveryPages asks for. Throws TError "Invalid value '<text>'
    // for 'RecoveryPages' in the settings store "<path>", line <n>: ..." when the text
    // does not read (a store edited by hand), naming the store where it came from one.
    TRecoveryPages RecoveryPagesInForce() const;
    // The error for a stored value that an encoding cannot use: "Invalid value '<value>' for
    // '<name>' in the settings store ...: <expected> is expected", and its Chinese form
    // "<chineseName>设置“<value>”无效（设置文件 ...）：<chineseExpected>。请在设置页改正后保存",
    // naming the store where the value came from one.
    TError InvalidStored(const std::string& name, const std::string& value,
                         const std::string& expected, const std::string& chineseName,
                         const std::string& chineseExpected) const;

    std::int32_t FZipMode = 0;  // 0 never, 1 by extension, 2 always
    std::int32_t FPageSize = 0; // Base64 payload characters per page
    std::string FNoZipExts;     // extensions without dot, separated by "|"
    std::string FRecoveryPages; // recovery pages encode writes by default: "N" or "N%"
};

inline constexpr char kFolderKey[] = "Software\\ZOLK attachment\\folders";
// What the window's thread walk remembers, under a key of its own.
inline constexpr char kWalkKey[] = "Software\\ZOLK attachment\\thread walk";

// The folder the window's save dialogs start in, remembered across runs under a key of its
// own: the folder where a file was saved last.
class TFolders : public TBaseSettings {
public:
    // Empty, the folders key and AutoLoad off; reads nothing (the caller loads).
    TFolders();

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();

    void SetSaveFolder(std::string value) { FSaveFolder = std::move(value); }

    std::string FSaveFolder; // empty until a file was saved
};

// The window's thread walk: the last thread's address, and the cookies file the person chose
// last (shown at each walk, to keep, change or drop; empty for none).
class TWalkSettings : public TBaseSettings {
public:
    // Empty, the walk's key and AutoLoad off; reads nothing (the caller loads).
    TWalkSettings();

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassInfo();

    void SetLastThread(std::string value) { FLastThread = std::move(value); }
    void SetCookiesFile(std::string value) { FCookiesFile = std::move(value); }

    std::string FLastThread;
    std::string FCookiesFile;
};

// Reads a page size as the settings tab does: leading blanks, an optional sign, then
// decimal digits or hex digits after "$", "0x", "0X", "x" or "X", and nothing after.
// Anything else, a decimal value outside 32 bits or more than 32 bits of hex gives -1,
// and so does a text that reads as -1.
std::int32_t PageSizeFromText(const std::string& text);
// The same reading for a caller that tells a text that does not read (nothing) from one
// that reads as -1, such as the command line, which calls the first a wrong command line.
std::optional<std::int32_t> ReadPageSize(const std::string& text);
