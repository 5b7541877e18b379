#include "Utility.h"

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <string_view>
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

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = WideToUtf8(path);
    CoTaskMemFree(path);
    return folder;
}

} // namespace

std::string PersonsFolder() {
    for (const std::string& folder :
         {KnownFolder(FOLDERID_Downloads), KnownFolder(FOLDERID_Desktop)}) {
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(FsPath(folder), error))
            return folder;
    }
    return KnownFolder(FOLDERID_Profile);
}

namespace {

// The control's font selected into its device context while measuring.
class TMeasure {
public:
    explicit TMeasure(HWND control) : FControl(control), FDc(GetDC(control)) {
        FOld = SelectObject(FDc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    }
    ~TMeasure() {
        SelectObject(FDc, FOld);
        ReleaseDC(FControl, FDc);
    }
    TMeasure(const TMeasure&) = delete;
    TMeasure& operator=(const TMeasure&) = delete;
    int Width(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(FDc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HWND FControl;
    HDC FDc;
    HGDIOBJ FOld;
};

bool IsWide(wchar_t c) {
    return c >= 0x2E80;
}

// Chinese punctuation that never begins a line.
bool ClosesLine(wchar_t c) {
    return std::wstring_view(L"，。：；、）」”’！？…").find(c) != std::wstring_view::npos;
}

} // namespace

int TextWidth(HWND control, const std::wstring& text) {
    return TMeasure(control).Width(text);
}

std::wstring ElideMiddle(HWND control, const std::wstring& text, int width) {
    const TMeasure measure(control);
    if (measure.Width(text) <= width)
        return text;
    // As many characters of the front and of the back as fit beside the ellipsis, the back
    // given the extra one.
    std::size_t keep = text.size();
    while (keep > 0) {
        --keep;
        const std::size_t front = keep / 2, back = keep - front;
        std::wstring shown = text.substr(0, front) + L"…" + text.substr(text.size() - back);
        if (measure.Width(shown) <= width)
            return shown;
    }
    return L"…";
}

std::vector<std::wstring> WrapText(HWND control, const std::wstring& text, int width,
                                   const std::wstring& hanging) {
    const TMeasure measure(control);
    std::vector<std::wstring> lines;
    std::wstring line;
    std::size_t lastBreak = std::wstring::npos; // in line: where it may be cut
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (!line.empty() && (IsWide(c) || IsWide(line.back())) && !ClosesLine(c) &&
            line.back() != L' ')
            lastBreak = line.size();
        line += c;
        if (c == L' ')
            lastBreak = line.size();
        const std::size_t lead = lines.empty() ? 0 : hanging.size();
        while (measure.Width(line) > width && line.size() > lead + 1) {
            std::size_t cut =
                lastBreak != std::wstring::npos && lastBreak > lead ? lastBreak : line.size() - 1;
            lines.push_back(line.substr(0, cut));
            line = hanging + line.substr(cut);
            lastBreak = std::wstring::npos;
        }
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}
