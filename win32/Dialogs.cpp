#include "Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/WindowTexts.h"
#include "platform/FsPath.h"
#include "platform/WideText.h"
#include "Utility.h"

namespace {

// What the file dialogs share: no filter but the one given, the read-only box hidden, a
// resizable frame.
struct TFileDialog {
    std::wstring Buffer = std::wstring(32768, L'\0');
    std::wstring Folder;
    OPENFILENAMEW Info{};

    TFileDialog(HWND owner, const std::string& current, const wchar_t* filter) {
        Info.lStructSize = sizeof Info;
        Info.hwndOwner = owner;
        Info.lpstrFilter = filter;
        Info.lpstrFile = Buffer.data();
        Info.nMaxFile = static_cast<DWORD>(Buffer.size());
        Info.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        std::wstring proposed = Utf8ToWide(current);
        if (proposed.size() < Buffer.size())
            proposed.copy(Buffer.data(), proposed.size());
    }
    std::string Chosen() const { return WideToUtf8(Buffer.c_str()); }
};

class TRealDialogs : public TDialogs {
public:
    std::string OpenFileName(HWND owner, const std::string& current) override {
        TFileDialog dialog(owner, current, nullptr);
        dialog.Info.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        return GetOpenFileNameW(&dialog.Info) ? dialog.Chosen() : std::string();
    }

    std::vector<std::string> OpenThreadFiles(HWND owner, const std::string& folder) override {
        TFileDialog dialog(owner, {},
                           L"帖子的文本和网页 (*.txt;*.html;*.htm;*.mht;*.mhtml)\0"
                           L"*.txt;*.html;*.htm;*.mht;*.mhtml\0所有文件 (*.*)\0*.*\0");
        dialog.Folder = Utf8ToWide(folder);
        dialog.Info.lpstrInitialDir = dialog.Folder.empty() ? nullptr : dialog.Folder.c_str();
        dialog.Info.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT;
        std::vector<std::string> files;
        if (!GetOpenFileNameW(&dialog.Info))
            return files;
        // One file: its path. Several: the folder, then each name, NUL between, two at the end.
        const wchar_t* at = dialog.Buffer.c_str();
        std::wstring first = at;
        at += first.size() + 1;
        if (*at == L'\0')
            return {WideToUtf8(first)};
        for (; *at != L'\0'; at += wcslen(at) + 1)
            files.push_back(AddTrailingBackslash(WideToUtf8(first)) + WideToUtf8(at));
        return files;
    }

    std::string OpenCookiesFile(HWND owner, const std::string& folder) override {
        TFileDialog dialog(owner, {}, L"cookies 文件 (*.txt)\0*.txt\0所有文件 (*.*)\0*.*\0");
        std::wstring title = Utf8ToWide(kChineseChooseCookies);
        dialog.Info.lpstrTitle = title.c_str();
        dialog.Folder = Utf8ToWide(folder);
        dialog.Info.lpstrInitialDir = dialog.Folder.empty() ? nullptr : dialog.Folder.c_str();
        dialog.Info.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        return GetOpenFileNameW(&dialog.Info) ? dialog.Chosen() : std::string();
    }

    std::string SaveFileName(HWND owner, const std::string& proposed) override {
        TFileDialog dialog(owner, proposed, nullptr);
        return GetSaveFileNameW(&dialog.Info) ? dialog.Chosen() : std::string();
    }

    bool SelectFolder(HWND owner, const std::string& title, std::string& directory) override {
        return ::SelectFolder(owner, title, directory);
    }

    void Message(HWND owner, const std::string& title, const std::string& text,
                 UINT icon) override {
        MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), MB_OK | icon);
    }

    TReplace AskReplace(HWND owner, const std::string& title, const std::string& text) override {
        enum { kReplace = 100, kSkip, kReplaceAll, kSkipAll };
        const TASKDIALOG_BUTTON buttons[] = {{kReplace, L"替换"},
                                             {kSkip, L"跳过"},
                                             {kReplaceAll, L"全部替换"},
                                             {kSkipAll, L"全部跳过"}};
        std::wstring caption = Utf8ToWide(title), content = Utf8ToWide(text);
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner;
        config.pszWindowTitle = caption.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = content.c_str();
        config.pButtons = buttons;
        config.cButtons = 4;
        config.nDefaultButton = kSkip;
        int pressed = kSkip;
        if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
            return TReplace::Skip;
        switch (pressed) {
        case kReplace:
            return TReplace::Replace;
        case kReplaceAll:
            return TReplace::ReplaceAll;
        case kSkipAll:
            return TReplace::SkipAll;
        default:
            return TReplace::Skip;
        }
    }

    bool Confirm(HWND owner, const std::string& title, const std::string& text) override {
        return MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
    }

    std::string AskText(HWND owner, const std::string& title, const std::string& label,
                        const std::string& initial) override;
    bool AskThread(HWND owner, const std::string& title, const std::string& label,
                   TThreadAsked& asked, const std::string& folder) override;

    bool ShellOpen(HWND owner, const std::string& fileName) override {
        return ::ShellOpen(owner, fileName);
    }
};

// The box of AskText: a label, a line to type in, OK and 取消, modal over its owner.
struct TAskBox {
    HWND Edit = nullptr;
    std::wstring Answer;
    bool Done = false, Confirmed = false;
    std::function<void(int id)> Pressed; // the box's other buttons
};

LRESULT CALLBACK AskBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<TAskBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (box != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            box->Confirmed = LOWORD(wParam) == IDOK;
            if (box->Confirmed) {
                int length = GetWindowTextLengthW(box->Edit);
                box->Answer.assign(static_cast<std::size_t>(length) + 1, L'\0');
                GetWindowTextW(box->Edit, box->Answer.data(), length + 1);
                box->Answer.resize(static_cast<std::size_t>(length));
            }
            box->Done = true;
        } else if (box != nullptr && HIWORD(wParam) == BN_CLICKED && box->Pressed) {
            box->Pressed(LOWORD(wParam));
        }
        return 0;
    case WM_CLOSE:
        if (box != nullptr)
            box->Done = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A box of the window's own, modal over its owner, client width x height at 96 dots per inch,
// its controls placed at that scale in the owner's font.
class TBoxWindow {
public:
    TBoxWindow(HWND owner, const std::string& title, int width, int height) : FOwner(owner) {
        static const bool registered = [] {
            WNDCLASSW type{};
            type.lpfnWndProc = AskBoxProc;
            type.hInstance = GetModuleHandleW(nullptr);
            type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            type.lpszClassName = L"ZolkAskBox";
            return RegisterClassW(&type) != 0;
        }();
        (void)registered;
        FDpi = owner != nullptr ? GetDpiForWindow(owner) : 96;
        RECT client{0, 0, Scale(width), Scale(height)};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        AdjustWindowRectExForDpi(&client, style, FALSE, WS_EX_DLGMODALFRAME, FDpi);
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        const int outerWidth = client.right - client.left, outerHeight = client.bottom - client.top;
        FWindow = CreateWindowExW(
            WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, L"ZolkAskBox", Utf8ToWide(title).c_str(),
            style, ownerRect.left + (ownerRect.right - ownerRect.left - outerWidth) / 2,
            ownerRect.top + (ownerRect.bottom - ownerRect.top - outerHeight) / 2, outerWidth,
            outerHeight, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&FBox));
        FFont = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    }
    ~TBoxWindow() {
        if (FWindow != nullptr)
            DestroyWindow(FWindow);
    }
    TBoxWindow(const TBoxWindow&) = delete;
    TBoxWindow& operator=(const TBoxWindow&) = delete;

    HWND Window() const { return FWindow; }
    TAskBox& Box() { return FBox; }
    HWND Child(const wchar_t* type, const std::string& text, DWORD more, int id, int left, int top,
               int width, int height) {
        HWND control = CreateWindowExW(lstrcmpW(type, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0, type,
                                       Utf8ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | more,
                                       Scale(left), Scale(top), Scale(width), Scale(height),
                                       FWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        return control;
    }
    // Shows the box with the focus in its line, until it is confirmed or closed.
    bool Run() {
        EnableWindow(FOwner, FALSE);
        ShowWindow(FWindow, SW_SHOW);
        SetFocus(FBox.Edit);
        SendMessageW(FBox.Edit, EM_SETSEL, 0, -1);
        MSG message;
        while (!FBox.Done && GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!IsDialogMessageW(FWindow, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        EnableWindow(FOwner, TRUE);
        DestroyWindow(FWindow);
        FWindow = nullptr;
        SetActiveWindow(FOwner);
        return FBox.Confirmed;
    }

private:
    int Scale(int value) const { return MulDiv(value, static_cast<int>(FDpi), 96); }
    HWND FOwner, FWindow = nullptr;
    HFONT FFont = nullptr;
    UINT FDpi = 96;
    TAskBox FBox;
};

// The height at 96 dots per inch that a label of width (at 96 dots per inch) takes in the
// owner's font, its lines broken as a static control breaks them; one line at least.
int LabelHeight(HWND owner, const std::string& label, int width) {
    const UINT dpi = owner != nullptr ? GetDpiForWindow(owner) : 96;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    HDC dc = GetDC(owner);
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    std::wstring text = Utf8ToWide(label);
    RECT area{0, 0, MulDiv(width, static_cast<int>(dpi), 96), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(owner, dc);
    return std::max(16, MulDiv(area.bottom - area.top, 96, static_cast<int>(dpi)) + 2);
}

std::string TRealDialogs::AskText(HWND owner, const std::string& title, const std::string& label,
                                  const std::string& initial) {
    TBoxWindow box(owner, title, 460, 110);
    box.Child(L"STATIC", label, 0, 0, 12, 12, 436, 16);
    box.Box().Edit =
        box.Child(L"EDIT", initial, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 12, 36, 436, 22);
    box.Child(L"BUTTON", "确定", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 284, 72, 80, 25);
    box.Child(L"BUTTON", "取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 368, 72, 80, 25);
    return box.Run() ? WideToUtf8(box.Box().Answer) : std::string();
}

bool TRealDialogs::AskThread(HWND owner, const std::string& title, const std::string& label,
                             TThreadAsked& asked, const std::string& folder) {
    enum { kChoose = 101, kDrop };
    // A label longer than a line (the post's) takes the lines it needs, the rest below it.
    const int more = LabelHeight(owner, label, 436) - 16;
    TBoxWindow box(owner, title, 460, 204 + more);
    box.Child(L"STATIC", label, SS_NOPREFIX, 0, 12, 12, 436, 16 + more);
    box.Box().Edit = box.Child(L"EDIT", asked.Address, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0,
                               12, 32 + more, 436, 22);
    box.Child(L"STATIC", kChineseCookiesFor, SS_NOPREFIX, 0, 12, 66 + more, 436, 32);
    // The file in use, shortened in the middle of its folders where it is long.
    HWND shown =
        box.Child(L"STATIC", ChineseCookiesInUse(asked.CookiesFile),
                  SS_NOPREFIX | SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS, 0, 12, 102 + more, 436, 16);
    box.Child(L"BUTTON", "选择 cookies 文件(&K)...", WS_TABSTOP | BS_PUSHBUTTON, kChoose, 12,
              126 + more, 150, 25);
    box.Child(L"BUTTON", "不用 cookies(&N)", WS_TABSTOP | BS_PUSHBUTTON, kDrop, 168, 126 + more,
              110, 25);
    box.Child(L"BUTTON", "确定", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 284, 168 + more, 80, 25);
    box.Child(L"BUTTON", "取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 368, 168 + more, 80, 25);
    std::string cookiesFile = asked.CookiesFile;
    box.Box().Pressed = [&](int id) {
        if (id == kChoose) {
            std::error_code error;
            const std::filesystem::path current = FsPath(cookiesFile).parent_path();
            const std::string start =
                !cookiesFile.empty() && std::filesystem::is_directory(current, error)
                    ? Utf8Path(current)
                    : folder;
            const std::string chosen = OpenCookiesFile(box.Window(), start);
            if (chosen.empty())
                return;
            cookiesFile = chosen;
        } else if (id == kDrop) {
            cookiesFile.clear();
        } else {
            return;
        }
        SetWindowTextW(shown, Utf8ToWide(ChineseCookiesInUse(cookiesFile)).c_str());
    };
    if (!box.Run())
        return false;
    std::string address = WideToUtf8(box.Box().Answer);
    const auto first = address.find_first_not_of(" \t\r\n");
    address = first == std::string::npos
                  ? std::string()
                  : address.substr(first, address.find_last_not_of(" \t\r\n") - first + 1);
    asked.Address = address;
    asked.CookiesFile = cookiesFile;
    return true;
}

TDialogs* gDialogs = nullptr;

} // namespace

TDialogs& Dialogs() {
    static TRealDialogs real;
    return gDialogs != nullptr ? *gDialogs : real;
}

void SetDialogs(TDialogs* dialogs) {
    gDialogs = dialogs;
}
