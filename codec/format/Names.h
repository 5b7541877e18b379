// File names as the codec handles them (UTF-8), shared by the encoder and the collector.
#pragma once

#include <functional>
#include <string>

// The characters that end a folder in a path on this system: "/" alone on Linux, where
// "\" and ":" are ordinary characters of a name; "\", "/" and ":" (a drive) on Windows.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "\\/:";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// What follows the last of kPathSeparators in the path, or the whole path without one.
std::string BareName(const std::string& path);

// Shortens a UTF-8 name at character boundaries until measure(name) <= limit, taking
// characters off the end of the stem first so that the extension stays.
std::string ShortenName(const std::string& name, size_t limit,
                        const std::function<size_t(const std::string&)>& measure);

// The name under which a found file is shown and written (UTF-8): the GBK name of block 0
// converted, cut after its last folder separator (BareName), with control characters and
// bidirectional controls replaced by "_" (ShownText). Every name this system allows comes
// back as it went.
// A name that is then empty, "." or ".." becomes the file id; leading dots of any other
// become "_", so that no hidden file is made.
std::string DisplayName(const class TFileFormat& record);
