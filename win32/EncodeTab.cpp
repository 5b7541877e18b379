// The encode tab: a file becomes its pages, shown one at a time and copied for posting.
#include <atomic>
#include <filesystem>

#include "app/Encoding.h"
#include "app/TypedSettings.h"
#include "codec/uCodes.h"
#include "Dialogs.h"
#include "platform/FsPath.h"
#include "platform/TError.h"
#include "uMain.h"

void TForm1::bBrowseClick() {
    std::string chosen = Dialogs().OpenFileName(FHandle, FLastOpened);
    if (chosen.empty())
        return;
    FLastOpened = chosen;
    SetText(eFileName, chosen);
}

void TForm1::bEncodeClick() {
    const std::string path = Text(eFileName);
    try {
        CheckFileToEncode(path);
        PageSizeInForce(*FSetting);
        RecoveryPagesInForce(*FSetting);
    } catch (const TError& error) {
        ShowPagesCaption(ChineseRefusedCaption(FEncoded, path, error.Chinese()));
        ShowError(error.Chinese());
        return;
    }
    // Encoded aside: the pages shown stay until the new ones are complete, and stay when the
    // encoding fails or is cancelled.
    TEncodedFile encoded;
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    TEncodeWatch watch{[&](int done) { percent = done; }, &cancel};
    try {
        RunLong(
            "正在编码 " + Utf8Path(FsPath(path).filename()) + " ...",
            [&] { encoded = EncodeAsSettings(path, *FSetting, {}, nullptr, watch); }, &cancel,
            &percent);
    } catch (const TCancelled&) {
        return;
    } catch (const TError& error) {
        ShowPagesCaption(ChineseRefusedCaption(FEncoded, path, error.Chinese()));
        throw;
    }
    FEncoded = std::move(encoded);
    FCopied.assign(static_cast<std::size_t>(FEncoded.PageCount()), false);
    ShowPage(1);
    FileNameChange();
}

void TForm1::FileNameChange() {
    if (FSetting != nullptr)
        ShowPagesCaption(ChineseEncodeCaption(FEncoded, Text(eFileName)));
}

void TForm1::ShowPagesCaption(const std::string& caption) {
    FPagesCaption = caption;
    // A recovery page is marked as such before the caption, in the colour of a warning, as
    // the person is to post it too; the label shortens what does not fit, and its tip is the
    // whole text.
    const std::string mark = ChineseRecoveryPageMark(FEncoded, FCurrentPage);
    FRecoveryMarked = !mark.empty();
    SetText(lPagesOf, mark + caption);
    SetTip(lPagesOf, mark + caption);
    InvalidateRect(lPagesOf, nullptr, TRUE);
}

void TForm1::ShowPage(std::int32_t page) {
    SetText(lInfo, ChinesePageCounter(FEncoded.PageCount(), page));
    const std::string text = PageText(FEncoded.BlockOfPage(page));
    // Drawn once, after it is filled.
    SendMessageW(mText, WM_SETREDRAW, FALSE, 0);
    SetText(mText, text);
    SendMessageW(mText, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(mText, nullptr, TRUE);
    FCurrentPage = page;
    ShowPagesCaption(FPagesCaption);
    ShowCopied();
}

void TForm1::ShowCopied() {
    const bool copied = FCurrentPage > 0 && FCopied[static_cast<std::size_t>(FCurrentPage - 1)];
    SetText(bCopy, copied ? "已拷贝" : "拷贝");
    SetText(bCopyAndNext, FCurrentPage > 0 && FCurrentPage == FEncoded.PageCount()
                              ? "拷贝（最后一页）"
                              : "拷贝并转下一页");
    // The pages copied so far, until the next encoding, in the page label's tip.
    std::vector<std::int32_t> pages;
    for (std::size_t i = 0; i < FCopied.size(); ++i)
        if (FCopied[i])
            pages.push_back(static_cast<std::int32_t>(i + 1));
    SetTip(lInfo, pages.empty() ? "尚未拷贝任何一页"
                                : "已拷贝第 " + PageRanges(pages) + " 页，共 " +
                                      std::to_string(pages.size()) + " 页");
}

void TForm1::bFirstClick() {
    if (FEncoded.PageCount() > 0)
        ShowPage(1);
}

void TForm1::bPrevClick() {
    if (FCurrentPage > 1)
        ShowPage(FCurrentPage - 1);
}

void TForm1::bNextClick() {
    if (FCurrentPage < FEncoded.PageCount())
        ShowPage(FCurrentPage + 1);
}

void TForm1::bLastClick() {
    if (FEncoded.PageCount() > 0)
        ShowPage(FEncoded.PageCount());
}

void TForm1::bCopyClick() {
    CopyOwnText(Text(mText));
    if (FCurrentPage > 0) {
        FCopied[static_cast<std::size_t>(FCurrentPage - 1)] = true;
        ShowCopied();
    }
}

void TForm1::bCopyAndNextClick() {
    bCopyClick();
    bNextClick();
}
