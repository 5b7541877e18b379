// The window itself: its class and controls, laid out for the monitor's dots per inch, the
// events bound to the handlers, start-up and closing, errors, long work and the clipboard.
// Each tab's handlers are in a unit of their own (EncodeTab.cpp, DecodeTab.cpp,
// SettingTab.cpp, HelpTab.cpp).
#include "uMain.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <new>
#include <utility>

#include <filesystem>
#include <system_error>

#include "app/HelpText.h"
#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "Dialogs.h"
#include "Layout.h"
#include "online/PostSteps.h"
#include "platform/FsPath.h"
#include "platform/TError.h"
#include "platform/WideText.h"
#include "Progress.h"
#include "Utility.h"

namespace {

const wchar_t kFormClass[] = L"TForm1";
const wchar_t kSheetClass[] = L"ZolkSheet";
constexpr UINT kRunIdle = WM_APP + 1;
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

std::string gTitle;

// What a container passes on to the window: its controls' notifications, colours, cursors.
bool IsForwarded(UINT message) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_SETCURSOR:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsForwarded(message) &&
        !(message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) == window))
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ForwardingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR) {
    if (IsForwarded(message) && message != WM_SETCURSOR)
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The panel tells the window where the pointer is, for the tip of the line under it.
LRESULT CALLBACK PanelSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR form) {
    if (message == WM_MOUSEMOVE)
        reinterpret_cast<TForm1*>(form)->PanelMouse(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    return DefSubclassProc(window, message, wParam, lParam);
}

void RegisterClasses() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX common{sizeof common,
                                    ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&common);
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        type.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        if (type.hIcon == nullptr)
            type.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        type.lpfnWndProc = TForm1::WindowProc;
        type.lpszClassName = kFormClass;
        RegisterClassExW(&type);
        type.hIcon = nullptr;
        type.lpfnWndProc = SheetProc;
        type.lpszClassName = kSheetClass;
        RegisterClassExW(&type);
        return true;
    }();
    (void)registered;
}

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool HasFont(const wchar_t* face) {
    LOGFONTW font{};
    font.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &font, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

HFONT MakeFont(int pixels, UINT dpi, BYTE charset, const wchar_t* face, int weight = FW_NORMAL,
               bool underline = false) {
    return CreateFontW(-MulDiv(pixels, static_cast<int>(dpi), 96), 0, 0, 0, weight, FALSE,
                       underline, FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

enum class TArrow { First, Previous, Next, Last };

// The symbol of an arrow button where the system has no Webdings (Wine): a triangle pointing
// the way, with a bar for the first and the last page.
HICON ArrowIcon(TArrow arrow, int size) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
    auto at = [size](double v) { return static_cast<LONG>(v * size / 16.0 + 0.5); };
    const bool left = arrow == TArrow::First || arrow == TArrow::Previous;
    const bool bar = arrow == TArrow::First || arrow == TArrow::Last;
    const double shift = bar ? (left ? 2 : -2) : 0;
    POINT triangle[3] = {left ? POINT{at(12 + shift), at(3)} : POINT{at(4 + shift), at(3)},
                         left ? POINT{at(12 + shift), at(13)} : POINT{at(4 + shift), at(13)},
                         left ? POINT{at(4 + shift), at(8)} : POINT{at(12 + shift), at(8)}};
    RECT whole{0, 0, size, size};
    RECT stroke = left ? RECT{at(2), at(3), at(4), at(13)} : RECT{at(12), at(3), at(14), at(13)};
    // The mask: white is clear, black is drawn.
    HGDIOBJ old = SelectObject(dc, mask);
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, triangle, 3);
    if (bar)
        FillRect(dc, &stroke, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, colour);
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, old);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return icon;
}

} // namespace

TForm1::TForm1() = default;

TForm1::~TForm1() {
    if (FHandle != nullptr)
        DestroyWindow(FHandle);
    for (HFONT font : {FFont, FTextFont, FArrowFont, FTitleFont, FLinkFont})
        if (font != nullptr)
            DeleteObject(font);
    for (HICON icon : FArrowIcons)
        DestroyIcon(icon);
    if (FRefusedBrush != nullptr)
        DeleteObject(FRefusedBrush);
}

const std::string& TForm1::Title() {
    return gTitle;
}

HWND TForm1::Control(const std::string& name) const {
    auto found = FControls.find(name);
    return found == FControls.end() ? nullptr : found->second;
}

std::string TForm1::Text(HWND control) {
    int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    length = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return WideToUtf8(text);
}

void TForm1::SetText(HWND control, const std::string& text) {
    SetWindowTextW(control, Utf8ToWide(text).c_str());
}

void TForm1::Create() {
    RegisterClasses();
    FHandle =
        CreateWindowExW(kFormExStyle, kFormClass, L"Form1", kFormStyle, 207, 209, kClientWidth,
                        kClientHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (FHandle == nullptr) {
        const std::string reason = Win32Reason(GetLastError());
        throw TError("Cannot create the window: " + reason, "不能创建窗口：" + reason);
    }
    FDpi = GetDpiForWindow(FHandle);
    RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(FDpi), 96),
               MulDiv(kClientHeight, static_cast<int>(FDpi), 96)};
    AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle, FDpi);
    SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MakeFonts();
    CreateControls();
    Lay();
    FillControls();
    MakeTips();
    AddClipboardFormatListener(FHandle);
    RegisterDrops();
}

void TForm1::CreateControls() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const TControlEntry& entry : WindowLayout()) {
        HWND parent = entry.Parent == nullptr ? FHandle : FControls.at(entry.Parent);
        const wchar_t* type = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE, exStyle = 0;
        const std::string name = entry.Name;
        switch (entry.Kind) {
        case TKind::PageControl:
            type = WC_TABCONTROLW;
            style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        case TKind::TabPage:
            type = kSheetClass;
            style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        case TKind::Panel:
            type = kSheetClass;
            style |= WS_CLIPCHILDREN;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        case TKind::Label:
            style |= name == "lInfo" || name == "Label5" ? SS_CENTER : SS_LEFT;
            if (name != "lFile")
                style |= SS_NOPREFIX;
            if (name == "Label9" || name == "lInfo" || name == "lSaved")
                style |= SS_NOTIFY;
            if (name == "lPagesOf")
                style |= SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS | SS_NOTIFY;
            break;
        case TKind::Button:
            type = L"BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case TKind::CheckBox:
            type = L"BUTTON";
            style |= WS_TABSTOP | BS_AUTOCHECKBOX;
            break;
        case TKind::Edit:
            type = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TKind::Memo:
            type = L"EDIT";
            style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
            if (name != "mMissing")
                style |= WS_VSCROLL;
            if (name == "mText")
                style |= WS_HSCROLL | ES_AUTOHSCROLL;
            if (name != "mMissing")
                style |= WS_TABSTOP;
            exStyle = name == "mMissing" ? 0 : WS_EX_CLIENTEDGE;
            break;
        case TKind::ListBox:
            type = L"LISTBOX";
            style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TKind::DropDown:
            type = L"COMBOBOX";
            style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
            break;
        case TKind::GroupBox:
            type = L"BUTTON";
            style |= BS_GROUPBOX;
            exStyle = WS_EX_CONTROLPARENT;
            break;
        }
        HWND control = CreateWindowExW(exStyle, type, Utf8ToWide(entry.Caption).c_str(), style, 0,
                                       0, 0, 0, parent, nullptr, instance, nullptr);
        if (control == nullptr) {
            const std::string reason = Win32Reason(GetLastError());
            throw TError("Cannot create the control " + name + ": " + reason,
                         "不能创建窗口的控件 " + name + "：" + reason);
        }
        if (entry.Kind == TKind::PageControl || entry.Kind == TKind::GroupBox)
            SetWindowSubclass(control, ForwardingSubclass, 1, 0);
        if (entry.Kind == TKind::TabPage) {
            std::wstring caption = Utf8ToWide(entry.Caption);
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = caption.data();
            SendMessageW(parent, TCM_INSERTITEMW, SendMessageW(parent, TCM_GETITEMCOUNT, 0, 0),
                         reinterpret_cast<LPARAM>(&item));
        }
        FControls[name] = control;
        FNames[control] = name;
    }
    auto at = [this](const char* name) { return FControls.at(name); };
    Pages = at("Pages"), tabEncode = at("tabEncode"), TabDecode = at("TabDecode");
    tabHelp = at("tabHelp"), tabSetting = at("tabSetting");
    lFile = at("lFile"), bBrowse = at("bBrowse"), eFileName = at("eFileName");
    bEncode = at("bEncode"), Panel1 = at("Panel1"), mText = at("mText"), bFirst = at("bFirst");
    bPrev = at("bPrev"), lInfo = at("lInfo"), bNext = at("bNext"), bLast = at("bLast");
    bCopy = at("bCopy"), bCopyAndNext = at("bCopyAndNext"), lPagesOf = at("lPagesOf");
    bPost = at("bPost");
    bEnFromClipbrd = at("bEnFromClipbrd"), lFoundFiles = at("lFoundFiles");
    lbFiles = at("lbFiles"), bOpen = at("bOpen"), bSave = at("bSave"), bSaveAll = at("bSaveAll");
    mMissing = at("mMissing"), lSaved = at("lSaved"), bDecodeFiles = at("bDecodeFiles");
    bDecodeUrl = at("bDecodeUrl"), cbGather = at("cbGather"), bStartOver = at("bStartOver");
    Label5 = at("Label5"), Label4 = at("Label4"), lVersion = at("lVersion");
    Label8 = at("Label8"), Label7 = at("Label7"), Label9 = at("Label9"), Memo1 = at("Memo1");
    bSaveSetting = at("bSaveSetting"), GroupBox1 = at("GroupBox1"), cbZipMode = at("cbZipMode");
    Label1 = at("Label1"), eZipExcept = at("eZipExcept"), Label2 = at("Label2");
    ePageSize = at("ePageSize"), Label3 = at("Label3"), lRecoveryPages = at("lRecoveryPages");
    eRecoveryPages = at("eRecoveryPages"), lRecoveryHint = at("lRecoveryHint");
    lSettingSaved = at("lSettingSaved"), bDiscardSetting = at("bDiscardSetting");
    lSettingInvalid = at("lSettingInvalid");
    SetWindowSubclass(mMissing, PanelSubclass, 2, reinterpret_cast<DWORD_PTR>(this));
}

void TForm1::MakeFonts() {
    for (HFONT* font : {&FFont, &FTextFont, &FArrowFont, &FTitleFont, &FLinkFont})
        if (*font != nullptr) {
            DeleteObject(*font);
            *font = nullptr;
        }
    FFont = MakeFont(12, FDpi, ANSI_CHARSET, L"SimSun");
    FTextFont = MakeFont(11, FDpi, GB2312_CHARSET, L"SimSun");
    FTitleFont = MakeFont(32, FDpi, ANSI_CHARSET, L"SimSun", FW_BOLD);
    FLinkFont = MakeFont(12, FDpi, ANSI_CHARSET, L"SimSun", FW_NORMAL, true);
    if (HasFont(L"Webdings"))
        FArrowFont = MakeFont(19, FDpi, SYMBOL_CHARSET, L"Webdings");
    for (HICON icon : FArrowIcons)
        DestroyIcon(icon);
    FArrowIcons.clear();
    if (FArrowFont == nullptr)
        for (TArrow arrow : {TArrow::First, TArrow::Previous, TArrow::Next, TArrow::Last})
            FArrowIcons.push_back(ArrowIcon(arrow, MulDiv(16, static_cast<int>(FDpi), 96)));
}

void TForm1::Lay() {
    auto scale = [this](int value) { return MulDiv(value, static_cast<int>(FDpi), 96); };
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    for (const TControlEntry& entry : WindowLayout()) {
        HWND control = FControls.at(entry.Name);
        HFONT font = FFont;
        const std::string name = entry.Name;
        if (name == "mText")
            font = FTextFont;
        else if (name == "Label5")
            font = FTitleFont;
        else if (name == "Label9")
            font = FLinkFont;
        else if ((name == "bFirst" || name == "bPrev" || name == "bNext" || name == "bLast") &&
                 FArrowFont != nullptr)
            font = FArrowFont;
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (entry.Kind == TKind::TabPage) {
            RECT area{};
            GetClientRect(Pages, &area);
            SendMessageW(Pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            SetWindowPos(control, HWND_TOP, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_NOACTIVATE);
            continue;
        }
        SetWindowPos(control, nullptr, scale(entry.Left), scale(entry.Top), scale(entry.Width),
                     scale(entry.Height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The post's button in the tabs' row, as high as it is, right of the last tab.
    RECT row{};
    const int tabs = static_cast<int>(SendMessageW(Pages, TCM_GETITEMCOUNT, 0, 0));
    if (tabs > 0 && SendMessageW(Pages, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) {
        RECT place{};
        GetWindowRect(bPost, &place);
        MapWindowPoints(HWND_DESKTOP, Pages, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(bPost, nullptr, place.left, row.top, place.right - place.left,
                     row.bottom - row.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The arrows as drawn symbols where there is no Webdings; the captions stay as designed.
    if (!FArrowIcons.empty()) {
        HWND arrows[] = {bFirst, bPrev, bNext, bLast};
        for (int i = 0; i < 4; ++i) {
            SetWindowLongPtrW(arrows[i], GWL_STYLE,
                              GetWindowLongPtrW(arrows[i], GWL_STYLE) | BS_ICON);
            SendMessageW(arrows[i], BM_SETIMAGE, IMAGE_ICON,
                         reinterpret_cast<LPARAM>(FArrowIcons[static_cast<std::size_t>(i)]));
        }
    }
    // The drop-down's closed height is its field's and its frame's: 20 pixels as designed; its
    // items 12 pixels high.
    SendMessageW(cbZipMode, CB_SETITEMHEIGHT, 0, std::max<LPARAM>(scale(12), 1));
    // The field's height is set, the frame's measured (systems report the field apart).
    LPARAM field = scale(20) - 6;
    for (int round = 0; round < 3 && field > 0; ++round) {
        SendMessageW(cbZipMode, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        RECT closed{};
        GetWindowRect(cbZipMode, &closed);
        const LPARAM off = scale(20) - (closed.bottom - closed.top);
        if (off == 0)
            break;
        field += off;
    }
    // The list's rows as high as the design's, and never lower than the font's lines.
    TEXTMETRICW metrics{};
    HDC dc = GetDC(lbFiles);
    HGDIOBJ old = SelectObject(dc, FFont);
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(lbFiles, dc);
    SendMessageW(lbFiles, LB_SETITEMHEIGHT, 0,
                 std::max<LPARAM>(scale(12), metrics.tmHeight + metrics.tmExternalLeading));
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TForm1::FillControls() {
    for (const char* item : {"不压缩", "自动", "强制压缩"})
        SendMessageW(cbZipMode, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
    SendMessageW(cbZipMode, CB_SETCURSEL, 0, 0);
    SendMessageW(mText, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(mMissing, EM_SETLIMITTEXT, 0, 0);
    std::string help = kHelpText;
    const std::size_t at = help.find("%1");
    if (at != std::string::npos)
        help.replace(at, 2, ZOLK_HOMEPAGE);
    help += kAddedHelpText;
    help.pop_back();
    std::string lines; // the edit box breaks lines at CR LF
    for (char c : help) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    SetText(Memo1, lines);
    // The labels in the one form they have in every state.
    SetText(lInfo, ChinesePageCounter(0, 0));
    SetText(lFoundFiles, ChineseFoundCount(0));
    EnableWindow(bStartOver, FALSE);
    EnableWindow(bDiscardSetting, FALSE);
    ShowTab(2);
}

void TForm1::MakeTips() {
    FTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(FTips, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, static_cast<int>(FDpi), 96));
    const std::pair<HWND, const char*> tips[] = {
        {bEnFromClipbrd, "对剪贴板解码 (Alt+P)"},
        {bOpen, "打开... (Alt+O)"},
        {bSave, "保存... (Alt+W)"},
        {bSaveAll, "全部保存到... (Alt+A)"},
        {bCopy, "拷贝 (Alt+Y)"},
        {bCopyAndNext, "拷贝并转下一页 (Alt+X)"},
        {bFirst, "第一页 (Alt+Home)"},
        {bPrev, "上一页 (Alt+PgUp)"},
        {bNext, "下一页 (Alt+PgDn)"},
        {bLast, "最后一页 (Alt+End)"},
        {cbGather, "跨多个网页的帖子：每次解码的内容都加到已收集的内容上，复制含有附件页的文本时"
                   "也自动加入"},
        {lInfo, "尚未拷贝任何一页"},
        {bPost, kChinesePostButtonTip},
    };
    for (const auto& [control, tip] : tips)
        SetTip(control, tip);
}

void TForm1::SetTip(HWND control, const std::string& tip) {
    std::wstring text = Utf8ToWide(tip);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(control);
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = text.data();
    TTTOOLINFOW known = info;
    known.lpszText = nullptr;
    if (SendMessageW(FTips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&known)))
        SendMessageW(FTips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    else
        SendMessageW(FTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void TForm1::ShowTab(int index) {
    SendMessageW(Pages, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    HWND tabs[] = {tabEncode, TabDecode, tabHelp, tabSetting};
    for (int i = 0; i < 4; ++i)
        ShowWindow(tabs[i], i == index ? SW_SHOW : SW_HIDE);
    ShowWindow(bPost, index == 0 ? SW_SHOW : SW_HIDE);
}

void TForm1::DpiChanged(UINT dpi, const RECT& suggested) {
    FDpi = dpi;
    MakeFonts();
    SetWindowPos(FHandle, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The client area as designed at the new scale, whatever the frame takes.
    RECT client{}, outer{};
    GetClientRect(FHandle, &client);
    GetWindowRect(FHandle, &outer);
    const int width = MulDiv(kClientWidth, static_cast<int>(dpi), 96) - client.right;
    const int height = MulDiv(kClientHeight, static_cast<int>(dpi), 96) - client.bottom;
    if (width != 0 || height != 0)
        SetWindowPos(FHandle, nullptr, 0, 0, outer.right - outer.left + width,
                     outer.bottom - outer.top + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Lay();
    // The whole window stays on its monitor's work area where it fits there.
    RECT frame{};
    GetWindowRect(FHandle, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        LONG left =
            std::max(work.left, std::min(frame.left, work.right - (frame.right - frame.left)));
        LONG top =
            std::max(work.top, std::min(frame.top, work.bottom - (frame.bottom - frame.top)));
        SetWindowPos(FHandle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TForm1::FormCreate() {
    CenterOnScreen(FHandle);
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    gTitle = "ZOLK 附件工具 " + version;
    SetText(FHandle, Title());
    FEncoded = TEncodedFile();
    FSession = std::make_unique<TReadingSession>();
    FSetting = std::make_unique<TSetting>();
    FFolders = std::make_unique<TFolders>();
    FWalk = std::make_unique<TWalkSettings>();
    // What cannot be read keeps its defaults, and start-up goes on: the failure is told once,
    // when the window is made.
    std::optional<TError> failure = LoadEachSettings({FSetting.get(), FFolders.get(), FWalk.get()});
    SetText(lVersion, version);
    // Start-up's own choice of page is no switch by the person: no page handler runs.
    ShowTab(2);
    if (failure)
        throw *failure;
}

void TForm1::FormClose() {
    FEncoded = TEncodedFile();
    FSession.reset();
    FSetting.reset();
    FFolders.reset();
    FWalk.reset();
}

void TForm1::ShowError(const std::string& message) {
    Dialogs().Message(FHandle, Title(), message, MB_ICONSTOP);
}

void TForm1::ShowCurrentException() {
    std::string text;
    try {
        throw;
    } catch (const TCancelled&) {
        return;
    } catch (const std::bad_alloc&) {
        text = kChineseOutOfMemory;
    } catch (const TError& error) {
        text = error.Chinese();
    } catch (const std::exception& error) {
        // Not one of the program's own errors: the library's words, led by what failed.
        text = ChineseInternalError(error.what());
    }
    Dialogs().Message(FHandle, Title(), WithFullStop(text), MB_ICONSTOP);
}

void TForm1::Run(const std::function<void()>& handler) {
    ++FHandling;
    try {
        handler();
    } catch (...) {
        ShowCurrentException();
    }
    --FHandling;
    if (FHandling == 0 && !FWhenIdle.empty())
        PostMessageW(FHandle, kRunIdle, 0, 0);
}

void TForm1::RunLong(const std::string& label, const std::function<void()>& work,
                     std::atomic<bool>* cancel, const std::atomic<int>* percent,
                     const std::function<std::string()>& status) {
    FBusy = true;
    try {
        RunWithProgress(FHandle, Title(), label, work, cancel, percent, status);
    } catch (...) {
        FBusy = false;
        if (!FWhenIdle.empty())
            PostMessageW(FHandle, kRunIdle, 0, 0);
        throw;
    }
    FBusy = false;
    if (!FWhenIdle.empty())
        PostMessageW(FHandle, kRunIdle, 0, 0);
}

void TForm1::WhenIdle(std::function<void()> action) {
    // Not in the middle of long work, nor of another handler (its dialog's loop delivers
    // messages too): what that handler works on stays as it is until it is done.
    if (!FBusy && FHandling <= 1) {
        action();
        return;
    }
    FWhenIdle.push_back(std::move(action));
}

void TForm1::CopyOwnText(const std::string& text) {
    FCopying = true;
    try {
        SetClipboardText(FHandle, text);
    } catch (...) {
        FCopying = false;
        throw;
    }
    FCopying = false;
}

void TForm1::OpenFileArgument(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(FsPath(path), error);
    SetText(eFileName, error ? path : Utf8Path(absolute));
    ShowTab(0);
}

void TForm1::Command(HWND control, int code) {
    auto found = FNames.find(control);
    if (found == FNames.end())
        return;
    const std::string& name = found->second;
    if (code == EN_CHANGE && control == eFileName) {
        Run([this] { FileNameChange(); });
        return;
    }
    if ((code == EN_CHANGE &&
         (control == eZipExcept || control == ePageSize || control == eRecoveryPages)) ||
        (code == CBN_SELCHANGE && control == cbZipMode)) {
        Run([this, control] {
            SettingsEdit();
            // A field marked wrong is checked again as it is typed, and unmarked once it reads.
            if (std::find(FRefusedFields.begin(), FRefusedFields.end(), control) !=
                FRefusedFields.end())
                CheckSettingField(control);
        });
        return;
    }
    if (code == EN_KILLFOCUS &&
        (control == eZipExcept || control == ePageSize || control == eRecoveryPages)) {
        Run([this, control] { CheckSettingField(control); });
        return;
    }
    if (code == LBN_DBLCLK && control == lbFiles) {
        Run([this] { bSaveClick(); });
        return;
    }
    if (code == STN_CLICKED && control == Label9) {
        Run([this] { Label9Click(); });
        return;
    }
    if (code != BN_CLICKED)
        return;
    static const std::map<std::string, void (TForm1::*)()> handlers = {
        {"bBrowse", &TForm1::bBrowseClick},
        {"bEncode", &TForm1::bEncodeClick},
        {"bFirst", &TForm1::bFirstClick},
        {"bPrev", &TForm1::bPrevClick},
        {"bNext", &TForm1::bNextClick},
        {"bLast", &TForm1::bLastClick},
        {"bCopy", &TForm1::bCopyClick},
        {"bCopyAndNext", &TForm1::bCopyAndNextClick},
        {"bPost", &TForm1::bPostClick},
        {"bEnFromClipbrd", &TForm1::bEnFromClipbrdClick},
        {"bDecodeFiles", &TForm1::bDecodeFilesClick},
        {"bDecodeUrl", &TForm1::bDecodeUrlClick},
        {"cbGather", &TForm1::cbGatherClick},
        {"bStartOver", &TForm1::bStartOverClick},
        {"bSave", &TForm1::bSaveClick},
        {"bSaveAll", &TForm1::bSaveAllClick},
        {"bOpen", &TForm1::bOpenClick},
        {"bSaveSetting", &TForm1::bSaveSettingClick},
        {"bDiscardSetting", &TForm1::bDiscardSettingClick},
    };
    auto handler = handlers.find(name);
    if (handler != handlers.end())
        Run([this, method = handler->second] { (this->*method)(); });
}

LRESULT TForm1::ControlColour(HDC dc, HWND control, bool edit) {
    // Read-only text boxes stay white as text boxes are; the rest take the window's face.
    if (std::find(FRefusedFields.begin(), FRefusedFields.end(), control) != FRefusedFields.end()) {
        if (FRefusedBrush == nullptr)
            FRefusedBrush = CreateSolidBrush(RGB(0xFF, 0xE4, 0xE4));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, RGB(0xFF, 0xE4, 0xE4));
        return reinterpret_cast<LRESULT>(FRefusedBrush);
    }
    if (edit || control == mText || control == Memo1) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    if (control == Label5)
        colour = RGB(0, 0, 128); // navy
    else if (control == Label9)
        colour = RGB(0, 0, 255); // blue
    else if (control == lSettingInvalid)
        colour = RGB(0xB0, 0x00, 0x00); // a warning's
    else if (control == lPagesOf && FRecoveryMarked)
        colour = RGB(0x9A, 0x5B, 0x00);
    SetTextColor(dc, colour);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

bool TForm1::PreTranslate(MSG& message) {
    if (FHandle == nullptr)
        return false;
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
        (GetKeyState(VK_CONTROL) & 0x8000) && IsWindowEnabled(FHandle)) {
        const int count = 4;
        int now = static_cast<int>(SendMessageW(Pages, TCM_GETCURSEL, 0, 0));
        int next = (now + ((GetKeyState(VK_SHIFT) & 0x8000) ? count - 1 : 1)) % count;
        ShowTab(next);
        Run([this] { PagesChange(); });
        return true;
    }
    // Alt and a tab's letter (编码 (&E), 解码 (&D), 帮助 (&H), 设置 (&S)) switch to that tab.
    if (message.message == WM_SYSKEYDOWN && IsWindowEnabled(FHandle) &&
        (message.hwnd == FHandle || IsChild(FHandle, message.hwnd))) {
        const char letters[] = "EDHS";
        for (int i = 0; i < 4; ++i)
            if (message.wParam == static_cast<WPARAM>(letters[i])) {
                ShowTab(i);
                Run([this] { PagesChange(); });
                return true;
            }
        // The buttons whose captions carry no letter have keys of their own, on their tab.
        const std::pair<WPARAM, HWND> keys[] = {
            {'P', bEnFromClipbrd}, {'O', bOpen},        {'W', bSave},      {'A', bSaveAll},
            {'Y', bCopy},          {'X', bCopyAndNext}, {VK_HOME, bFirst}, {VK_PRIOR, bPrev},
            {VK_NEXT, bNext},      {VK_END, bLast}};
        for (const auto& [key, button] : keys)
            if (message.wParam == key && IsWindowVisible(button)) {
                SendMessageW(button, BM_CLICK, 0, 0);
                return true;
            }
    }
    return IsDialogMessageW(FHandle, &message) != FALSE;
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<TForm1*>(create->lpCreateParams)->FHandle = window;
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return form->Handle(message, wParam, lParam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam == 0 && LOWORD(wParam) == IDOK) {
            // Enter: the focused button is pressed; in the file field it encodes, on the list
            // it saves, in a settings field it saves the settings.
            HWND focus = GetFocus();
            if (focus == eFileName)
                Run([this] { bEncodeClick(); });
            else if (focus == lbFiles)
                Run([this] { bSaveClick(); });
            else if (focus == eZipExcept || focus == ePageSize || focus == eRecoveryPages ||
                     focus == cbZipMode)
                Run([this] { bSaveSettingClick(); });
            else if (FNames.count(focus) != 0 && GetParent(focus) != nullptr) {
                wchar_t type[16] = {};
                GetClassNameW(focus, type, 16);
                if (lstrcmpiW(type, L"BUTTON") == 0)
                    SendMessageW(focus, BM_CLICK, 0, 0);
            }
            return 0;
        }
        Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->hwndFrom == Pages && header->code == TCN_SELCHANGE) {
            ShowTab(static_cast<int>(SendMessageW(Pages, TCM_GETCURSEL, 0, 0)));
            Run([this] { PagesChange(); });
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), false);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return ControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), true);
    case WM_SETCURSOR:
        if (FBusy) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        if (reinterpret_cast<HWND>(wParam) == Label9) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        return DefWindowProcW(FHandle, message, wParam, lParam);
    case WM_DROPFILES:
        Run([this, wParam] { Drop(reinterpret_cast<HDROP>(wParam)); });
        return 0;
    case WM_CLIPBOARDUPDATE:
        Run([this] { ClipboardChange(); });
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(FFont); // the boxes the window shows take it
    case WM_GETMINMAXINFO: {
        // Larger than the screen at a high scale on a small one: the window keeps its size
        // (the system would cut it to the screen's), and its title bar stays on the screen.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(FDpi), 96),
                   MulDiv(kClientHeight, static_cast<int>(FDpi), 96)};
        AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle, FDpi);
        limits->ptMaxTrackSize.x =
            std::max<LONG>(limits->ptMaxTrackSize.x, frame.right - frame.left);
        limits->ptMaxTrackSize.y =
            std::max<LONG>(limits->ptMaxTrackSize.y, frame.bottom - frame.top);
        return 0;
    }
    case WM_DPICHANGED:
        DpiChanged(HIWORD(wParam), *reinterpret_cast<RECT*>(lParam));
        return 0;
    case kDropped: {
        TDropped dropped = std::exchange(FDropped, {});
        Run([&] { WhenIdle([this, dropped] { Dropped(dropped); }); });
        return 0;
    }
    case kRunIdle: {
        std::vector<std::function<void()>> actions = std::exchange(FWhenIdle, {});
        for (auto& action : actions)
            Run([&] { WhenIdle(action); });
        return 0;
    }
    case WM_CLOSE:
        if (FBusy)
            return 0;
        FormClose();
        DestroyWindow(FHandle);
        return 0;
    case WM_DESTROY:
        RemoveClipboardFormatListener(FHandle);
        RevokeDrops();
        if (GetWindowLongPtrW(FHandle, GWLP_USERDATA) != 0 && FQuitOnClose)
            PostQuitMessage(0);
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        FHandle = nullptr;
        return 0;
    default:
        return DefWindowProcW(FHandle, message, wParam, lParam);
    }
}

namespace {

// The clipboard, opened for the window and closed on every path.
class TClipboard {
public:
    explicit TClipboard(HWND owner) {
        // Another program may hold it for a moment.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (OpenClipboard(owner))
                return;
            Sleep(20);
        }
        const std::string reason = Win32Reason(GetLastError());
        throw TError("Cannot open clipboard: " + reason, "不能打开剪贴板（" + reason + "）");
    }
    ~TClipboard() { CloseClipboard(); }
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;
};

// The bytes of a clipboard format up to its first NUL (of the unit's size).
std::string ClipboardBytes(UINT format, std::size_t unit) {
    HANDLE data = GetClipboardData(format);
    if (data == nullptr)
        return std::string();
    const void* locked = GlobalLock(data);
    if (locked == nullptr)
        return std::string();
    std::size_t size = GlobalSize(data) / unit * unit;
    std::string bytes(static_cast<const char*>(locked), size);
    GlobalUnlock(data);
    for (std::size_t at = 0; at + unit <= bytes.size(); at += unit)
        if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + unit),
                        [](char c) { return c == '\0'; })) {
            bytes.resize(at);
            break;
        }
    return bytes;
}

} // namespace

std::string ClipboardText(HWND owner) {
    TClipboard clipboard(owner);
    std::string bytes = ClipboardBytes(CF_UNICODETEXT, sizeof(wchar_t));
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    bytes.copy(reinterpret_cast<char*>(wide.data()), wide.size() * sizeof(wchar_t));
    return WideToUtf8(wide);
}

std::string ClipboardHtml(HWND owner) {
    static const UINT html = RegisterClipboardFormatW(L"HTML Format");
    TClipboard clipboard(owner);
    return html == 0 ? std::string() : ClipboardBytes(html, 1);
}

void SetClipboardText(HWND owner, const std::string& text) {
    std::wstring wide = Utf8ToWide(text);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (data == nullptr)
        throw std::bad_alloc();
    auto* locked = static_cast<wchar_t*>(GlobalLock(data));
    std::copy(wide.begin(), wide.end(), locked);
    locked[wide.size()] = L'\0';
    GlobalUnlock(data);
    try {
        TClipboard clipboard(owner);
        if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, data) == nullptr) {
            const std::string reason = Win32Reason(GetLastError());
            throw TError("Cannot set clipboard data: " + reason,
                         "不能把文字放到剪贴板上（" + reason + "）");
        }
    } catch (...) {
        GlobalFree(data);
        throw;
    }
}
