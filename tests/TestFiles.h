// Throw-away folders and small file helpers for the tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/FileIo.h"
#include "platform/FsPath.h"
#ifdef _WIN32
#include "platform/WideText.h"
#endif

// Sets or takes out an environment variable of this program.
inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
    _putenv_s(name, ""); // an empty value takes it out
#else
    unsetenv(name);
#endif
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder() {
#ifdef _WIN32
        std::random_device seed;
        for (std::error_code failed; FPath.empty();) {
            std::filesystem::path folder =
                std::filesystem::temp_directory_path() / ("zolktest-" + std::to_string(seed()));
            if (std::filesystem::create_directory(folder, failed))
                FPath = Utf8Path(folder);
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "zolktest-XXXXXX").string();
        FPath = mkdtemp(pattern.data());
#endif
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(FsPath(FPath), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FsPath(FPath), ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string Path(const std::string& name = "") const {
        return name.empty() ? FPath : PathIn(FPath, name);
    }

private:
    std::string FPath;
};

inline void WriteTestFile(const std::string& path, const std::string& content) {
    std::ofstream(FsPath(path), std::ios::binary) << content;
}

inline std::string ReadTestFile(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reproducible bytes that do not compress.
inline std::string RandomBytes(size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// TMPDIR pointed at a folder for as long as the object lives.
class TTmpDir {
public:
    explicit TTmpDir(const std::string& folder) {
        const char* old = std::getenv("TMPDIR");
        FOld = old ? std::optional<std::string>(old) : std::nullopt;
        SetEnv("TMPDIR", folder);
    }
    ~TTmpDir() {
        if (FOld)
            SetEnv("TMPDIR", *FOld);
        else
            UnsetEnv("TMPDIR");
    }

private:
    std::optional<std::string> FOld;
};

#ifndef _WIN32 // the system lists no descriptors there

// The files that this program has open in the folder, named there or not (a new file has no
// name until it is complete), as the system lists its descriptors (/proc/self/fd); each
// file once. Empty where the system lists none.
inline std::vector<struct stat> OpenFilesIn(const std::string& folder) {
    std::vector<struct stat> files;
    std::error_code failed;
    const std::string prefix = std::filesystem::canonical(folder, failed).string() + "/";
    if (failed)
        return files;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", failed), end;
         !failed && entry != end; entry.increment(failed)) {
        std::error_code gone; // the listing's own descriptor, closed by now
        std::string target = std::filesystem::read_symlink(entry->path(), gone).string();
        struct stat info;
        if (gone || target.rfind(prefix, 0) != 0 || stat(entry->path().c_str(), &info) != 0)
            continue;
        if (std::none_of(files.begin(), files.end(), [&](const struct stat& file) {
                return file.st_dev == info.st_dev && file.st_ino == info.st_ino;
            }))
            files.push_back(info);
    }
    return files;
}

#endif
