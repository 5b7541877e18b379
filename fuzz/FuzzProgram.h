// The fuzz input read as a short program: small choices taken one byte at a time, so that
// the fuzzer steers structure (which field, which special value) rather than raw bytes.
// An input that runs out gives zeros, the first choice of every table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include "platform/WideText.h"
#endif

class TFuzzProgram {
public:
    TFuzzProgram(const std::uint8_t* data, std::size_t size)
        : FData(reinterpret_cast<const char*>(data), size) {}

    bool Done() const { return FNext >= FData.size(); }
    std::uint8_t Byte() { return Done() ? 0 : static_cast<std::uint8_t>(FData[FNext++]); }
    // A choice among count things.
    std::size_t Choose(std::size_t count) { return count == 0 ? 0 : Byte() % count; }
    template <typename T>
    T Pick(std::initializer_list<T> table) {
        return table.begin()[Choose(table.size())];
    }
    // A 32-bit number, little-endian from the next four bytes.
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    // Up to most raw bytes of the input, as many as the next byte says.
    std::string Bytes(std::size_t most) {
        std::size_t count =
            std::min<std::size_t>(Choose(most + 1), FData.size() - std::min(FNext, FData.size()));
        std::string bytes(FData.substr(FNext, count));
        FNext += count;
        return bytes;
    }

private:
    std::string_view FData;
    std::size_t FNext = 0;
};

// A fresh folder for one run, in memory where the system has it (saving syncs every file,
// which costs nothing there), removed with everything in it.
class TFuzzFolder {
public:
    TFuzzFolder() {
#ifdef _WIN32 // no memory file system: the user's temporary folder
        char name[64];
        snprintf(name, sizeof name, "zolkfuzz-%08x%08x", static_cast<unsigned>(std::rand()),
                 static_cast<unsigned>(GetCurrentProcessId()));
        std::wstring temp(MAX_PATH + 1, L'\0');
        temp.resize(GetTempPathW(MAX_PATH + 1, temp.data()));
        FPath = WideToUtf8(temp) + name;
        if (!CreateDirectoryW(Utf8ToWide(FPath).c_str(), nullptr))
            FPath.clear();
#else
        std::string pattern =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zolkfuzz-XXXXXX";
        FPath = mkdtemp(pattern.data()) ? pattern : std::string();
#endif
    }
    ~TFuzzFolder() {
        if (!FPath.empty())
            RemoveAll(FPath);
    }
    TFuzzFolder(const TFuzzFolder&) = delete;
    TFuzzFolder& operator=(const TFuzzFolder&) = delete;

    const std::string& Path() const {
        return FPath;
    }

    // The names in a folder, without "." and "..".
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::string_view(entry->d_name) != "." &&
                    std::string_view(entry->d_name) != "..")
                    names.insert(entry->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    static void RemoveAll(const std::string& path) {
        for (const std::string& name : Names(path)) {
            std::string inner = path + "/" + name;
            if (unlink(inner.c_str()) != 0)
                RemoveAll(inner);
        }
        rmdir(path.c_str());
    }

    std::string FPath;
};
