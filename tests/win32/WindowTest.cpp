// The Win32 window in this process, driven by window messages as a person's clicks, typing and
// tab changes send them: every control of the design where the design has it, the encode tab's
// pages through the real clipboard and back through the decode tab, saving, opening, the
// settings in the registry, long work cancelled with Escape, and the window at 150 % and 200 %.
#include <winsock2.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/Encoding.h"
#include "app/ReadingReport.h"
#include "app/TypedSettings.h"
#include "app/WindowRules.h"
#include "BlockBuilder.h"
#include "Dialogs.h"
#include "online/PostSteps.h"
#include "platform/TError.h"
#include "platform/WideText.h"
#include "Progress.h"
#include "settings/uSetting.h"
#include "TestFiles.h"
#include "uMain.h"

namespace {

// The dialogs of a test: each answer given beforehand, each message kept.
class TTestDialogs : public TDialogs {
public:
    std::string OpenFileName(HWND, const std::string&) override { return FOpenFile; }
    std::vector<std::string> OpenThreadFiles(HWND, const std::string&) override {
        return FThreadFiles;
    }
    std::string OpenCookiesFile(HWND, const std::string&) override { return {}; }
    // Each walk's dialog: what it showed kept, the next answer given (none: cancelled).
    bool AskThread(HWND, const std::string& title, const std::string&, TThreadAsked& asked,
                   const std::string& folder) override {
        FThreadShown.push_back(asked);
        FThreadTitle = title;
        FCookiesFolder = folder;
        if (FThreadAnswers.empty())
            return false;
        asked = FThreadAnswers.front();
        FThreadAnswers.erase(FThreadAnswers.begin());
        return true;
    }
    std::string SaveFileName(HWND, const std::string& proposed) override {
        FProposed = proposed;
        if (FDuringSave)
            FDuringSave();
        return FSaveFile;
    }
    bool SelectFolder(HWND, const std::string& title, std::string& directory) override {
        FFolderTitle = title;
        if (FFolder.empty())
            return false;
        directory = FFolder;
        return true;
    }
    void Message(HWND, const std::string& title, const std::string& text, UINT icon) override {
        FMessages.push_back({title, text, icon});
    }
    TReplace AskReplace(HWND, const std::string&, const std::string& text) override {
        FQuestions.push_back(text);
        return FReplace;
    }
    bool Confirm(HWND, const std::string&, const std::string& text) override {
        FQuestions.push_back(text);
        return FConfirm;
    }
    // The next of FTexts, once they are given; else FText.
    std::string AskText(HWND, const std::string&, const std::string&, const std::string&) override {
        if (FTexts.empty())
            return FText;
        std::string text = FTexts.front();
        FTexts.erase(FTexts.begin());
        return text;
    }
    bool ShellOpen(HWND, const std::string& fileName) override {
        FOpened.push_back(fileName);
        return FOpens;
    }

    struct TMessage {
        std::string Title, Text;
        UINT Icon;
    };
    std::string FOpenFile, FSaveFile, FFolder, FText, FProposed, FFolderTitle, FThreadTitle,
        FCookiesFolder;
    std::vector<TThreadAsked> FThreadShown, FThreadAnswers;
    std::vector<std::string> FThreadFiles, FQuestions, FOpened, FTexts;
    std::vector<TMessage> FMessages;
    std::function<void()> FDuringSave; // what happens while the save dialog is open
    TReplace FReplace = TReplace::Skip;
    bool FConfirm = false, FOpens = true;
};

const wchar_t kSettingKey[] = L"Software\\ZOLK attachment";

std::string Text(HWND control) {
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return WideToUtf8(text);
}

// A label's or the panel's text with its lines joined again.
std::string Unwrapped(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

// The lines of a text as the window broke them.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    for (std::string::size_type end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2)
        lines.push_back(text.substr(at, end - at));
    if (at < text.size())
        lines.push_back(text.substr(at));
    return lines;
}

// The width of a text in the control's font.
int WidthIn(HWND control, const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

std::string ClassOf(HWND control) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return WideToUtf8(name);
}

// Where the control stands in its parent's client area.
RECT PlaceOf(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

LOGFONTW FontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font;
}

DWORD RegistryDword(const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\ZOLK attachment\\setting", name,
                           RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    return value;
}

std::string RegistryString(const wchar_t* name) {
    wchar_t value[256] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\ZOLK attachment\\setting", name,
                           RRF_RT_REG_SZ, nullptr, value, &size),
              ERROR_SUCCESS);
    return WideToUtf8(value);
}

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingKey);
        SetDialogs(&FDialogs);
        FForm.Create();
        FForm.FormCreate();
    }
    ~WindowTest() override {
        SetDialogs(nullptr);
        SetProgressWatcher(-1, nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingKey);
    }

    HWND At(const char* name) {
        HWND control = FForm.Control(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // A click as the control tells its parent of it.
    void Click(const char* name) {
        HWND control = At(name);
        SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    }
    void Type(const char* name, const std::string& text) {
        SendMessageW(At(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
    }
    // The person switching to a tab: the tab control's own notification.
    void SwitchTo(int tab) {
        HWND pages = At("Pages");
        SendMessageW(pages, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
        NMHDR header{pages, static_cast<UINT_PTR>(GetDlgCtrlID(pages)), TCN_SELCHANGE};
        SendMessageW(GetParent(pages), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    std::string Encode(const std::string& name, const std::string& content) {
        const std::string path = FFolder.Path(name);
        WriteTestFile(path, content);
        Type("eFileName", path);
        Click("bEncode");
        return path;
    }
    int FoundCount() { return static_cast<int>(SendMessageW(At("lbFiles"), LB_GETCOUNT, 0, 0)); }
    void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // OLE for the window's drop target, as the program has it, around the window's life.
    struct TOle {
        TOle() { OleInitialize(nullptr); }
        ~TOle() { OleUninitialize(); }
    } FOle;
    TTestDialogs FDialogs;
    TTempFolder FFolder;
    TForm1 FForm;
};

struct TDesigned {
    const char* Name;
    const char* Class;
    DWORD Style; // the kind's own style bits, all of which the control carries
    const char* Parent;
    int Left, Top, Width, Height;
    const char* Caption;
};

// The layout as designed, at 96 dots per inch: tab pages fill the page control (checked
// apart).
const TDesigned kDesigned[] = {
    {"Pages", "SysTabControl32", 0, nullptr, 8, 8, 601, 569, ""},
    {"lFile", "Static", 0, "tabEncode", 8, 16, 54, 12, "文件 (&F):"},
    {"bBrowse", "Button", BS_PUSHBUTTON, "tabEncode", 392, 10, 89, 25, "浏览 (&B) ..."},
    {"eFileName", "Edit", ES_AUTOHSCROLL, "tabEncode", 72, 12, 313, 20, ""},
    {"bEncode", "Button", BS_PUSHBUTTON, "tabEncode", 488, 10, 89, 25, "编码 (&C)"},
    {"Panel1", "ZolkSheet", 0, "tabEncode", 0, 40, 585, 489, ""},
    {"mText", "Edit", ES_MULTILINE | ES_READONLY | WS_HSCROLL | WS_VSCROLL, "Panel1", 8, 8, 569,
     433, ""},
    {"bFirst", "Button", BS_PUSHBUTTON, "Panel1", 8, 456, 33, 25, "9"},
    {"bPrev", "Button", BS_PUSHBUTTON, "Panel1", 48, 456, 33, 25, "3"},
    // The page counter and the count of files found in the one form they have in every state.
    {"lInfo", "Static", SS_CENTER, "Panel1", 88, 462, 161, 13, "共0页，当前0页"},
    {"bNext", "Button", BS_PUSHBUTTON, "Panel1", 256, 456, 33, 25, "4"},
    {"bLast", "Button", BS_PUSHBUTTON, "Panel1", 296, 456, 33, 25, ":"},
    {"bCopy", "Button", BS_PUSHBUTTON, "Panel1", 344, 456, 75, 25, "拷贝"},
    {"bCopyAndNext", "Button", BS_PUSHBUTTON, "Panel1", 432, 456, 145, 25, "拷贝并转下一页"},
    {"bEnFromClipbrd", "Button", BS_PUSHBUTTON, "TabDecode", 8, 16, 137, 25, "对剪贴板解码"},
    {"lFoundFiles", "Static", 0, "TabDecode", 8, 56, 90, 12, "发现 0 个文件"},
    {"lbFiles", "ListBox", LBS_NOTIFY, "TabDecode", 8, 80, 433, 449, ""},
    {"bOpen", "Button", BS_PUSHBUTTON, "TabDecode", 464, 80, 105, 25, "打开..."},
    {"bSave", "Button", BS_PUSHBUTTON, "TabDecode", 464, 120, 105, 25, "保存..."},
    {"bSaveAll", "Button", BS_PUSHBUTTON, "TabDecode", 464, 160, 105, 25, "全部保存到..."},
    {"Label5", "Static", SS_CENTER, "tabHelp", 0, 8, 593, 33, "ZOLK 附件工具"},
    {"Label4", "Static", 0, "tabHelp", 8, 56, 60, 12, "文件版本："},
    {"lVersion", "Static", 0, "tabHelp", 80, 56, 48, 12, "1.0"},
    {"Label8", "Static", 0, "tabHelp", 368, 56, 90, 12, "作者：zolk"},
    {"Label7", "Static", 0, "tabHelp", 8, 80, 108, 12, "支持的格式版本： 1"},
    {"Label9", "Static", SS_NOTIFY, "tabHelp", 368, 80, 168, 12, "网页：" ZOLK_HOMEPAGE},
    {"Memo1", "Edit", ES_MULTILINE | ES_READONLY | WS_VSCROLL, "tabHelp", 8, 112, 577, 417,
     nullptr},
    {"bSaveSetting", "Button", BS_PUSHBUTTON, "tabSetting", 8, 16, 97, 25, "保存 (&V)"},
    {"GroupBox1", "Button", BS_GROUPBOX, "tabSetting", 8, 56, 577, 105, " 压缩方式 "},
    {"cbZipMode", "ComboBox", CBS_DROPDOWNLIST, "GroupBox1", 16, 24, 177, 20, "不压缩"},
    {"Label1", "Static", 0, "GroupBox1", 16, 56, 318, 12,
     "自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）："},
    {"eZipExcept", "Edit", ES_AUTOHSCROLL, "GroupBox1", 16, 72, 545, 20, ""},
    {"Label2", "Static", 0, "tabSetting", 8, 180, 60, 12, "分页大小："},
    {"ePageSize", "Edit", ES_AUTOHSCROLL, "tabSetting", 80, 176, 121, 20, ""},
    {"Label3", "Static", 0, "tabSetting", 232, 180, 276, 12,
     "ZOLK上设置7600比较合适，如果太大，帖子发不上。"},
};

TEST_F(WindowTest, EveryDesignedControlStandsWhereTheDesignHasIt) {
    for (const TDesigned& designed : kDesigned) {
        SCOPED_TRACE(designed.Name);
        HWND control = At(designed.Name);
        ASSERT_NE(control, nullptr);
        EXPECT_STRCASEEQ(ClassOf(control).c_str(), designed.Class);
        auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        EXPECT_EQ(style & designed.Style, designed.Style);
        HWND parent = designed.Parent == nullptr ? FForm.Handle() : At(designed.Parent);
        EXPECT_EQ(GetParent(control), parent);
        RECT place = PlaceOf(control);
        EXPECT_EQ(place.left, designed.Left);
        EXPECT_EQ(place.top, designed.Top);
        // The label that sizes itself to its text keeps its place, and its height.
        if (std::string(designed.Name) != "lFoundFiles") {
            EXPECT_EQ(place.right - place.left, designed.Width);
        }
        EXPECT_EQ(place.bottom - place.top, designed.Height);
        if (designed.Caption != nullptr) {
            EXPECT_EQ(Text(control), designed.Caption);
        }
    }
    // The drop-down's items, the first one chosen as designed.
    HWND zipMode = At("cbZipMode");
    ASSERT_EQ(SendMessageW(zipMode, CB_GETCOUNT, 0, 0), 3);
    const char* items[] = {"不压缩", "自动", "强制压缩"};
    for (int i = 0; i < 3; ++i) {
        wchar_t item[32] = {};
        SendMessageW(zipMode, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(WideToUtf8(item), items[i]);
    }
    EXPECT_EQ(SendMessageW(zipMode, CB_GETCURSEL, 0, 0), 0);
    // No control is disabled by the design, and labels take no focus.
    for (const TDesigned& designed : kDesigned) {
        HWND control = At(designed.Name);
        EXPECT_TRUE(IsWindowEnabled(control)) << designed.Name;
        if (std::string(designed.Class) == "Static") {
            EXPECT_EQ(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP, 0) << designed.Name;
        }
    }
}

TEST_F(WindowTest, TabPagesFillThePageControlInTheirOrder) {
    HWND pages = At("Pages");
    RECT area{};
    GetClientRect(pages, &area);
    SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const char* names[] = {"tabEncode", "TabDecode", "tabHelp", "tabSetting"};
    const char* captions[] = {"编码 (&E)", "解码 (&D)", "帮助 (&H)", "设置 (&S)"};
    ASSERT_EQ(SendMessageW(pages, TCM_GETITEMCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
        HWND tab = At(names[i]);
        EXPECT_EQ(GetParent(tab), pages);
        RECT place = PlaceOf(tab);
        EXPECT_EQ(place.left, area.left);
        EXPECT_EQ(place.top, area.top);
        EXPECT_EQ(place.right, area.right);
        EXPECT_EQ(place.bottom, area.bottom);
        wchar_t caption[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = 64;
        SendMessageW(pages, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(WideToUtf8(caption), captions[i]);
    }
    // The help tab at start.
    EXPECT_EQ(SendMessageW(pages, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(GetWindowLongPtrW(At("tabHelp"), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongPtrW(At("tabEncode"), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowTest, WindowIsAFixedDialogFrameCaptionedWithTheTitleAndCentred) {
    HWND form = FForm.Handle();
    auto style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 619);
    EXPECT_EQ(client.bottom, 587);
    // The title from this program's version resource, 1.0.0.0.
    EXPECT_EQ(Text(form), "ZOLK 附件工具 1.0");
    EXPECT_EQ(TForm1::Title(), "ZOLK 附件工具 1.0");
    RECT frame{};
    GetWindowRect(form, &frame);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(frame.left, (width - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (height - (frame.bottom - frame.top)) / 2);
}

TEST_F(WindowTest, FontsAreTheDesigns) {
    struct {
        const char* Name;
        LONG Height;
        BYTE Charset;
        LONG Weight;
        bool Underline;
    } const fonts[] = {
        {"bEncode", -12, ANSI_CHARSET, FW_NORMAL, false},
        {"lFoundFiles", -12, ANSI_CHARSET, FW_NORMAL, false},
        {"mText", -11, GB2312_CHARSET, FW_NORMAL, false},
        {"Label5", -32, ANSI_CHARSET, FW_BOLD, false},
        {"Label9", -12, ANSI_CHARSET, FW_NORMAL, true},
        {"Memo1", -12, ANSI_CHARSET, FW_NORMAL, false},
    };
    for (const auto& expected : fonts) {
        SCOPED_TRACE(expected.Name);
        LOGFONTW font = FontOf(At(expected.Name));
        EXPECT_EQ(WideToUtf8(font.lfFaceName), "SimSun");
        EXPECT_EQ(font.lfHeight, expected.Height);
        EXPECT_EQ(font.lfCharSet, expected.Charset);
        EXPECT_EQ(font.lfWeight, expected.Weight);
        EXPECT_EQ(font.lfUnderline != 0, expected.Underline);
    }
    // The arrows: Webdings where the system has it, else drawn symbols; never bare digits.
    for (const char* arrow : {"bFirst", "bPrev", "bNext", "bLast"}) {
        SCOPED_TRACE(arrow);
        LOGFONTW font = FontOf(At(arrow));
        if (WideToUtf8(font.lfFaceName) == "Webdings") {
            EXPECT_EQ(font.lfHeight, -19);
            EXPECT_EQ(font.lfCharSet, SYMBOL_CHARSET);
        } else {
            EXPECT_TRUE(GetWindowLongPtrW(At(arrow), GWL_STYLE) & BS_ICON);
            EXPECT_NE(SendMessageW(At(arrow), BM_GETIMAGE, IMAGE_ICON, 0), 0);
        }
    }
}

TEST_F(WindowTest, KeyboardOrderWithinEachTabIsTheDesigns) {
    ShowWindow(FForm.Handle(), SW_SHOWNA);
    const std::vector<std::vector<const char*>> orders = {
        {"bBrowse", "eFileName", "bEncode", "mText", "bFirst", "bPrev", "bNext", "bLast", "bCopy",
         "bCopyAndNext"},
        {"bEnFromClipbrd", "bDecodeFiles", "cbGather", "bStartOver", "bDecodeUrl", "lbFiles",
         "bSave", "bSaveAll", "bOpen"},
        {"Memo1"},
        {"cbZipMode", "eZipExcept", "ePageSize", "eRecoveryPages", "bSaveSetting"}};
    for (int tab = 0; tab < 4; ++tab) {
        SwitchTo(tab);
        EnableWindow(At("bStartOver"), TRUE); // disabled until gathering: taken out otherwise
        const auto& order = orders[static_cast<std::size_t>(tab)];
        HWND at = At(order.front());
        for (std::size_t i = 1; i < order.size(); ++i) {
            at = GetNextDlgTabItem(FForm.Handle(), at, FALSE);
            EXPECT_EQ(at, At(order[i])) << "after " << order[i - 1];
        }
    }
}

TEST_F(WindowTest, ManifestDeclaresCommonControlsSixAndPerMonitorScaling) {
    HMODULE program = LoadLibraryExW(Utf8ToWide(ZOLK_GUI_EXE).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(program, found))),
                         SizeofResource(program, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(program);
}

TEST_F(WindowTest, EncodedPagesAreShownWalkedAndCopiedToTheClipboard) {
    // Page size 1000, no compression: a file of 2500 random bytes gives 4 pages.
    SwitchTo(3);
    SendMessageW(At("cbZipMode"), CB_SETCURSEL, 0, 0);
    Type("ePageSize", "1000");
    Click("bSaveSetting");
    ASSERT_TRUE(FDialogs.FMessages.empty());
    const std::string content = RandomBytes(2500, 7);
    const std::string path = Encode("report.bin", content);
    ASSERT_TRUE(FDialogs.FMessages.empty()) << FDialogs.FMessages.front().Text;
    TSetting setting;
    setting.Load();
    TEncodedFile expected = EncodeAsSettings(path, setting, {});
    ASSERT_EQ(expected.PageCount(), 4);
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前1页");
    EXPECT_EQ(Text(At("mText")), PageText(expected.BlockOfPage(1)));

    Click("bPrev"); // nothing before page 1
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前1页");
    Click("bNext");
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前2页");
    Click("bLast");
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前4页");
    Click("bNext"); // nothing after the last
    EXPECT_EQ(Text(At("mText")), PageText(expected.BlockOfPage(4)));
    Click("bFirst");
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前1页");

    // A real click on the button, then the clipboard holds the page whole.
    SendMessageW(At("bCopyAndNext"), BM_CLICK, 0, 0);
    Pump();
    const std::string copied = ClipboardText(FForm.Handle());
    EXPECT_EQ(copied, PageText(expected.BlockOfPage(1)));
    EXPECT_EQ(copied.substr(copied.size() - 82), std::string(80, '=') + "\r\n");
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前2页");
    // The caption under the pages names their file.
    EXPECT_NE(Text(At("lPagesOf")).find("report.bin"), std::string::npos);

    // Every page on the clipboard at once, then decoded and saved where the person says.
    std::string thread;
    for (int page = 1; page <= 4; ++page)
        thread += "回复 " + std::to_string(page) + "\r\n" + PageText(expected.BlockOfPage(page));
    SetClipboardText(FForm.Handle(), thread);
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 1);
    EXPECT_EQ(Text(At("lFoundFiles")), "发现 1 个文件");
    EXPECT_EQ(SendMessageW(At("lbFiles"), LB_GETCURSEL, 0, 0), 0);
    FDialogs.FSaveFile = FFolder.Path("saved.bin");
    Click("bSave");
    EXPECT_EQ(ReadTestFile(FDialogs.FSaveFile), content);
    EXPECT_NE(FDialogs.FProposed.find("report.bin"), std::string::npos);
    EXPECT_NE(Unwrapped(Text(At("lSaved"))).find("saved.bin"), std::string::npos);
    EXPECT_TRUE(FDialogs.FMessages.empty());
}

TEST_F(WindowTest, AFieldNamingNoFileAndAnEmptyFileAreRefusedInAStopBox) {
    Type("eFileName", "");
    Click("bEncode");
    ASSERT_EQ(FDialogs.FMessages.size(), 1u);
    EXPECT_EQ(FDialogs.FMessages[0].Icon, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(FDialogs.FMessages[0].Title, "ZOLK 附件工具 1.0");
    EXPECT_EQ(FDialogs.FMessages[0].Text.rfind("文件未找到", 0), 0u);
    Encode("empty.txt", "");
    ASSERT_EQ(FDialogs.FMessages.size(), 2u);
    EXPECT_NE(FDialogs.FMessages[1].Text.find("文件不能为空"), std::string::npos);
    EXPECT_EQ(FDialogs.FMessages[1].Text, WithFullStop(FDialogs.FMessages[1].Text));
    EXPECT_EQ(Text(At("lInfo")), "共0页，当前0页");
}

TEST_F(WindowTest, TheClipboardsHtmlIsReadBesideItsText) {
    const std::string content = "a file that travels in a web page's HTML\n";
    const std::string path = Encode("page.txt", content);
    ASSERT_TRUE(FDialogs.FMessages.empty());
    const std::string page = Text(At("mText"));
    // A browser's copy: the text lost the page, which stands in the HTML alone.
    std::string html = "<html><body><pre>" + page + "</pre></body></html>";
    char header[200];
    snprintf(header, sizeof header,
             "Version:0.9\r\nStartHTML:%010d\r\nEndHTML:%010d\r\nStartFragment:%010d\r\n"
             "EndFragment:%010d\r\n",
             0, 0, 0, 0);
    std::string format = std::string(header) + html;
    ASSERT_TRUE(OpenClipboard(FForm.Handle()));
    EmptyClipboard();
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, format.size() + 1);
    memcpy(GlobalLock(data), format.c_str(), format.size() + 1);
    GlobalUnlock(data);
    SetClipboardData(RegisterClipboardFormatW(L"HTML Format"), data);
    std::wstring text = L"no pages here";
    HGLOBAL plain = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    memcpy(GlobalLock(plain), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(plain);
    SetClipboardData(CF_UNICODETEXT, plain);
    CloseClipboard();
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 1);
    FDialogs.FFolder = FFolder.Path("all");
    std::filesystem::create_directory(FsPath(FDialogs.FFolder));
    Click("bSaveAll");
    EXPECT_EQ(FDialogs.FFolderTitle, "ZOLK 附件工具 1.0 - 选择把全部文件保存到的文件夹");
    EXPECT_EQ(ReadTestFile(FFolder.Path("all\\page.txt")), content);
    (void)path;
}

TEST_F(WindowTest, NothingOnTheClipboardSaysSoAndSaveAllWritesNothing) {
    ASSERT_TRUE(OpenClipboard(FForm.Handle()));
    EmptyClipboard();
    CloseClipboard();
    Click("bEnFromClipbrd");
    EXPECT_EQ(FoundCount(), 0);
    EXPECT_EQ(Text(At("lFoundFiles")), "发现 0 个文件");
    EXPECT_NE(Text(At("mMissing")).find("剪贴板是空的"), std::string::npos);
    Click("bSave");
    Click("bOpen");
    EXPECT_TRUE(FDialogs.FOpened.empty());
    FDialogs.FFolder.clear(); // cancelled
    Click("bSaveAll");
    EXPECT_EQ(FDialogs.FFolderTitle, "ZOLK 附件工具 1.0 - 选择把全部文件保存到的文件夹");
    EXPECT_TRUE(FDialogs.FMessages.empty());
}

TEST_F(WindowTest, GatheringReadsEachCopyWithTheOnesBeforeUntilStartingOver) {
    SwitchTo(3);
    Type("ePageSize", "200");
    Click("bSaveSetting");
    Encode("two.bin", RandomBytes(300, 3));
    ASSERT_TRUE(FDialogs.FMessages.empty());

    SendMessageW(At("cbGather"), BM_SETCHECK, BST_CHECKED, 0);
    Click("cbGather");
    EXPECT_TRUE(IsWindowEnabled(At("bStartOver")));
    // Each page copied on its own: the file is complete with the last one.
    Click("bLast");
    const std::string last = Text(At("lInfo"));
    const int pages = std::stoi(last.substr(last.find("共") + 3));
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        if (page == 1)
            Click("bFirst");
        else
            Click("bNext");
        SetClipboardText(FForm.Handle(), Text(At("mText")));
        Click("bEnFromClipbrd");
        EXPECT_EQ(FoundCount(), page == pages ? 1 : 0) << page;
        if (page == 1) {
            EXPECT_NE(Text(At("mMissing")), ""); // the file seen, and what it misses
        }
    }
    Click("bStartOver");
    EXPECT_EQ(FoundCount(), 0);
}

TEST_F(WindowTest, ACopyGatheredWhileTheSaveDialogIsOpenIsReadOnceTheSaveIsDone) {
    Encode("first.txt", "the first file\n");
    const std::string first = Text(At("mText"));
    Encode("second.txt", "the second file\n");
    const std::string second = Text(At("mText"));
    SendMessageW(At("cbGather"), BM_SETCHECK, BST_CHECKED, 0);
    Click("cbGather");
    // Copied in another program (the clipboard is not the window's own).
    SetClipboardText(nullptr, first);
    SendMessageW(FForm.Handle(), WM_CLIPBOARDUPDATE, 0, 0);
    ASSERT_EQ(FoundCount(), 1);
    FDialogs.FDuringSave = [&] {
        SetClipboardText(nullptr, second);
        SendMessageW(FForm.Handle(), WM_CLIPBOARDUPDATE, 0, 0);
        EXPECT_EQ(FoundCount(), 1); // the list the save works on stays
    };
    FDialogs.FSaveFile = FFolder.Path("kept.txt");
    Click("bSave");
    EXPECT_EQ(ReadTestFile(FDialogs.FSaveFile), "the first file\n");
    Pump();
    EXPECT_EQ(FoundCount(), 2);
}

TEST_F(WindowTest, FilesDroppedOnTheDecodeTabAreReadAndOpenedThroughTheShell) {
    const std::string content = "dropped\r\n";
    Encode("note.txt", content);
    const std::string thread = FFolder.Path("thread.txt");
    WriteTestFile(thread, Text(At("mText")));
    SwitchTo(1);
    // A drop of one file, as the shell hands it over.
    std::wstring files = Utf8ToWide(thread) + L'\0' + L'\0';
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + files.size() * 2);
    auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    header->pt = POINT{300, 300};
    memcpy(header + 1, files.data(), files.size() * 2);
    GlobalUnlock(drop);
    SendMessageW(FForm.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ASSERT_EQ(FoundCount(), 1);
    Click("bOpen");
    ASSERT_EQ(FDialogs.FOpened.size(), 1u);
    EXPECT_EQ(ReadTestFile(FDialogs.FOpened[0]), content);
    EXPECT_NE(FDialogs.FOpened[0].find("note.txt"), std::string::npos);
    // Nothing opens it: the person is told where it is, and may save it elsewhere.
    FDialogs.FOpens = false;
    Click("bOpen");
    ASSERT_EQ(FDialogs.FQuestions.size(), 1u);
    EXPECT_NE(FDialogs.FQuestions[0].find("没有能打开“note.txt”的程序"), std::string::npos);
}

TEST_F(WindowTest, TextDroppedOnTheDecodeTabIsRead) {
    Encode("dropped.txt", "text dropped from a browser\n");
    // What a browser hands over in a drop: the clipboard's data object serves as one.
    SetClipboardText(FForm.Handle(), "a post\r\n" + Text(At("mText")));
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    ASSERT_NE(FForm.DropTarget(), nullptr);
    RECT list{};
    GetWindowRect(At("TabDecode"), &list);
    POINTL at{list.left + 200, list.top + 200};
    DWORD effect = DROPEFFECT_COPY;
    SwitchTo(1);
    EXPECT_EQ(FForm.DropTarget()->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(FForm.DropTarget()->Drop(data, MK_LBUTTON, at, &effect), S_OK);
    data->Release();
    Pump(); // read once the drop is over
    ASSERT_EQ(FoundCount(), 1);
    EXPECT_NE(Text(At("lFoundFiles")).find("1"), std::string::npos);
}

TEST_F(WindowTest, AProgramIsOpenedOnlyWithThePersonsWord) {
    Encode("setup.exe", "MZ not really a program");
    SetClipboardText(FForm.Handle(), Text(At("mText")));
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 1);
    Click("bOpen");
    ASSERT_EQ(FDialogs.FQuestions.size(), 1u);
    EXPECT_TRUE(FDialogs.FOpened.empty());
    FDialogs.FConfirm = true;
    Click("bOpen");
    EXPECT_EQ(FDialogs.FOpened.size(), 1u);
}

TEST_F(WindowTest, SaveAllAsksBeforeReplacingADifferentFile) {
    Encode("same.txt", "new content\n");
    SetClipboardText(FForm.Handle(), Text(At("mText")));
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 1);
    FDialogs.FFolder = FFolder.Path("out");
    std::filesystem::create_directory(FsPath(FDialogs.FFolder));
    WriteTestFile(FFolder.Path("out\\same.txt"), "old content\n");
    FDialogs.FReplace = TDialogs::TReplace::Skip;
    Click("bSaveAll");
    ASSERT_EQ(FDialogs.FQuestions.size(), 1u);
    EXPECT_EQ(ReadTestFile(FFolder.Path("out\\same.txt")), "old content\n");
    FDialogs.FReplace = TDialogs::TReplace::Replace;
    Click("bSaveAll");
    EXPECT_EQ(ReadTestFile(FFolder.Path("out\\same.txt")), "new content\n");
}

// Names Windows takes for a device or drops a dot from are saved as files of their own,
// under the names the list shows and the save dialog proposes.
TEST_F(WindowTest, ADevicesNameAndATrailingDotAreSavedAsFilesOfTheirOwn) {
    const std::pair<std::string, std::string> files[] = {
        {"CON", "console"}, {"nul.txt", "null"}, {"a.txt.", "dotted"}, {"a.txt", "plain"}};
    std::string thread;
    for (const auto& [name, content] : files) {
        TBlockSpec block;
        block.FileId = DigestHex(content);
        block.Name = Base64Encode(name);
        block.Chunk = Base64Encode(content);
        thread += block.Build() + "\r\n";
    }
    SetClipboardText(FForm.Handle(), thread);
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 4);
    FDialogs.FSaveFile = FFolder.Path("one.txt");
    Click("bSave");
    EXPECT_NE(FDialogs.FProposed.find("\\_CON"), std::string::npos) << FDialogs.FProposed;
    FDialogs.FFolder = FFolder.Path("all");
    std::filesystem::create_directory(FsPath(FDialogs.FFolder));
    Click("bSaveAll");
    EXPECT_TRUE(FDialogs.FMessages.empty());
    EXPECT_EQ(ReadTestFile(FFolder.Path("all\\_CON")), "console");
    EXPECT_EQ(ReadTestFile(FFolder.Path("all\\_nul.txt")), "null");
    EXPECT_EQ(ReadTestFile(FFolder.Path("all\\a.txt_")), "dotted");
    EXPECT_EQ(ReadTestFile(FFolder.Path("all\\a.txt")), "plain");
}

TEST_F(WindowTest, SavedSettingsAreInTheRegistryAndShownAgainOnTheTab) {
    SwitchTo(3);
    EXPECT_EQ(Text(At("ePageSize")), "7600");
    EXPECT_EQ(SendMessageW(At("cbZipMode"), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(At("eZipExcept")), "zip|rar|jpg|jpeg|gif|png|7z");
    SendMessageW(At("cbZipMode"), CB_SETCURSEL, 2, 0);
    Type("eZipExcept", "ZIP|Rar");
    Type("ePageSize", "8000");
    Click("bSaveSetting");
    ASSERT_TRUE(FDialogs.FMessages.empty());
    EXPECT_EQ(RegistryDword(L"PageSize"), 8000u);
    EXPECT_EQ(RegistryDword(L"ZipMode"), 2u);
    EXPECT_EQ(RegistryString(L"NoZipExts"), "ZIP|Rar");
    EXPECT_EQ(Text(At("lSettingSaved")), "设置已保存");

    // A page size that does not read is refused; nothing changes.
    for (const char* wrong : {"abc", "-1", "", "7600 "}) {
        Type("ePageSize", wrong);
        Click("bSaveSetting");
    }
    EXPECT_EQ(FDialogs.FMessages.size(), 4u);
    EXPECT_EQ(RegistryDword(L"PageSize"), 8000u);
    // Edits not saved stay, and are said, when the person leaves the tab and comes back,
    // until they are dropped.
    Type("ePageSize", "9000");
    EXPECT_EQ(Text(At("lSettingSaved")), kChineseSettingsEdited);
    EXPECT_TRUE(IsWindowEnabled(At("bDiscardSetting")));
    SwitchTo(0);
    SwitchTo(3);
    EXPECT_EQ(Text(At("ePageSize")), "9000");
    Click("bDiscardSetting");
    EXPECT_EQ(Text(At("ePageSize")), "8000");
    EXPECT_FALSE(IsWindowEnabled(At("bDiscardSetting")));
    // A hex page size is taken as its number.
    Type("ePageSize", "$1DB0");
    Click("bSaveSetting");
    EXPECT_EQ(RegistryDword(L"PageSize"), 7600u);
}

TEST_F(WindowTest, TheWebPageIsOpenedByTheShellAndItsAddressCopiedWhenNothingOpensIt) {
    SendMessageW(GetParent(At("Label9")), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(At("Label9")), STN_CLICKED),
                 reinterpret_cast<LPARAM>(At("Label9")));
    ASSERT_EQ(FDialogs.FOpened.size(), 1u);
    EXPECT_EQ(FDialogs.FOpened[0], ZOLK_HOMEPAGE);
    FDialogs.FOpens = false;
    SendMessageW(GetParent(At("Label9")), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(At("Label9")), STN_CLICKED),
                 reinterpret_cast<LPARAM>(At("Label9")));
    EXPECT_EQ(ClipboardText(FForm.Handle()), ZOLK_HOMEPAGE);
    EXPECT_EQ(FDialogs.FMessages.size(), 1u);
}

TEST_F(WindowTest, EscapeInTheProgressBoxCancelsLongWorkAndThePagesStay) {
    const std::string small = "the pages shown before\n";
    Encode("before.txt", small);
    const std::string before = Text(At("mText"));
    SwitchTo(3);
    SendMessageW(At("cbZipMode"), CB_SETCURSEL, 2, 0); // compressed: long enough to cancel
    Click("bSaveSetting");
    std::string boxTitle;
    SetProgressWatcher(0, [&](HWND box) {
        boxTitle = Text(box);
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    Encode("large.bin", RandomBytes(40 << 20, 5));
    EXPECT_EQ(boxTitle, "ZOLK 附件工具 1.0");
    EXPECT_TRUE(FDialogs.FMessages.empty());
    EXPECT_EQ(Text(At("mText")), before);
    EXPECT_TRUE(IsWindowEnabled(FForm.Handle()));
}

TEST_F(WindowTest, AtHigherScalesTheWindowGrowsAndItsTitleBarStaysOnTheScreen) {
    for (UINT dpi : {144u, 192u}) {
        SCOPED_TRACE(dpi);
        RECT frame{0, 0, MulDiv(619, static_cast<int>(dpi), 96),
                   MulDiv(587, static_cast<int>(dpi), 96)};
        AdjustWindowRectExForDpi(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE,
                                 WS_EX_DLGMODALFRAME, dpi);
        OffsetRect(&frame, 100 - frame.left, 100 - frame.top);
        SendMessageW(FForm.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&frame));
        RECT client{};
        GetClientRect(FForm.Handle(), &client);
        EXPECT_NEAR(client.right, MulDiv(619, static_cast<int>(dpi), 96), 2);
        EXPECT_NEAR(client.bottom, MulDiv(587, static_cast<int>(dpi), 96), 2);
        RECT place = PlaceOf(At("bEncode"));
        EXPECT_EQ(place.left, MulDiv(488, static_cast<int>(dpi), 96));
        EXPECT_EQ(place.right - place.left, MulDiv(89, static_cast<int>(dpi), 96));
        EXPECT_EQ(FontOf(At("bEncode")).lfHeight, -MulDiv(12, static_cast<int>(dpi), 96));
        // The post's button stays in the tabs' row, right of the last tab.
        RECT lastTab{}, display{};
        SendMessageW(At("Pages"), TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&lastTab));
        GetClientRect(At("Pages"), &display);
        SendMessageW(At("Pages"), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        const RECT post = PlaceOf(At("bPost"));
        EXPECT_GT(post.left, lastTab.right);
        EXPECT_LE(post.bottom, display.top);
        EXPECT_EQ(post.right - post.left, MulDiv(117, static_cast<int>(dpi), 96));
        RECT window{};
        GetWindowRect(FForm.Handle(), &window);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(FForm.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
        EXPECT_GE(window.left, monitor.rcWork.left);
        EXPECT_GE(window.top, monitor.rcWork.top);
        if (window.right - window.left <= monitor.rcWork.right - monitor.rcWork.left) {
            EXPECT_LE(window.right, monitor.rcWork.right);
        }
    }
}

} // namespace

namespace {

// A forum on 127.0.0.1 whose every page is its login form, as a thread behind a login looks to
// a walk without the person's cookies; it answers until it is destroyed.
class TLoginForum {
public:
    TLoginForum() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        FListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FListener, 4);
        getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FServer = std::thread([this] { Serve(); });
    }
    ~TLoginForum() {
        FStop = true;
        closesocket(FListener); // ends the accept
        FServer.join();
        WSACleanup();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(FPort) + "/members?page=1";
    }

private:
    void Serve() {
        const std::string page = "<html><body><form action=\"/login\" method=\"post\">"
                                 "<input name=\"user\"><input type=\"password\" name=\"pw\">"
                                 "</form></body></html>";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Content-Length: " +
                                  std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" +
                                  page;
        while (!FStop) {
            SOCKET client = accept(FListener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    SOCKET FListener = INVALID_SOCKET;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FServer;
};

// A control's notification to its parent, as the system sends it.
void Notify(HWND control, int code) {
    SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

} // namespace

TEST_F(WindowTest, TheWalksDialogShowsTheCookiesFileInUseAndAsksAgainUntilBothRead) {
    const std::string cookies = FFolder.Path("cookies.txt");
    WriteTestFile(cookies, ".example.org\tTRUE\t/\tFALSE\t0\tsid\tabc\n");
    const std::string json = FFolder.Path("cookies.json");
    WriteTestFile(json, "[{\"name\": \"sid\", \"value\": \"abc\"}]\n");
    // A text that is no address, then a cookies file that does not read, then one that does
    // (with a thread on no server: the walk fails, which is all this test needs of it).
    FDialogs.FThreadAnswers = {{"not an address", ""},
                               {"http://127.0.0.1:9/thread", json},
                               {"http://127.0.0.1:9/thread", cookies}};
    Click("bDecodeUrl");
    ASSERT_EQ(FDialogs.FThreadShown.size(), 3u);
    EXPECT_EQ(FDialogs.FThreadShown[0].CookiesFile, "");
    EXPECT_EQ(FDialogs.FThreadTitle, "ZOLK 附件工具 1.0");
    EXPECT_FALSE(FDialogs.FCookiesFolder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(FDialogs.FCookiesFolder)));
    // Each refusal says what it is about, and the dialog shows what was given again.
    ASSERT_GE(FDialogs.FMessages.size(), 2u);
    EXPECT_EQ(FDialogs.FMessages[0].Text.rfind("“not an address”不是网址", 0), 0u);
    EXPECT_NE(FDialogs.FMessages[1].Text.find("cookies.json"), std::string::npos);
    EXPECT_NE(FDialogs.FMessages[1].Text.find("Netscape"), std::string::npos);
    EXPECT_EQ(FDialogs.FThreadShown[2].CookiesFile, json);
    // The next walk shows the file in use, to keep, change or drop.
    FDialogs.FThreadAnswers.clear();
    Click("bDecodeUrl");
    ASSERT_EQ(FDialogs.FThreadShown.size(), 4u);
    EXPECT_EQ(FDialogs.FThreadShown[3].CookiesFile, cookies);
    EXPECT_EQ(FDialogs.FThreadShown[3].Address, "http://127.0.0.1:9/thread");
}

TEST_F(WindowTest, AWalkThatMeetsALoginPageSaysSoInABoxAndThePanel) {
    TLoginForum forum;
    FDialogs.FThreadAnswers = {{forum.Url(), ""}};
    Click("bDecodeUrl");
    ASSERT_EQ(FDialogs.FMessages.size(), 1u);
    const std::string login = FDialogs.FMessages[0].Text;
    EXPECT_EQ(FDialogs.FMessages[0].Icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(login.find("登录页"), std::string::npos) << login;
    EXPECT_NE(login.find("cookies"), std::string::npos) << login;
    EXPECT_EQ(FoundCount(), 0);
    EXPECT_NE(Unwrapped(Text(At("mMissing"))).find(Unwrapped(login)), std::string::npos)
        << Text(At("mMissing"));
}

TEST_F(WindowTest, AValueOfTheWrongTypeIsToldOnceInChineseAndTheRestStartsUp) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZOLK attachment\\setting", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t text[] = L"8000";
    RegSetValueExW(key, L"PageSize", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    TForm1 form;
    form.Create();
    std::string told;
    try {
        form.FormCreate();
    } catch (const TError& error) {
        told = error.Chinese();
    }
    EXPECT_NE(told.find("PageSize"), std::string::npos);
    EXPECT_NE(told.find("数据类型不对"), std::string::npos);
    // Start-up went on: the version, and the defaults for what did not read.
    EXPECT_EQ(Text(form.Control("lVersion")), "1.0");
    EXPECT_EQ(Text(form.Control("lInfo")), ChinesePageCounter(0, 0));
}

TEST_F(WindowTest, AValueThatMakesNoSenseIsRefusedWhereItIsTyped) {
    SwitchTo(3);
    HWND pageSize = At("ePageSize");
    for (const char* wrong : {"0", "-5", "1"}) {
        SCOPED_TRACE(wrong);
        Type("ePageSize", wrong);
        Notify(pageSize, EN_KILLFOCUS);
        const std::string refusal = Text(At("lSettingInvalid"));
        EXPECT_EQ(refusal.rfind("分页大小", 0), 0u);
        EXPECT_NE(refusal.find("“" + std::string(wrong) + "”"), std::string::npos);
    }
    // Unmarked as soon as it reads, as it is typed.
    Type("ePageSize", "8000");
    EXPECT_EQ(Text(At("lSettingInvalid")), "");
    Type("eRecoveryPages", "x%");
    Notify(At("eRecoveryPages"), EN_KILLFOCUS);
    EXPECT_NE(Text(At("lSettingInvalid")), "");
    Click("bDiscardSetting");
    EXPECT_EQ(Text(At("lSettingInvalid")), "");
}

TEST_F(WindowTest, ARecoveryPageIsMarkedOnTheEncodeTab) {
    SwitchTo(3);
    Type("eRecoveryPages", "1");
    Click("bSaveSetting");
    ASSERT_TRUE(FDialogs.FMessages.empty());
    SwitchTo(0);
    std::string content(20000, 'r');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7919 % 26));
    Encode("recovered.bin", content);
    ASSERT_TRUE(FDialogs.FMessages.empty());
    EXPECT_NE(Text(At("lPagesOf")).rfind("恢复页 ", 0), 0u);
    Click("bLast");
    EXPECT_EQ(Text(At("lPagesOf")).rfind("恢复页 1/1：", 0), 0u);
    EXPECT_NE(Text(At("lPagesOf")).find("recovered.bin"), std::string::npos);
}

TEST_F(WindowTest, ThePanelsLinesFitAndTheSaveLineKeepsTheNameWhole) {
    // A file with a long name, one page missing: its label shortened in the middle, its lines
    // within the panel and their figures whole.
    const std::string name = "a-rather-long-name-for-a-report-of-the-whole-year.bin";
    std::string content(30000, 'x');
    std::uint32_t seed = 12345; // letters that do not compress away
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>('a' + (seed >> 16) % 26);
    }
    Encode(name, content);
    ASSERT_TRUE(FDialogs.FMessages.empty());
    Click("bLast");
    int pages = 1;
    while (pages < 1000 && Text(At("lInfo")) != ChinesePageCounter(pages, pages))
        ++pages;
    ASSERT_GT(pages, 2);
    // Every page but the first.
    std::string thread, whole;
    Click("bFirst");
    whole = Text(At("mText")) + "\r\n";
    for (int page = 2; page <= pages; ++page) {
        Click("bNext");
        thread += Text(At("mText")) + "\r\n";
    }
    whole += thread;
    SetClipboardText(FForm.Handle(), thread);
    Click("bEnFromClipbrd");
    HWND panel = At("mMissing");
    RECT area{};
    GetClientRect(panel, &area);
    const std::vector<std::string> lines = LinesOf(Text(panel));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("…"), std::string::npos) << lines[0];
    for (const std::string& line : lines)
        EXPECT_LE(WidthIn(panel, line), area.right) << line;
    // No figure parted from its unit or its word.
    for (const std::string& line : lines) {
        const std::string rest = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        EXPECT_NE(rest.rfind("页", 0), 0u) << line;
        EXPECT_NE(rest.rfind("KB", 0), 0u) << line;
    }

    // A save into a deep folder: the line shortens the folder, and the name stays whole.
    std::string deep = FFolder.Path("");
    for (int i = 0; i < 6; ++i)
        deep += "folder-of-level-" + std::to_string(i) + "\\";
    std::filesystem::create_directories(FsPath(deep));
    FDialogs.FSaveFile = deep + name;
    SetClipboardText(FForm.Handle(), whole);
    Click("bEnFromClipbrd");
    ASSERT_EQ(FoundCount(), 1);
    Click("bSave");
    ASSERT_EQ(ReadTestFile(FDialogs.FSaveFile), content);
    HWND saved = At("lSaved");
    RECT room{};
    GetClientRect(saved, &room);
    const std::vector<std::string> savedLines = LinesOf(Text(saved));
    EXPECT_LE(static_cast<int>(savedLines.size()) * 12, room.bottom + 4) << Text(saved);
    for (const std::string& line : savedLines)
        EXPECT_LE(WidthIn(saved, line), room.right) << line;
    EXPECT_NE(Unwrapped(Text(saved)).find(name), std::string::npos) << Text(saved);
    EXPECT_NE(Text(saved).find("…"), std::string::npos) << Text(saved);
}

namespace {

// The fake forum that takes replies, started on 127.0.0.1 beside this program by
// tests/win32_window.sh: its address, and the cookies file with its login.
std::string PostForum() {
    const char* base = std::getenv("ZOLK_TEST_POST_FORUM");
    return base == nullptr ? std::string() : base;
}

std::string PostCookies() {
    const char* cookies = std::getenv("ZOLK_TEST_POST_COOKIES");
    return cookies == nullptr ? std::string() : cookies;
}

// The label of a progress box, and the escape pressed in it once it tells of a page in the
// thread, as a person would.
std::vector<std::string> gPostTold;
void CALLBACK WatchPost(HWND box, UINT, UINT_PTR, DWORD) {
    const std::string label = Text(FindWindowExW(box, nullptr, L"STATIC", nullptr));
    if (gPostTold.empty() || gPostTold.back() != label)
        gPostTold.push_back(label);
    if (label.rfind("已发 1/4 页", 0) == 0)
        PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
}

// The post's record kept in a folder of the test's, and the form's wait short.
class TPostPlace {
public:
    explicit TPostPlace(const std::string& cache) {
        wchar_t local[MAX_PATH + 1] = {};
        if (GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH + 1) > 0)
            FLocal = local;
        SetEnvironmentVariableW(L"LOCALAPPDATA", Utf8ToWide(cache).c_str());
        SetEnv("ZOLKATTACH_FORM_WAIT", "0.3");
    }
    ~TPostPlace() {
        SetEnvironmentVariableW(L"LOCALAPPDATA", FLocal.empty() ? nullptr : FLocal.c_str());
        UnsetEnv("ZOLKATTACH_FORM_WAIT");
    }
    TPostPlace(const TPostPlace&) = delete;
    TPostPlace& operator=(const TPostPlace&) = delete;

private:
    std::wstring FLocal;
};

} // namespace

// The button stands at the right end of the tabs' row while the encode tab is shown. The file
// in the field, never encoded, is encoded and its four pages posted after the plan was asked
// about, in a box that opens with the plan whole; Escape once a page is in the thread keeps
// it, and the same post goes on with the rest alone: the thread walks back to the same bytes.
// Without the login the forum's login page stops a post, told.
TEST_F(WindowTest, AFileIsPostedToAThreadWhichWalksBackToTheSameBytes) {
    if (PostForum().empty())
        GTEST_SKIP() << "no forum that takes replies (tests/win32_window.sh starts one)";
    TPostPlace place(FFolder.Path("cache"));
    // The forum's cookies file, copied into the test's folder.
    const std::string cookies = FFolder.Path("cookies.txt");
    WriteTestFile(cookies, ReadTestFile(PostCookies()));
    const std::string thread = PostForum() + "/p/first/thread?page=1";
    HWND post = At("bPost");
    SwitchTo(0);
    EXPECT_TRUE(GetWindowLongPtrW(post, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(Text(post), kChinesePostButton);
    RECT last{}, area{};
    HWND pages = At("Pages");
    SendMessageW(pages, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
    GetClientRect(pages, &area);
    SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    const RECT button = PlaceOf(post);
    EXPECT_GT(button.left, last.right);
    EXPECT_LE(button.bottom, area.top);
    EXPECT_LE(button.right, PlaceOf(pages).right - PlaceOf(pages).left);
    SwitchTo(2);
    EXPECT_FALSE(GetWindowLongPtrW(post, GWL_STYLE) & WS_VISIBLE);
    SwitchTo(0);

    const std::string content = RandomBytes(20000, 44);
    const std::string path = FFolder.Path("post.bin");
    WriteTestFile(path, content);
    Type("eFileName", path);
    FDialogs.FThreadAnswers = {{thread, cookies}};
    FDialogs.FTexts = {"2"};
    FDialogs.FConfirm = true;
    gPostTold.clear();
    std::string opened, cancelButton;
    RECT label{};
    SetProgressWatcher(0, [&](HWND box) {
        HWND shown = FindWindowExW(box, nullptr, L"STATIC", nullptr);
        opened = Text(shown);
        GetClientRect(shown, &label);
        cancelButton = Text(GetDlgItem(box, IDCANCEL));
        SetTimer(box, 1, 20, WatchPost);
    });
    Click("bPost");
    SetProgressWatcher(0, nullptr);
    EXPECT_EQ(Text(At("lInfo")), "共4页，当前1页");
    ASSERT_EQ(FDialogs.FQuestions.size(), 1u);
    EXPECT_NE(FDialogs.FQuestions[0].find("发“post.bin”的页（"), std::string::npos);
    EXPECT_NE(FDialogs.FQuestions[0].find("将发 4 页回复"), std::string::npos);
    EXPECT_EQ(cancelButton, "取消");
    EXPECT_EQ(opened.rfind("发“post.bin”的页（", 0), 0u) << opened;
    EXPECT_NE(opened.find("\n到帖子 " + thread + "\n将发 4 页回复"), std::string::npos) << opened;
    EXPECT_GE(label.bottom, 3 * 16);
    EXPECT_TRUE(std::any_of(gPostTold.begin(), gPostTold.end(), [](const std::string& told) {
        return told.rfind("已发 1/4 页，下一页 ", 0) == 0;
    }));
    ASSERT_EQ(FDialogs.FMessages.size(), 1u);
    const std::string cancelled = FDialogs.FMessages[0].Text;
    EXPECT_EQ(FDialogs.FMessages[0].Icon, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_NE(cancelled.find("）：已取消，本次要发的 4 页中，帖子里已确认 1 页，已记下；"),
              std::string::npos)
        << cancelled;

    // The thread posted to is proposed the next time, with the cookies file in use; the same
    // post goes on with the rest, which is not asked about (three replies).
    FDialogs.FThreadAnswers.clear();
    Click("bPost");
    EXPECT_EQ(FDialogs.FThreadShown.back().Address, thread);
    EXPECT_EQ(FDialogs.FThreadShown.back().CookiesFile, cookies);
    FDialogs.FThreadAnswers = {{thread, cookies}};
    FDialogs.FTexts = {"0.2"};
    Click("bPost");
    EXPECT_EQ(FDialogs.FQuestions.size(), 1u);
    ASSERT_EQ(FDialogs.FMessages.size(), 2u);
    EXPECT_EQ(FDialogs.FMessages[1].Icon, static_cast<UINT>(MB_ICONINFORMATION));
    const std::string ended = FDialogs.FMessages[1].Text;
    EXPECT_EQ(ended.rfind("“post.bin”的页（", 0), 0u) << ended;
    EXPECT_NE(ended.find("）：已发第 2-4 页（第 1 页此前已发）"), std::string::npos) << ended;
    EXPECT_NE(ended.find("所有页都已在帖子中"), std::string::npos) << ended;
    // The thread holds every page: walked, decoded and saved, the same bytes.
    FDialogs.FThreadAnswers = {{thread, cookies}};
    Click("bDecodeUrl");
    ASSERT_EQ(FoundCount(), 1);
    const std::string walked = FFolder.Path("walked");
    std::filesystem::create_directory(FsPath(walked));
    FDialogs.FFolder = walked;
    Click("bSaveAll");
    EXPECT_EQ(ReadTestFile(PathIn(walked, "post.bin")), content);

    // Without the login: the forum's login page stops the post, told, nothing posted.
    FDialogs.FMessages.clear();
    Encode("again.bin", RandomBytes(16000, 45));
    ASSERT_EQ(Text(At("lInfo")), "共3页，当前1页");
    FDialogs.FThreadAnswers = {{PostForum() + "/p/again/thread?page=1", ""}};
    FDialogs.FTexts = {"0.2"};
    Click("bPost");
    ASSERT_EQ(FDialogs.FMessages.size(), 1u);
    const std::string stopped = FDialogs.FMessages[0].Text;
    EXPECT_EQ(FDialogs.FMessages[0].Icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(stopped.find("没有发出新的页"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("登录"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("还剩第 1-3 页"), std::string::npos) << stopped;
}

// A page longer than a reply may hold is told with the page size that fits, before anything
// is asked or sent (the thread is on no server).
TEST_F(WindowTest, APageTooLongForAReplyIsRefusedBeforeAnythingIsSent) {
    SwitchTo(3);
    Type("ePageSize", "20000");
    Click("bSaveSetting");
    SwitchTo(0);
    Encode("big.bin", RandomBytes(20000, 46));
    ASSERT_EQ(Text(At("lInfo")), "共2页，当前1页");
    FDialogs.FThreadAnswers = {{"http://127.0.0.1:9/thread", ""}};
    FDialogs.FTexts = {"0.2"};
    FDialogs.FConfirm = true;
    Click("bPost");
    EXPECT_TRUE(FDialogs.FQuestions.empty());
    ASSERT_EQ(FDialogs.FMessages.size(), 1u);
    const std::string refused = FDialogs.FMessages[0].Text;
    EXPECT_EQ(FDialogs.FMessages[0].Icon, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(refused.rfind("没有发帖：第 1 页有 ", 0), 0u) << refused;
    EXPECT_NE(refused.find("超过回复可容纳的 10000 字节；请把分页设为 "), std::string::npos)
        << refused;
}
