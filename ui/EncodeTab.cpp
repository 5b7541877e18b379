// The encode tab: a file becomes its pages, shown one at a time and copied for posting.
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/Encoding.h"
#include "app/TypedSettings.h"
#include "codec/uCodes.h"
#include "desktop/Dialogs.h"
#include "FormParts.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "uMain.h"

namespace {

enum class TArrow { First, Previous, Next, Last };

// The symbol of a navigation button: a triangle pointing the way, with a bar for the
// first and the last page.
QIcon ArrowIcon(TArrow arrow) {
    // Drawn on a transparent 16 by 16 square, without outline. The triangle spans x 4 to 12 and y
    // 3 to 13, its tip at the left for First and Previous, at the right for Next and Last.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    bool left = arrow == TArrow::First || arrow == TArrow::Previous;
    QPolygonF triangle =
        left ? QPolygonF{{12, 3}, {12, 13}, {4, 8}} : QPolygonF{{4, 3}, {4, 13}, {12, 8}};
    if (arrow == TArrow::First || arrow == TArrow::Last) {
        painter.drawRect(left ? QRectF(2, 3, 2, 10) : QRectF(12, 3, 2, 10));
        // Makes room for the bar: for First the triangle moves to x 6 to 14, clear of the bar at 2
        // to 4; for Last it moves to 2 to 10, with the bar at 12 to 14.
        triangle.translate(left ? 2 : -2, 0);
    }
    painter.drawPolygon(triangle);
    return QIcon(pixmap);
}

// The button shows a picture and no text, so the tip also serves as its accessible name for screen
// readers.
QPushButton* PlaceArrow(QWidget* parent, const char* name, TArrow arrow, const QString& tip,
                        int left) {
    auto* button = Place<QPushButton>(parent, name, left, 456, 33, 25);
    button->setIcon(ArrowIcon(arrow));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// Suspends the drawing of a control while it is filled, also when filling fails.
class TUpdateGuard {
public:
    explicit TUpdateGuard(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    // Turns drawing on whatever its state was before, so guards on one control must not be nested:
    // the inner one would end the suspension early.
    ~TUpdateGuard() { FWidget->setUpdatesEnabled(true); }
    // A copy would turn drawing back on when it went, while the original still counts on it being
    // off.
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    QWidget* FWidget;
};

} // namespace

void TForm1::CreateEncodeTab() {
    QWidget* tab = AddScrollingPage(Pages, tabEncode, "tabEncode", QStringLiteral("编码 (&E)"));
    lFile = PlaceLabel(tab, "lFile", QStringLiteral("文件 (&F):"), 8, 16, 54, 12);
    bBrowse = PlaceButton(tab, "bBrowse", QStringLiteral("浏览 (&B) ..."), 392, 10, 89, 25);
    eFileName = Place<QLineEdit>(tab, "eFileName", 72, 12, 313, 20);
    lFile->setBuddy(eFileName);
    bEncode = PlaceButton(tab, "bEncode", QStringLiteral("编码 (&C)"), 488, 10, 89, 25);

    Panel1 = Place<QFrame>(tab, "Panel1", 0, 40, 585, 489);
    Panel1->setFrameShape(QFrame::NoFrame);
    mText = Place<QPlainTextEdit>(Panel1, "mText", 8, 8, 569, 433);
    mText->setReadOnly(true);
    mText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setFont(SongTi(11));
    bFirst = PlaceArrow(Panel1, "bFirst", TArrow::First, QStringLiteral("第一页"), 8);
    bPrev = PlaceArrow(Panel1, "bPrev", TArrow::Previous, QStringLiteral("上一页"), 48);
    // One form in every state: before anything is encoded, as after.
    lInfo = PlaceLabel(Panel1, "lInfo", QString::fromStdString(ChinesePageCounter(0, 0)), 88, 462,
                       161, 13);
    lInfo->setAlignment(Qt::AlignCenter);
    bNext = PlaceArrow(Panel1, "bNext", TArrow::Next, QStringLiteral("下一页"), 256);
    bLast = PlaceArrow(Panel1, "bLast", TArrow::Last, QStringLiteral("最后一页"), 296);
    // Between the text and the buttons below it: whose pages these are.
    lPagesOf = PlaceLabel(Panel1, "lPagesOf", QString(), 8, 442, 569, 14);
    bCopy = PlaceButton(Panel1, "bCopy", QStringLiteral("拷贝"), 344, 456, 75, 25);
    bCopyAndNext =
        PlaceButton(Panel1, "bCopyAndNext", QStringLiteral("拷贝并转下一页"), 432, 456, 145, 25);
}

void TForm1::bBrowseClick() {
    // A dismissed dialog gives an empty name, and then both the box and FLastOpened keep what they
    // had.
    QString chosen = Dialogs().OpenFileName(this, FLastOpened);
    if (chosen.isEmpty())
        return;
    FLastOpened = chosen;
    eFileName->setText(chosen);
}

void TForm1::bEncodeClick() {
    QString fileName = eFileName->text();
    std::string path = fileName.toStdString();
    try {
        CheckFileToEncode(path);
        PageSizeInForce(*FSetting);
        RecoveryPagesInForce(*FSetting);
    } catch (const TError& error) {
        ShowPagesCaption(ChineseRefusedCaption(FEncoded, path, error.Chinese()));
        ShowError(QString::fromStdString(error.Chinese()));
        return;
    }
    // Encoded aside: the pages shown stay until the new ones are complete, and stay when
    // the encoding fails or is cancelled.
    TEncodedFile encoded;
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    TEncodeWatch watch{[&](int done) { percent = done; }, &cancel};
    try {
        RunLong(
            QStringLiteral("正在编码 %1 ...").arg(QFileInfo(fileName).fileName()),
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
    ShowPagesCaption(ChineseEncodeCaption(FEncoded, eFileName->text().toStdString()));
}

void TForm1::ShowPagesCaption(const std::string& caption) {
    FPagesCaption = caption;
    // A recovery page is marked as such before the caption, in the colour of a warning, as
    // the person is to post it too.
    // The mark stays whole; the caption is shortened to the room left.
    const std::string mark = ChineseRecoveryPageMark(FEncoded, FCurrentPage);
    const QString shownMark = QString::fromStdString(mark);
    const QFontMetrics metrics = lPagesOf->fontMetrics();
    lPagesOf->setToolTip(QString::fromStdString(mark + caption));
    lPagesOf->setText(shownMark +
                      metrics.elidedText(QString::fromStdString(caption), Qt::ElideMiddle,
                                         lPagesOf->width() - metrics.horizontalAdvance(shownMark)));
    lPagesOf->setStyleSheet(mark.empty() ? QString() : QStringLiteral("color: #9a5b00;"));
}

void TForm1::ShowPage(std::int32_t page) {
    lInfo->setText(QString::fromStdString(ChinesePageCounter(FEncoded.PageCount(), page)));
    QString text = ToDisplay(PageText(FEncoded.BlockOfPage(page)));
    {
        TUpdateGuard quiet(mText);
        mText->setPlainText(text);
    }
    FCurrentPage = page;
    ShowPagesCaption(FPagesCaption);
    ShowCopied();
}

void TForm1::ShowCopied() {
    bool copied = FCurrentPage > 0 && FCopied[static_cast<std::size_t>(FCurrentPage - 1)];
    bCopy->setText(copied ? QStringLiteral("已拷贝") : QStringLiteral("拷贝"));
    bCopyAndNext->setText(FCurrentPage > 0 && FCurrentPage == FEncoded.PageCount()
                              ? QStringLiteral("拷贝（最后一页）")
                              : QStringLiteral("拷贝并转下一页"));
    std::vector<std::int32_t> pages;
    for (std::size_t i = 0; i < FCopied.size(); ++i)
        if (FCopied[i])
            pages.push_back(static_cast<std::int32_t>(i + 1));
    lInfo->setToolTip(pages.empty() ? QStringLiteral("尚未拷贝任何一页")
                                    : QStringLiteral("已拷贝第 %1 页，共 %2 页")
                                          .arg(QString::fromStdString(PageRanges(pages)))
                                          .arg(pages.size()));
}

void TForm1::bFirstClick() {
    if (FEncoded.PageCount() > 0)
        ShowPage(1);
}

void TForm1::bPrevClick() {
    // Does nothing on page 1, nor on 0 when no page is shown.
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
    // The box holds LF line breaks, so the CR LF of the page text is put back before copying.
    CopyOwnText(FromDisplay(mText->toPlainText()));
    if (FCurrentPage > 0) {
        FCopied[static_cast<std::size_t>(FCurrentPage - 1)] = true;
        ShowCopied();
    }
}

void TForm1::bCopyAndNextClick() {
    // Copying comes first, because moving on replaces both the text in the box and FCurrentPage.
    // On the last page bNextClick does nothing, so the button only copies, as its caption then
    // says.
    bCopyClick();
    bNextClick();
}
