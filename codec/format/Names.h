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

// The system whose rules a file's name is held to: this one's (kNameSystem), or in tests the
// other's.
enum class TNameSystem { Linux, Windows };
#ifdef _WIN32
inline constexpr TNameSystem kNameSystem = TNameSystem::Windows;
#else
inline constexpr TNameSystem kNameSystem = TNameSystem::Linux;
#endif

// A bare name (UTF-8) that a file in a folder of the system takes as it stands. Linux takes
// every name: it comes back as it went. Windows takes some names for something else, and
// these come back changed:
// - a device's name: the part before the first dot, blanks at its end aside, is CON, PRN, AUX,
//   NUL, CONIN$, CONOUT$, or COM or LPT with a digit, "¹", "²" or "³", in any case. It gets
//   "_" in front: "CON" becomes "_CON", "nul.tar.gz" "_nul.tar.gz". In front, because
//   Windows tells a device by the name's start, so that one "_" there ends it whatever
//   follows ("CON .txt", "CON..txt"), and the extension stays as it was.
// - dots and blanks at the end, which Windows drops ("a.txt." would be "a.txt", another
//   file's name): each becomes "_", "a.txt." "a.txt_".
// The result is at most one byte longer than the name.
std::string SafeFileName(const std::string& name, TNameSystem system);

// Shortens a UTF-8 name at character boundaries until measure(name) <= limit, taking
// characters off the end of the stem first so that the extension stays.
std::string ShortenName(const std::string& name, size_t limit,
                        const std::function<size_t(const std::string&)>& measure);

// The name under which a found file is shown and written (UTF-8): the GBK name of block 0
// converted, cut after its last folder separator (BareName), with control characters and
// bidirectional controls replaced by "_" (ShownText). Every name this system allows comes
// back as it went.
// A name that is then empty, "." or ".." becomes the file id; leading dots of any other
// become "_", so that no hidden file is made; on Windows a device's name, or a name that ends
// in a dot or a blank, is made one that names a file of its own (SafeFileName).
std::string DisplayName(const class TFileFormat& record);
