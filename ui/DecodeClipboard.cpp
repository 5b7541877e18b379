// The decode tab's clipboard: a thread read from it when the person asks, and, while the
// person gathers, each copy that holds pages as it is made; what the clipboard held when no
// page was found in it.
#include <string_view>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/WindowTexts.h"
#include "codec/uCodes.h"
#include "DecodeClipboard.h"
#include "Progress.h"
#include "uMain.h"

QByteArray MimeText(const QMimeData& data) {
    for (const char* format : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        QByteArray bytes = data.data(QString::fromLatin1(format));
        if (!bytes.isEmpty())
            return bytes;
    }
    return data.text().toUtf8();
}

QByteArray MimeHtml(const QMimeData& data) {
    return data.hasHtml() ? data.data(QStringLiteral("text/html")) : QByteArray();
}

namespace {

// What the clipboard holds when no page was found in it, and what to copy instead.
QString ClipboardHint(const QMimeData* data) {
    TClipboardHeld held = TClipboardHeld::Text;
    if (data == nullptr || data->formats().isEmpty())
        held = TClipboardHeld::Nothing;
    else if (!data->hasText() && !data->hasHtml())
        held = data->hasImage() ? TClipboardHeld::Image : TClipboardHeld::NoText;
    return QString::fromStdString(ChineseClipboardHint(held));
}

bool HoldsMarkers(const QByteArray& text) {
    return FindAnyMarker(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                         0) != std::string_view::npos;
}

} // namespace

QByteArray ClipboardBytes() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data == nullptr ? QByteArray() : MimeText(*data);
}

QByteArray ClipboardHtml() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data == nullptr ? QByteArray() : MimeHtml(*data);
}

void TForm1::bEnFromClipbrdClick() {
    // The clipboard hands a large text over while the window waits (X11 through Qt gives it
    // no turn meanwhile): the busy cursor shows at once, and the second before the progress
    // box counts from the click.
    FWorkSince = std::chrono::steady_clock::now();
    QByteArray text, html;
    {
        TBusyCursor busy;
        FNothingFound = ClipboardHint(QGuiApplication::clipboard()->mimeData());
        // A browser's copy offers the page's HTML beside its text; blocks that the text lost
        // (to the layout, say) may stand in the HTML, so both are read.
        text = ClipboardBytes();
        html = ClipboardHtml();
    }
    DecodeBytes(std::move(text), std::move(html));
}

void TForm1::ClipboardChange() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing is read while the window is not gathering, nor the window's own copies.
    if (!cbGather->isChecked() || FCopying || clipboard->ownsClipboard())
        return;
    if (!Idle()) {
        // Copied while a reading runs, or while a save's dialog is open: gathered once it is
        // done.
        WhenIdle([this] { ClipboardChange(); });
        return;
    }
    QByteArray text = ClipboardBytes();
    QByteArray html = ClipboardHtml();
    if (!HoldsMarkers(text) && !HoldsMarkers(html))
        return;
    DecodeBytes(std::move(text), std::move(html));
}
