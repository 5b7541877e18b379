// The program's paths (UTF-8 texts) as the standard library's file system paths, and back.
// On Windows the library reads a narrow path in the system's code page: the path is made
// wide from UTF-8 explicitly there.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path FsPath(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
    return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
#else
    return path.string();
#endif
}
