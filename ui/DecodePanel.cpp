// The decode tab's files found: their list, the first one selected, and beside it the
// panel of what the application layer reports of every file seen, each name on a line of
// its own with the whole name as the line's tip.
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolTip>

#include "app/ReadingSession.h"
#include "uMain.h"

void TForm1::ShowPanel(const TReadingReport& report) {
    // Each label on one line, elided in the middle to the panel's width; the whole label is
    // the tip of its line.
    const QFontMetrics metrics = mMissing->fontMetrics();
    const int width = mMissing->viewport()->width() -
                      2 * static_cast<int>(mMissing->document()->documentMargin()) - 2;
    QString text;
    FPanelNames.clear();
    for (const TPanelEntry& entry : ChinesePanelEntries(report)) {
        if (!entry.Label.empty()) {
            QString label = QString::fromStdString(entry.Label);
            FPanelNames.push_back(label);
            text += metrics.elidedText(label, Qt::ElideMiddle, width) + u'\n';
        }
        QString lines = QString::fromStdString(entry.Lines);
        FPanelNames.resize(FPanelNames.size() + static_cast<std::size_t>(lines.count(u'\n')));
        text += lines;
    }
    mMissing->setPlainText(text);
}

bool TForm1::PanelTip(QEvent* event) {
    auto* help = static_cast<QHelpEvent*>(event);
    int line = mMissing->cursorForPosition(help->pos()).blockNumber();
    QString name = line >= 0 && static_cast<std::size_t>(line) < FPanelNames.size()
                       ? FPanelNames[static_cast<std::size_t>(line)]
                       : QString();
    if (name.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), name, mMissing);
    return true;
}

void TForm1::RefreshFoundFiles() {
    lFoundFiles->setText(QStringLiteral("发现 %1 个文件").arg(FSession->FoundCount()));
    lFoundFiles->adjustSize();
    lbFiles->clear();
    const std::vector<std::string> labels = ChineseListLabels(FSession->Report());
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(labels.at(i)), lbFiles);
        // Rows as high as the font's lines, so that no descender is cut, whatever the scale;
        // not as high as the style's default.
        item->setSizeHint(QSize(lbFiles->fontMetrics().horizontalAdvance(item->text()) + 4,
                                lbFiles->fontMetrics().lineSpacing() + 1));
        // The item names its file by its place in the session's found files.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qulonglong>(i)));
    }
    if (FSession->FoundCount() > 0) {
        lbFiles->clearSelection();
        lbFiles->setCurrentRow(0);
    }
    const TReadingReport& report = FSession->Report();
    if (report.Found.empty() && report.Incomplete.empty()) {
        mMissing->setPlainText(FNothingFound);
        FPanelNames.clear();
    } else {
        ShowPanel(report);
    }
    FNothingFound.clear();
    lSaved->clear();
    lSaved->setToolTip(QString());
}

void TForm1::ShowReport() {
    // With no file seen, the panel keeps what it says (what the clipboard held, say).
    const TReadingReport& report = FSession->Report();
    if (report.Found.empty() && report.Incomplete.empty())
        return;
    ShowPanel(report);
}

std::optional<std::size_t> TForm1::SelectedFile() const {
    QList<QListWidgetItem*> selected = lbFiles->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return static_cast<std::size_t>(selected.first()->data(Qt::UserRole).toULongLong());
}
