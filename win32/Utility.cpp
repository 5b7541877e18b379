#include "Utility.h"

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FsPath.h"
#include "platform/WideText.h"

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '\\')
        return path;
    return path + "\\";
}

POINT CenteredPosition(SIZE screen, SIZE frame) {
    return POINT{(screen.cx - frame.cx) / 2, (screen.cy - frame.cy) / 2};
}

void CenterOnScreen(HWND form) {
    RECT frame{};
    GetWindowRect(form, &frame);
    SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    POINT at =
        CenteredPosition(SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, size);
    // Larger than the screen (a small screen at 200 %): the title bar and the close box stay
    // where the person can reach them.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        if (at.x < monitor.rcWork.left)
            at.x = monitor.rcWork.left;
        if (at.y < monitor.rcWork.top)
            at.y = monitor.rcWork.top;
    }
    SetWindowPos(form, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                   std::uint16_t& build) {
    bool preRelease = false;
    GetExeVersion(major, minor, release, build, preRelease);
}

void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                   std::uint16_t& build, bool& preRelease) {
    major = minor = release = build = 0;
    preRelease = false;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return;
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) ||
        info == nullptr || infoSize < sizeof *info)
        return;
    major = HIWORD(info->dwFileVersionMS);
    minor = LOWORD(info->dwFileVersionMS);
    release = HIWORD(info->dwFileVersionLS);
    build = LOWORD(info->dwFileVersionLS);
    preRelease = (info->dwFileFlags & VS_FF_PRERELEASE) != 0;
}

namespace {

// The running executable's folder, without a trailing "\" but for a drive's root.
std::wstring ExeFolder() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    path.resize(slash);
    if (path.size() == 2 && path[1] == L':')
        path += L'\\';
    return path;
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data != 0)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

// The calling thread's other top-level windows, disabled while the picker is up.
BOOL CALLBACK DisableOther(HWND window, LPARAM list) {
    if (IsWindowEnabled(window) && IsWindowVisible(window)) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

} // namespace

bool ShellOpen(HWND owner, const std::string& fileName, const std::string& parameters) {
    std::wstring folder = ExeFolder();
    std::wstring file = Utf8ToWide(fileName), arguments = Utf8ToWide(parameters);
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", file.c_str(), arguments.c_str(), folder.c_str(), SW_SHOW));
    return result > 32;
}

bool SelectFolder(HWND owner, const std::string& title, std::string& directory) {
    std::error_code error;
    if (directory.empty() || !std::filesystem::is_directory(FsPath(directory), error))
        directory.clear();
    std::wstring start = Utf8ToWide(directory), caption = Utf8ToWide(title);
    std::wstring name(MAX_PATH, L'\0');
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name.data();
    info.lpszTitle = caption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    if (!start.empty()) {
        info.lpfn = BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    }
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabled));
    HRESULT initialised =
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
    bool confirmed = false;
    if (chosen != nullptr) {
        std::wstring path(32768, L'\0');
        if (SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()),
                                  GPFIDL_DEFAULT)) {
            path.resize(wcslen(path.c_str()));
            directory = WideToUtf8(path);
            confirmed = true;
        }
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return confirmed;
}
