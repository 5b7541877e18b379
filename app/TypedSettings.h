// Settings as a person types them (the window's settings tab, the command line's options, the
// web page's settings), read and checked once for every front end: each text becomes its
// setting, or one TError that says in English and in Chinese what is valid. The stored
// settings are held to the same ranges when an encoding uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/uSetting.h"

// A page of fewer payload characters carries more of its block's own fields than of the
// file, and turns a file of some megabytes into millions of pages; no forum post carries a
// million characters.
inline constexpr std::int32_t kLeastPageSize = 100;
inline constexpr std::int32_t kMostPageSize = 1000000;
// One encoding's page size may be smaller (the command line's -s, for small files and
// scripts); never below one character.
inline constexpr std::int32_t kLeastEncodingPageSize = 1;
// Recovery pages beyond the data pages themselves (a share over 100%) are more posts than a
// thread that lost them all would need.
inline constexpr std::int32_t kMostRecoveryPages = 10000;
inline constexpr std::int32_t kMostRecoveryShare = 100;
// The list of extensions never compressed: a line of text.
inline constexpr std::size_t kMostNoZipExtsBytes = 1000;

// The page size text stands for: decimal, or hex after "$" or "0x" (ReadPageSize), from
// kLeastPageSize to kMostPageSize. Throws TError naming the text and the range otherwise.
std::int32_t TypedPageSize(const std::string& text);
// The same for one encoding's page size, from kLeastEncodingPageSize on.
std::int32_t TypedEncodingPageSize(const std::string& text);
// The recovery pages text asks for: "N" pages up to kMostRecoveryPages, or "N%" of the data
// pages up to kMostRecoveryShare (ReadRecoveryPages). Throws TError otherwise.
TRecoveryPages TypedRecoveryPages(const std::string& text);
// The compression mode: "0" never, "1" by extension, "2" always. Throws TError otherwise.
std::int32_t TypedZipMode(const std::string& text);
// The extensions never compressed, "|" between them: at most kMostNoZipExtsBytes, no
// control character. Throws TError otherwise.
std::string TypedNoZipExts(const std::string& text);

// What the window's settings tab says beside its save button: the settings typed were
// saved, or the tab holds edits that are not saved yet (and stay shown until they are
// saved or discarded).
inline constexpr const char* kChineseSettingsSaved = "设置已保存";
inline constexpr const char* kChineseSettingsEdited = "设置已修改，尚未保存（按 Enter 保存）";

// The texts a front end gathered; what is not given stays as it is.
struct TTypedSettings {
    std::optional<std::string> ZipMode;
    std::optional<std::string> NoZipExts;
    std::optional<std::string> PageSize;
    std::optional<std::string> RecoveryPages;
};

// Reads every text given, in the order below, and throws the first that is wrong; changes
// nothing. What a front end calls as each field is left, so that a value is refused where it
// is typed, by the same rule as saving.
void CheckTypedSettings(const TTypedSettings& typed);

// Reads every text given (page size, recovery pages, compression mode, extensions, in that
// order, the first that is wrong thrown) and only then puts them into setting. Returns the
// names of the settings given, for SaveOnly. Nothing changes when a text is wrong.
std::vector<std::string> ApplyTypedSettings(const TTypedSettings& typed, TSetting& setting);

// The stored page size and recovery pages as an encoding uses them. A stored value outside
// the ranges above (a store of an earlier version, or edited by hand) still loads, and is
// refused here, naming the store and its line, with what is valid.
std::int32_t PageSizeInForce(const TSetting& setting);
TRecoveryPages RecoveryPagesInForce(const TSetting& setting);
