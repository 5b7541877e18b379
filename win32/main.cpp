#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include "app/WindowTexts.h"
#include "platform/TError.h"
#include "platform/WideText.h"
#include "uMain.h"

namespace {

// Creates the window, starts it up and runs the message loop until it closes.
int Run(int show) {
    TForm1 form;
    try {
        form.Create();
    } catch (const TError& error) {
        MessageBoxW(nullptr, Utf8ToWide(error.Chinese()).c_str(), L"ZOLK", MB_ICONSTOP | MB_OK);
        return 1;
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, Utf8ToWide(ChineseInternalError(error.what())).c_str(), L"ZOLK",
                    MB_ICONSTOP | MB_OK);
        return 1;
    }
    try {
        form.FormCreate();
    } catch (...) {
        form.ShowCurrentException();
    }
    int count = 0;
    if (PWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1)
            form.OpenFileArgument(WideToUtf8(arguments[1]));
        LocalFree(arguments);
    }
    form.SetQuitOnClose(true);
    ShowWindow(form.Handle(), show);
    UpdateWindow(form.Handle());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    // OLE for drag and drop (the window's drop target) and the shell's dialogs.
    const bool ole = SUCCEEDED(OleInitialize(nullptr));
    const int result = Run(show);
    if (ole)
        OleUninitialize();
    return result;
}
