#include <windows.h>

#include <shellapi.h>

#include "platform/WideText.h"
#include "uMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    TForm1 form;
    try {
        form.Create();
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, Utf8ToWide(error.what()).c_str(), L"ZOLK", MB_ICONSTOP | MB_OK);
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
