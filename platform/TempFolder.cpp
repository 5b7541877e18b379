#include "TempFolder.h"

#include "FileIo.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32

#include <windows.h>

#include "WideText.h"

// The system's temporary folder (GetTempPath's: the user's own, under the profile).
std::string PrivateTempFolder() {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return "";
    std::string folder = PathIn(WideToUtf8(std::wstring(temp, length)), "zolkattach");
    return MakeFolders(folder, 0700) ? folder : "";
}

std::string UserCacheFolder(const std::string& sub) {
    wchar_t local[MAX_PATH + 1];
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return "";
    std::string folder = PathIn(PathIn(WideToUtf8(std::wstring(local, length)), "zolkattach"), sub);
    return MakeFolders(folder, 0700) ? folder : "";
}

#else

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPrivateFolder(const std::string& path) {
    struct stat info;
    // lstat looks at a link itself, so a symbolic link fails S_ISDIR. Mode 0700 passes, 0750 does
    // not.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// Creates the folder and its missing parents (new ones closed to others); true when the
// folder itself then is private.
bool MakePrivateFolder(const std::string& path) {
    return MakeFolders(path, 0700) && IsPrivateFolder(path);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? user->pw_dir : "";
}

} // namespace

std::string PrivateTempFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        std::string folder = std::string(runtime) + "/zolkattach";
        if (MakePrivateFolder(folder))
            return folder;
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache != nullptr && cache[0] == '/' ? cache : HomeFolder() + "/.cache";
    // With no home folder the base comes out as this, a folder directly under the root.
    if (base == "/.cache")
        return "";
    std::string folder = base + "/zolkattach/open";
    return MakePrivateFolder(folder) ? folder : "";
}

std::string UserCacheFolder(const std::string& sub) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache != nullptr && cache[0] == '/' ? cache : HomeFolder() + "/.cache";
    if (base == "/.cache")
        return "";
    std::string folder = base + "/zolkattach/" + sub;
    return MakePrivateFolder(folder) ? folder : "";
}

#endif
