// Drops on the window: files and text dropped on the decode tab are read as a thread; a file
// dropped anywhere else goes into the encode tab's file field.
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/WindowTexts.h"
#include "DecodeClipboard.h"
#include "uMain.h"

namespace {

// The local files among the addresses a drop holds.
QStringList LocalFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

QWidget* TForm1::TabAt(const QPoint& point) const {
    QTabBar* bar = Pages->tabBar();
    int index = bar->tabAt(bar->mapFrom(this, point));
    return index >= 0 ? Pages->widget(index) : Pages->currentWidget();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!FBusy && (!LocalFiles(*data).isEmpty() || data->hasText() || data->hasHtml()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    QStringList files = LocalFiles(*data);
    QWidget* tab = TabAt(event->position().toPoint());
    event->acceptProposedAction();
    if (!files.isEmpty() && tab != TabDecode) {
        OpenFileArgument(files.first());
        return;
    }
    Pages->setCurrentWidget(TabDecode);
    // Read once the drop is over, so that the program it came from is not kept waiting, and
    // once a handler that holds the found files is done.
    if (!files.isEmpty()) {
        QTimer::singleShot(0, this,
                           [this, files] { WhenIdle([this, files] { DecodeFiles(files); }); });
        return;
    }
    QTimer::singleShot(0, this, [this, text = MimeText(*data), html = MimeHtml(*data)] {
        WhenIdle([this, text, html] {
            FNothingFound = QString::fromUtf8(kChineseNothingDropped);
            DecodeBytes(text, html);
        });
    });
}
