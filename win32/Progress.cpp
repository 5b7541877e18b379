#include "Progress.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/WideText.h"

namespace {

constexpr int kQuietMilliseconds = 1000;
constexpr int kCancelId = IDCANCEL;
constexpr int kLineHeight = 16; // of the label, at 96 dots per inch
constexpr int kMostLines = 4;

int gDelay = kQuietMilliseconds;
std::function<void(HWND)> gShown;

struct TProgressBox {
    HWND Window = nullptr, Label = nullptr, Bar = nullptr, Cancel = nullptr;
    std::atomic<bool>* CancelFlag = nullptr;
};

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<TProgressBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
    case WM_CLOSE:
        if (box != nullptr && box->CancelFlag != nullptr &&
            (message == WM_CLOSE || LOWORD(wParam) == kCancelId)) {
            box->CancelFlag->store(true);
            SetWindowTextW(box->Label, L"正在取消 ...");
            EnableWindow(box->Cancel, FALSE);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void MakeBox(TProgressBox& box, HWND owner, const std::string& title, const std::string& label,
             bool withPercent) {
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = ProgressProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_WAIT);
        type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        type.lpszClassName = L"ZolkProgress";
        return RegisterClassW(&type) != 0;
    }();
    (void)registered;
    const UINT dpi = GetDpiForWindow(owner);
    auto scale = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    const DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | (box.CancelFlag ? WS_SYSMENU : 0);
    // A label of several lines (a post's plan) is shown whole, up to a few lines.
    const int lines = std::min<int>(
        kMostLines, 1 + static_cast<int>(std::count(label.begin(), label.end(), '\n')));
    const int more = kLineHeight * (lines - 1);
    RECT frame{0, 0, scale(400), scale(100 + more)};
    AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    box.Window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, L"ZolkProgress",
                                 Utf8ToWide(title).c_str(), style,
                                 ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2,
                                 ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2,
                                 width, height, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(box.Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(owner, WM_GETFONT, 0, 0));
    auto child = [&](const wchar_t* type, const wchar_t* text, DWORD more, int id, int left,
                     int top, int w, int h) {
        HWND control = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | more, scale(left),
                                       scale(top), scale(w), scale(h), box.Window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    box.Label = child(L"STATIC", Utf8ToWide(label).c_str(),
                      SS_LEFTNOWORDWRAP | SS_NOPREFIX | (lines == 1 ? SS_ENDELLIPSIS : 0), 0, 12,
                      12, 376, kLineHeight * lines);
    box.Bar = child(PROGRESS_CLASSW, L"", withPercent ? 0 : PBS_MARQUEE, 0, 12, 36 + more, 376, 16);
    if (withPercent)
        SendMessageW(box.Bar, PBM_SETRANGE32, 0, 100);
    else
        SendMessageW(box.Bar, PBM_SETMARQUEE, TRUE, 50);
    if (box.CancelFlag != nullptr)
        box.Cancel = child(L"BUTTON", L"取消", WS_TABSTOP | BS_DEFPUSHBUTTON, kCancelId, 308,
                           64 + more, 80, 25);
    ShowWindow(box.Window, SW_SHOW);
    if (box.Cancel != nullptr)
        SetFocus(box.Cancel);
}

} // namespace

void RunWithProgress(HWND owner, const std::string& title, const std::string& label,
                     const std::function<void()>& work, std::atomic<bool>* cancel,
                     const std::atomic<int>* percent, const std::function<std::string()>& status) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (done == nullptr)
        throw std::bad_alloc();
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(done);
    });
    const bool wasEnabled = IsWindowEnabled(owner) != FALSE;
    EnableWindow(owner, FALSE);
    HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    TProgressBox box;
    box.CancelFlag = cancel;
    const auto start = std::chrono::steady_clock::now();
    std::string lastStatus;
    for (;;) {
        DWORD woken = MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam)); // for the loop outside
                break;
            }
            if (box.Window != nullptr && IsDialogMessageW(box.Window, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        const int delay = gDelay;
        if (box.Window == nullptr && waited >= delay) {
            MakeBox(box, owner, title, label, percent != nullptr);
            if (gShown)
                gShown(box.Window);
        }
        if (box.Window != nullptr) {
            if (percent != nullptr)
                SendMessageW(box.Bar, PBM_SETPOS, static_cast<WPARAM>(percent->load()), 0);
            if (status && (cancel == nullptr || !cancel->load())) {
                std::string now = status();
                if (now != lastStatus)
                    SetWindowTextW(box.Label, Utf8ToWide(now).c_str());
                lastStatus = now;
            }
        }
    }
    worker.join();
    CloseHandle(done);
    if (wasEnabled)
        EnableWindow(owner, TRUE);
    if (box.Window != nullptr)
        DestroyWindow(box.Window);
    SetCursor(before);
    if (wasEnabled)
        SetActiveWindow(owner);
    if (failure)
        std::rethrow_exception(failure);
}

void SetProgressWatcher(int delay, std::function<void(HWND box)> shown) {
    gDelay = delay < 0 ? kQuietMilliseconds : delay;
    gShown = std::move(shown);
}
