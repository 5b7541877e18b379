#include "Startup.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <stdio.h>
#include <streambuf>
#include <windows.h>

#include <shellapi.h> // after windows.h, whose types it uses

#include "WideText.h"

namespace {

// UTF-8 written to a console as its wide text; a character cut between two writes waits for
// its rest.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof())
            FPending += static_cast<char>(c);
        if (FPending.size() >= 4096 && !Flush())
            return traits_type::eof();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        FPending.append(text, static_cast<size_t>(size));
        return FPending.size() >= 4096 && !Flush() ? 0 : size;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    // Writes all but an unfinished character at the end.
    bool Flush() {
        size_t whole = FPending.size();
        for (size_t back = 1; back <= 3 && back <= FPending.size(); ++back) {
            auto byte = static_cast<unsigned char>(FPending[FPending.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for its lead
            size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                whole = FPending.size() - back;
            break;
        }
        std::wstring wide = Utf8ToWide(FPending.substr(0, whole));
        FPending.erase(0, whole);
        const wchar_t* at = wide.c_str();
        size_t left = wide.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteConsoleW(FConsole, at, static_cast<DWORD>(std::min<size_t>(left, 8192)),
                               &written, nullptr) ||
                written == 0)
                return false;
            at += written;
            left -= written;
        }
        return true;
    }

    HANDLE FConsole;
    std::string FPending;
};

// The console behind a standard handle, or nullptr when it is a file or a pipe.
HANDLE ConsoleOf(DWORD standard) {
    HANDLE handle = GetStdHandle(standard);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)
               ? handle
               : nullptr;
}

} // namespace

void RestartWithTunables(char**, const char*) {} // no glibc here

std::vector<std::string> ProgramArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Never destroyed: the streams are flushed once more after every static object is gone.
    if (HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE))
        std::cout.rdbuf(new TConsoleBuffer(console));
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE))
        std::cerr.rdbuf(new TConsoleBuffer(console));
}

#else

#include <unistd.h>

void RestartWithTunables(char** argv, const char* tunables) {
    const char* set = std::getenv("GLIBC_TUNABLES");
    if (set != nullptr) {
        // The start before set them: they are in force now, and for this program alone.
        if (std::strcmp(set, tunables) == 0)
            unsetenv("GLIBC_TUNABLES");
        return;
    }
    setenv("GLIBC_TUNABLES", tunables, 1);
    execv("/proc/self/exe", argv); // only returns when it failed: go on as we are
    unsetenv("GLIBC_TUNABLES");
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareStandardStreams() {}

#endif
