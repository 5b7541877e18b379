// The decode tab's files found: their list, the first one selected, and beside it the
// panel of what the application layer reports of every file seen, each name on a line of
// its own with the whole name as the line's tip.
#include <algorithm>

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include "app/ReadingSession.h"
#include "uMain.h"

namespace {

// A line of the panel wrapped to width, each part after the first indented under the line's
// own text by a hanging indent of kHanging blanks at least; no wrap parts a figure from its
// unit or its word (KeepFiguresWhole). An empty line stays one line.
const QString kHanging = QStringLiteral("    ");

QStringList WrappedLine(const std::string& line, const QFont& font, int width) {
    const QString kept = QString::fromStdString(KeepFiguresWhole(line));
    qsizetype lead = 0;
    while (lead < kept.size() && kept[lead] == u' ')
        ++lead;
    const QString hanging = QString(std::max<qsizetype>(lead + 2, kHanging.size()), u' ');
    const int rest = std::max(width - QFontMetrics(font).horizontalAdvance(hanging), width / 2);
    QTextLayout layout(kept, font);
    layout.beginLayout();
    QStringList parts;
    for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
        part.setLineWidth(parts.isEmpty() ? width : rest);
        const QString text = kept.mid(part.textStart(), part.textLength());
        parts << (parts.isEmpty() ? text : hanging + text);
    }
    layout.endLayout();
    if (parts.isEmpty())
        parts << kept;
    return parts;
}

} // namespace

void TForm1::ShowPanel(const TReadingReport& report) {
    // Each label on one line, elided in the middle to the panel's width; the whole label is
    // the tip of its line. The lines under it wrap, indented, without parting a figure; as
    // narrow as a scroll bar beside them leaves them, where they need one.
    const QFontMetrics metrics = mMissing->fontMetrics();
    const int margin = static_cast<int>(mMissing->document()->documentMargin());
    const std::vector<TPanelEntry> entries = ChinesePanelEntries(report);
    QString text;
    bool fits = true;
    for (int bar : {0, mMissing->style()->pixelMetric(QStyle::PM_ScrollBarExtent)}) {
        const int width = mMissing->contentsRect().width() - bar - 2 * margin - 2;
        text.clear();
        FPanelNames.clear();
        for (const TPanelEntry& entry : entries) {
            if (!entry.Label.empty()) {
                QString label = QString::fromStdString(entry.Label);
                FPanelNames.push_back(label);
                text += metrics.elidedText(label, Qt::ElideMiddle, width) + u'\n';
            }
            std::string::size_type at = 0;
            for (std::string::size_type end;
                 (end = entry.Lines.find('\n', at)) != std::string::npos; at = end + 1)
                for (const QString& part :
                     WrappedLine(entry.Lines.substr(at, end - at), mMissing->font(), width)) {
                    FPanelNames.emplace_back();
                    text += part + u'\n';
                }
        }
        const int height =
            static_cast<int>(FPanelNames.size()) * metrics.lineSpacing() + 2 * margin;
        fits = height <= mMissing->contentsRect().height();
        if (fits)
            break;
    }
    // The bar as the lines were wrapped for it, whether or not the panel was laid out yet.
    mMissing->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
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
    lFoundFiles->setText(QString::fromStdString(ChineseFoundCount(FSession->FoundCount())));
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
        mMissing->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
