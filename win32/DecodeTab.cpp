// The decode tab: threads read from the clipboard, files, drops and an address, gathered
// across copies when the person asks; the files found listed, and beside them what the
// application layer reports of every file seen.
#include <algorithm>
#include <memory>
#include <string_view>

#include <windows.h>

#include <commctrl.h>

#include "app/ReadingSession.h"
#include "app/WindowTexts.h"
#include "codec/uCodes.h"
#include "Dialogs.h"
#include "platform/FsPath.h"
#include "platform/WideText.h"
#include "uMain.h"
#include "Utility.h"

namespace {

// What the clipboard holds, for the hint when no page was found in it.
TClipboardHeld ClipboardHeld() {
    if (CountClipboardFormats() == 0)
        return TClipboardHeld::Nothing;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) ||
        IsClipboardFormatAvailable(RegisterClipboardFormatW(L"HTML Format")))
        return TClipboardHeld::Text;
    return IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB)
               ? TClipboardHeld::Image
               : TClipboardHeld::NoText;
}

bool HoldsMarkers(const std::string& text) {
    return FindAnyMarker(text, 0) != std::string_view::npos;
}

// The edit box breaks lines at CR LF.
std::string WithCrLf(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines += '\r';
        lines += text[i];
    }
    return lines;
}

} // namespace

void TForm1::bEnFromClipbrdClick() {
    std::string text, html;
    {
        HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        FNothingFound = ChineseClipboardHint(ClipboardHeld());
        // A browser's copy offers the page's HTML beside its text; blocks that the text lost
        // (to the layout, say) may stand in the HTML, so both are read.
        text = ClipboardText(FHandle);
        html = ClipboardHtml(FHandle);
        SetCursor(before);
    }
    DecodeText(std::move(text), std::move(html));
}

void TForm1::ClipboardChange() {
    // Nothing is read while the window is not gathering, nor the window's own copies.
    if (FSession == nullptr || !FSession->Gathering() || FCopying || GetClipboardOwner() == FHandle)
        return;
    if (FBusy || FHandling > 1) {
        WhenIdle([this] { ClipboardChange(); });
        return;
    }
    std::string text = ClipboardText(FHandle);
    std::string html = ClipboardHtml(FHandle);
    if (!HoldsMarkers(text) && !HoldsMarkers(html))
        return;
    DecodeText(std::move(text), std::move(html));
}

void TForm1::DecodeText(std::string text, std::string second) {
    // The files found share the text, which is read in place: it lives as long as they do.
    auto own = std::make_shared<std::string>(std::move(text));
    std::vector<TThreadInput> inputs{TThreadInput::Given(own->data(), own->size(), own)};
    auto html = std::make_shared<std::string>(std::move(second));
    if (!html->empty())
        inputs.push_back(TThreadInput::Given(html->data(), html->size()));
    ReadThread(std::move(inputs));
}

void TForm1::DecodeFiles(const std::vector<std::string>& paths) {
    FNothingFound = kChineseNothingInFiles;
    // Each file tells its own form: one may be a saved page, the next UTF-16 text.
    std::vector<TThreadInput> inputs;
    for (const std::string& path : paths)
        inputs.push_back(TThreadInput::File(path));
    ReadThread(std::move(inputs));
}

bool TForm1::ReadThread(std::vector<TThreadInput> inputs) {
    // The hint is this reading's alone: a cancelled or failed one leaves none behind.
    std::string nothingFound = std::exchange(FNothingFound, std::string());
    std::atomic<bool> cancel{false};
    TReadOptions options;
    options.Cancel = &cancel;
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            "正在解码 ...", [&] { FSession->Read(std::move(inputs), options); }, &cancel);
    } catch (const TCancelled&) {
        return false;
    } catch (...) {
        // A run cut short while collecting lists the complete files it met; one cut short
        // before (a file that cannot be read) leaves the list as it was.
        if (FSession->Generation() != before)
            RefreshFoundFiles();
        throw;
    }
    FNothingFound = nothingFound;
    RefreshFoundFiles();
    return true;
}

void TForm1::bDecodeFilesClick() {
    std::vector<std::string> paths = Dialogs().OpenThreadFiles(FHandle, FLastThreadFolder);
    if (paths.empty())
        return;
    FLastThreadFolder = Utf8Path(FsPath(paths.front()).parent_path());
    DecodeFiles(paths);
}

void TForm1::cbGatherClick() {
    const bool gathering = SendMessageW(cbGather, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableWindow(bStartOver, gathering);
    FSession->SetGathering(gathering);
}

void TForm1::bStartOverClick() {
    FSession->StartOver();
    RefreshFoundFiles();
}

void TForm1::ShowPanel(const TReadingReport& report) {
    // Each label on one line, shortened in the middle to the panel's width; the whole label
    // is the tip of its line. The lines under it wrap, indented, without parting a figure
    // from its unit or its word; as narrow as a scroll bar beside them leaves them, where
    // they need one.
    RECT area{};
    GetClientRect(mMissing, &area);
    TEXTMETRICW metrics{};
    {
        HDC dc = GetDC(mMissing);
        HGDIOBJ old = SelectObject(dc, FFont);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(mMissing, dc);
    }
    const LRESULT margins = SendMessageW(mMissing, EM_GETMARGINS, 0, 0);
    const int inner = area.right - LOWORD(margins) - HIWORD(margins) - 2;
    const std::vector<TPanelEntry> entries = ChinesePanelEntries(report);
    std::wstring text;
    bool fits = true;
    for (int bar : {0, GetSystemMetricsForDpi(SM_CXVSCROLL, FDpi)}) {
        const int width = inner - bar;
        text.clear();
        FPanelNames.clear();
        for (const TPanelEntry& entry : entries) {
            if (!entry.Label.empty()) {
                FPanelNames.push_back(entry.Label);
                text += ElideMiddle(mMissing, Utf8ToWide(entry.Label), width) + L"\r\n";
            }
            std::string::size_type at = 0;
            for (std::string::size_type end;
                 (end = entry.Lines.find('\n', at)) != std::string::npos; at = end + 1) {
                const std::wstring line =
                    Utf8ToWide(KeepFiguresWhole(entry.Lines.substr(at, end - at)));
                const std::size_t lead = line.find_first_not_of(L' ');
                const std::wstring hanging(
                    std::max<std::size_t>(lead == std::wstring::npos ? 0 : lead + 2, 4), L' ');
                for (const std::wstring& part : WrapText(mMissing, line, width, hanging)) {
                    FPanelNames.emplace_back();
                    text += part + L"\r\n";
                }
            }
        }
        fits = static_cast<LONG>(FPanelNames.size()) * metrics.tmHeight <= area.bottom;
        if (fits)
            break;
    }
    ShowScrollBar(mMissing, SB_VERT, !fits);
    SetWindowTextW(mMissing, text.c_str());
    FPanelTipLine = -1;
}

void TForm1::PanelMouse(POINT point) {
    // The whole name of the line under the pointer is the panel's tip.
    const LRESULT at = SendMessageW(mMissing, EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y));
    const int line = HIWORD(at);
    if (line == FPanelTipLine)
        return;
    FPanelTipLine = line;
    const std::string name = line >= 0 && static_cast<std::size_t>(line) < FPanelNames.size()
                                 ? FPanelNames[static_cast<std::size_t>(line)]
                                 : std::string();
    SendMessageW(FTips, TTM_POP, 0, 0);
    SetTip(mMissing, name);
}

void TForm1::RefreshFoundFiles() {
    SetText(lFoundFiles, ChineseFoundCount(FSession->FoundCount()));
    // The label sizes itself to its text.
    {
        std::wstring text = Utf8ToWide(Text(lFoundFiles));
        HDC dc = GetDC(lFoundFiles);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(lFoundFiles, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(lFoundFiles, dc);
        RECT place{};
        GetWindowRect(lFoundFiles, &place);
        SetWindowPos(lFoundFiles, nullptr, 0, 0, size.cx, place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(lbFiles, LB_RESETCONTENT, 0, 0);
    const std::vector<std::string> labels = ChineseListLabels(FSession->Report());
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i) {
        LRESULT item = SendMessageW(lbFiles, LB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(Utf8ToWide(labels.at(i)).c_str()));
        // The item names its file by its place in the session's found files.
        SendMessageW(lbFiles, LB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    }
    if (FSession->FoundCount() > 0) {
        SendMessageW(lbFiles, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SendMessageW(lbFiles, LB_SETCURSEL, 0, 0);
    }
    const TReadingReport& report = FSession->Report();
    if (report.Found.empty() && report.Incomplete.empty()) {
        ShowScrollBar(mMissing, SB_VERT, FALSE);
        SetText(mMissing, WithCrLf(FNothingFound));
        FPanelNames.clear();
    } else
        ShowPanel(report);
    FNothingFound.clear();
    SetText(lSaved, "");
    SetTip(lSaved, "");
}

void TForm1::ShowReport() {
    // With no file seen, the panel keeps what it says (what the clipboard held, say).
    const TReadingReport& report = FSession->Report();
    if (report.Found.empty() && report.Incomplete.empty())
        return;
    ShowPanel(report);
}

std::optional<std::size_t> TForm1::SelectedFile() const {
    LRESULT selected = SendMessageW(lbFiles, LB_GETCURSEL, 0, 0);
    LRESULT count = SendMessageW(lbFiles, LB_GETCOUNT, 0, 0);
    if (selected < 0 || selected >= count)
        return std::nullopt;
    return static_cast<std::size_t>(
        SendMessageW(lbFiles, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}
