#include "Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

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

    std::string OpenCookiesFile(HWND owner) override {
        TFileDialog dialog(owner, {},
                           L"cookies 文件 (Netscape 格式, *.txt)\0*.txt\0所有文件 (*.*)\0*.*\0");
        std::wstring title = L"选择从浏览器导出的 cookies 文件（帖子要登录才能看时；不需要就取消）";
        dialog.Info.lpstrTitle = title.c_str();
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

    bool ShellOpen(HWND owner, const std::string& fileName) override {
        return ::ShellOpen(owner, fileName);
    }
};

// The box of AskText: a label, a line to type in, OK and 取消, modal over its owner.
struct TAskBox {
    HWND Edit = nullptr;
    std::wstring Answer;
    bool Done = false, Confirmed = false;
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

std::string TRealDialogs::AskText(HWND owner, const std::string& title, const std::string& label,
                                  const std::string& initial) {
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
    const UINT dpi = owner != nullptr ? GetDpiForWindow(owner) : 96;
    auto scale = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    RECT client{0, 0, scale(460), scale(110)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    AdjustWindowRectExForDpi(&client, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const int width = client.right - client.left, height = client.bottom - client.top;
    HWND window = CreateWindowExW(
        WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, L"ZolkAskBox", Utf8ToWide(title).c_str(), style,
        ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2,
        ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2, width, height, owner,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    TAskBox box;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    auto child = [&](const wchar_t* type, const std::wstring& text, DWORD more, int id, int left,
                     int top, int w, int h) {
        HWND control = CreateWindowExW(
            lstrcmpW(type, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0, type, text.c_str(),
            WS_CHILD | WS_VISIBLE | more, scale(left), scale(top), scale(w), scale(h), window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    child(L"STATIC", Utf8ToWide(label), 0, 0, 12, 12, 436, 16);
    box.Edit = child(L"EDIT", Utf8ToWide(initial), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 12,
                     36, 436, 22);
    child(L"BUTTON", L"确定", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 284, 72, 80, 25);
    child(L"BUTTON", L"取消", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 368, 72, 80, 25);
    EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetFocus(box.Edit);
    SendMessageW(box.Edit, EM_SETSEL, 0, -1);
    MSG message;
    while (!box.Done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EnableWindow(owner, TRUE);
    DestroyWindow(window);
    SetActiveWindow(owner);
    return box.Confirmed ? WideToUtf8(box.Answer) : std::string();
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
