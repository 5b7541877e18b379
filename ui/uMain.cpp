#include "uMain.h"

#include <utility>

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "Dialogs.h"
#include "Encoding.h"
#include "FileIo.h"
#include "HelpText.h"
#include "Progress.h"
#include "ReadingReport.h"
#include "SaveNames.h"
#include "TApplication.h"
#include "TempFolder.h"
#include "TError.h"
#include "Utility.h"

namespace {

const char kAuthor[] = "zolk";

// 宋体 at the given character height, with the CJK fonts of Linux desktops behind it.
QFont SongTi(int pixels) {
    QFont font;
    font.setFamilies({"SimSun", "NSimSun", "WenQuanYi Zen Hei Mono", "WenQuanYi Zen Hei",
                      "Noto Sans CJK SC", "Noto Sans CJK", "Droid Sans Fallback"});
    font.setPixelSize(pixels);
    return font;
}

template <class T>
T* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int width, int height) {
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    return button;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                   int width, int height) {
    auto* label = Place<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    return label;
}

enum class TArrow { First, Previous, Next, Last };

// The symbol of a navigation button: a triangle pointing the way, with a bar for the
// first and the last page.
QIcon ArrowIcon(TArrow arrow) {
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
        triangle.translate(left ? 2 : -2, 0);
    }
    painter.drawPolygon(triangle);
    return QIcon(pixmap);
}

QPushButton* PlaceArrow(QWidget* parent, const char* name, TArrow arrow, const QString& tip,
                        int left) {
    auto* button = Place<QPushButton>(parent, name, left, 456, 33, 25);
    button->setIcon(ArrowIcon(arrow));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// Page texts have CR LF line breaks; the text box holds LF.
QString ToDisplay(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QString FromDisplay(QString text) {
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// Suspends the drawing of a control while it is filled, also when filling fails.
class TUpdateGuard {
public:
    explicit TUpdateGuard(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    ~TUpdateGuard() { FWidget->setUpdatesEnabled(true); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    QWidget* FWidget;
};

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // A fixed-size dialog frame with a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(619, 587);
    setFont(SongTi(12));
    move(207, 209);

    Pages = Place<QTabWidget>(this, "Pages", 8, 8, 601, 569);
    CreateEncodeTab();
    CreateDecodeTab();
    CreateHelpTab();
    CreateSettingTab();
    Pages->setCurrentWidget(tabHelp);
    SetTabOrder();
    ConnectHandlers();
    // Drops are the window's: no control takes a dropped file's address as text.
    setAcceptDrops(true);
    for (QWidget* control : std::initializer_list<QWidget*>{eFileName, mText, mMissing, Memo1})
        control->setAcceptDrops(false);
}

TForm1::~TForm1() = default;

void TForm1::CreateEncodeTab() {
    tabEncode = new QWidget;
    tabEncode->setObjectName(QStringLiteral("tabEncode"));
    Pages->addTab(tabEncode, QStringLiteral("编码 (&E)"));
    lFile = PlaceLabel(tabEncode, "lFile", QStringLiteral("文件 (&F):"), 8, 16, 54, 12);
    bBrowse = PlaceButton(tabEncode, "bBrowse", QStringLiteral("浏览 (&B) ..."), 392, 10, 89, 25);
    eFileName = Place<QLineEdit>(tabEncode, "eFileName", 72, 12, 313, 20);
    lFile->setBuddy(eFileName);
    bEncode = PlaceButton(tabEncode, "bEncode", QStringLiteral("编码 (&C)"), 488, 10, 89, 25);

    Panel1 = Place<QFrame>(tabEncode, "Panel1", 0, 40, 585, 489);
    Panel1->setFrameShape(QFrame::NoFrame);
    mText = Place<QPlainTextEdit>(Panel1, "mText", 8, 8, 569, 433);
    mText->setReadOnly(true);
    mText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mText->setFont(SongTi(11));
    bFirst = PlaceArrow(Panel1, "bFirst", TArrow::First, QStringLiteral("第一页"), 8);
    bPrev = PlaceArrow(Panel1, "bPrev", TArrow::Previous, QStringLiteral("上一页"), 48);
    lInfo = PlaceLabel(Panel1, "lInfo", QStringLiteral("共0页， 当前第0页"), 88, 462, 161, 13);
    lInfo->setAlignment(Qt::AlignCenter);
    bNext = PlaceArrow(Panel1, "bNext", TArrow::Next, QStringLiteral("下一页"), 256);
    bLast = PlaceArrow(Panel1, "bLast", TArrow::Last, QStringLiteral("最后一页"), 296);
    bCopy = PlaceButton(Panel1, "bCopy", QStringLiteral("拷贝"), 344, 456, 75, 25);
    bCopyAndNext =
        PlaceButton(Panel1, "bCopyAndNext", QStringLiteral("拷贝并转下一页"), 432, 456, 145, 25);
}

void TForm1::CreateDecodeTab() {
    TabDecode = new QWidget;
    TabDecode->setObjectName(QStringLiteral("TabDecode"));
    Pages->addTab(TabDecode, QStringLiteral("解码 (&D)"));
    bEnFromClipbrd =
        PlaceButton(TabDecode, "bEnFromClipbrd", QStringLiteral("对剪贴板解码"), 8, 16, 137, 25);
    lFoundFiles =
        PlaceLabel(TabDecode, "lFoundFiles", QStringLiteral("发现 0 个文件："), 8, 56, 90, 12);
    lFoundFiles->adjustSize();
    lbFiles = Place<QListWidget>(TabDecode, "lbFiles", 8, 80, 433, 449);
    lbFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFiles->setSortingEnabled(false);
    bOpen = PlaceButton(TabDecode, "bOpen", QStringLiteral("打开..."), 464, 80, 105, 25);
    bSave = PlaceButton(TabDecode, "bSave", QStringLiteral("保存..."), 464, 120, 105, 25);
    bSaveAll =
        PlaceButton(TabDecode, "bSaveAll", QStringLiteral("全部保存到..."), 464, 160, 105, 25);
    // Below the buttons, in the free part of the tab: which files miss which pages.
    mMissing = Place<QPlainTextEdit>(TabDecode, "mMissing", 456, 200, 129, 329);
    mMissing->setReadOnly(true);
    mMissing->setFrameShape(QFrame::NoFrame);
    QPalette palette = mMissing->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    mMissing->setPalette(palette);
    mMissing->setFocusPolicy(Qt::NoFocus);
    // Beside the clipboard button, in the free part of the tab, in the same look.
    bDecodeFiles =
        PlaceButton(TabDecode, "bDecodeFiles", QStringLiteral("从文件解码..."), 152, 16, 137, 25);
    cbGather = Place<QCheckBox>(TabDecode, "cbGather", 304, 20, 150, 17);
    cbGather->setText(QStringLiteral("累积多次解码"));
    cbGather->setToolTip(QStringLiteral("跨多个网页的帖子：每次解码的内容都加到已收集的内容上，"
                                        "复制含有附件页的文本时也自动加入"));
    bStartOver = PlaceButton(TabDecode, "bStartOver", QStringLiteral("重新开始"), 464, 16, 105, 25);
    bStartOver->setEnabled(false);
}

void TForm1::CreateHelpTab() {
    tabHelp = new QWidget;
    tabHelp->setObjectName(QStringLiteral("tabHelp"));
    Pages->addTab(tabHelp, QStringLiteral("帮助 (&H)"));
    Label5 = PlaceLabel(tabHelp, "Label5", QStringLiteral("ZOLK 附件工具"), 0, 8, 593, 33);
    QFont title = SongTi(32);
    title.setBold(true);
    Label5->setFont(title);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setStyleSheet(QStringLiteral("color: navy"));
    Label4 = PlaceLabel(tabHelp, "Label4", QStringLiteral("文件版本："), 8, 56, 60, 12);
    lVersion = PlaceLabel(tabHelp, "lVersion", QStringLiteral("lVersion"), 80, 56, 48, 12);
    Label8 = PlaceLabel(tabHelp, "Label8", QStringLiteral("作者：") + kAuthor, 368, 56, 90, 12);
    Label7 = PlaceLabel(tabHelp, "Label7", QStringLiteral("支持的格式版本： 1"), 8, 80, 108, 12);
    Label9 =
        PlaceLabel(tabHelp, "Label9", QStringLiteral("网页：") + ZOLK_HOMEPAGE, 368, 80, 168, 12);
    QFont link = SongTi(12);
    link.setUnderline(true);
    Label9->setFont(link);
    Label9->setStyleSheet(QStringLiteral("color: blue"));
    Label9->setCursor(Qt::PointingHandCursor);
    Label9->adjustSize();
    Memo1 = Place<QPlainTextEdit>(tabHelp, "Memo1", 8, 112, 577, 417);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QString::fromUtf8(kHelpText).arg(ZOLK_HOMEPAGE).chopped(1));
}

void TForm1::CreateSettingTab() {
    tabSetting = new QWidget;
    tabSetting->setObjectName(QStringLiteral("tabSetting"));
    Pages->addTab(tabSetting, QStringLiteral("设置 (&S)"));
    bSaveSetting =
        PlaceButton(tabSetting, "bSaveSetting", QStringLiteral("保存 (&V)"), 8, 16, 97, 25);
    GroupBox1 = Place<QGroupBox>(tabSetting, "GroupBox1", 8, 56, 577, 105);
    GroupBox1->setTitle(QStringLiteral(" 压缩方式 "));
    cbZipMode = Place<QComboBox>(GroupBox1, "cbZipMode", 16, 24, 177, 20);
    cbZipMode->addItems(
        {QStringLiteral("不压缩"), QStringLiteral("自动"), QStringLiteral("强制压缩")});
    cbZipMode->setCurrentIndex(0);
    Label1 = PlaceLabel(GroupBox1, "Label1",
                        QStringLiteral("自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）："), 16,
                        56, 318, 12);
    eZipExcept = Place<QLineEdit>(GroupBox1, "eZipExcept", 16, 72, 545, 20);
    Label2 = PlaceLabel(tabSetting, "Label2", QStringLiteral("分页大小："), 8, 180, 60, 12);
    ePageSize = Place<QLineEdit>(tabSetting, "ePageSize", 80, 176, 121, 20);
    Label3 = PlaceLabel(tabSetting, "Label3",
                        QStringLiteral("ZOLK上设置7600比较合适，如果太大，帖子发不上。"), 232, 180,
                        276, 12);
    // Below the page size, in the free part of the tab, in the same look.
    lRecoveryPages =
        PlaceLabel(tabSetting, "lRecoveryPages", QStringLiteral("恢复页："), 8, 212, 60, 12);
    eRecoveryPages = Place<QLineEdit>(tabSetting, "eRecoveryPages", 80, 208, 121, 20);
    lRecoveryPages->setBuddy(eRecoveryPages);
    lRecoveryHint = PlaceLabel(tabSetting, "lRecoveryHint",
                               QStringLiteral("页数（如 2）或数据页的百分比（如 10%），0 为不写。"),
                               232, 212, 345, 12);
}

void TForm1::SetTabOrder() {
    const std::vector<std::vector<QWidget*>> chains = {
        {bBrowse, eFileName, bEncode, mText, bFirst, bPrev, bNext, bLast, bCopy, bCopyAndNext},
        {bEnFromClipbrd, bDecodeFiles, cbGather, bStartOver, lbFiles, bSave, bSaveAll, bOpen},
        {cbZipMode, eZipExcept, ePageSize, eRecoveryPages, bSaveSetting}};
    for (const auto& chain : chains)
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::ConnectHandlers() {
    connect(bBrowse, &QPushButton::clicked, this, &TForm1::bBrowseClick);
    connect(bEncode, &QPushButton::clicked, this, &TForm1::bEncodeClick);
    connect(eFileName, &QLineEdit::returnPressed, this, &TForm1::bEncodeClick);
    connect(bFirst, &QPushButton::clicked, this, &TForm1::bFirstClick);
    connect(bPrev, &QPushButton::clicked, this, &TForm1::bPrevClick);
    connect(bNext, &QPushButton::clicked, this, &TForm1::bNextClick);
    connect(bLast, &QPushButton::clicked, this, &TForm1::bLastClick);
    connect(bCopy, &QPushButton::clicked, this, &TForm1::bCopyClick);
    connect(bCopyAndNext, &QPushButton::clicked, this, &TForm1::bCopyAndNextClick);
    connect(bEnFromClipbrd, &QPushButton::clicked, this, &TForm1::bEnFromClipbrdClick);
    connect(bDecodeFiles, &QPushButton::clicked, this, &TForm1::bDecodeFilesClick);
    connect(cbGather, &QCheckBox::toggled, this, &TForm1::cbGatherClick);
    connect(bStartOver, &QPushButton::clicked, this, &TForm1::bStartOverClick);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TForm1::ClipboardChange);
    connect(bSave, &QPushButton::clicked, this, &TForm1::bSaveClick);
    connect(bSaveAll, &QPushButton::clicked, this, &TForm1::bSaveAllClick);
    connect(bOpen, &QPushButton::clicked, this, &TForm1::bOpenClick);
    connect(Pages, &QTabWidget::currentChanged, this, &TForm1::PagesChange);
    connect(bSaveSetting, &QPushButton::clicked, this, &TForm1::bSaveSettingClick);
    Label9->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label9 && event->type() == QEvent::MouseButtonRelease) {
        Label9Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormCreate() {
    CenterOnScreen(this);
    quint16 major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    QString version = QStringLiteral("%1.%2").arg(major).arg(minor);
    TApplication::SetTitle(QStringLiteral("ZOLK 附件工具 ") + version);
    setWindowTitle(TApplication::Title());
    FEncoded = std::make_unique<TFileFormat>();
    FReading = std::make_unique<TReading>();
    FSetting = std::make_unique<TSetting>();
    FFolders = std::make_unique<TFolders>();
    FSetting->Load();
    FFolders->Load();
    lVersion->setText(version);
    // Start-up's own choice of page is no switch by the person: no page handler runs.
    QSignalBlocker quiet(Pages);
    Pages->setCurrentWidget(tabHelp);
}

void TForm1::FormClose() {
    FEncoded.reset();
    FReading.reset();
    FSetting.reset();
    FFolders.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FBusy) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::ShowError(const QString& message) {
    Dialogs().Message(this, TApplication::Title(), message, QMessageBox::Critical);
}

void TForm1::RunLong(const QString& label, const std::function<void()>& work,
                     std::atomic<bool>* cancel, const std::atomic<int>* percent) {
    FBusy = true;
    try {
        RunWithProgress(this, label, work, cancel, percent);
    } catch (...) {
        FBusy = false;
        throw;
    }
    FBusy = false;
}

// ---- Encode tab ---------------------------------------------------------------------

void TForm1::bBrowseClick() {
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
        CheckSourceFile(path);
    } catch (const TError& error) {
        ShowError(QString::fromStdString(error.what()));
        return;
    }
    std::optional<TRecoveryPages> recovery = ReadRecoveryPages(FSetting->FRecoveryPages);
    if (!recovery) {
        ShowError(QStringLiteral("恢复页设置错误"));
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
            [&] {
                encoded = EncodeAsSettings(path, *FSetting, {{}, {}, recovery}, nullptr, watch);
            },
            &cancel, &percent);
    } catch (const TCancelled&) {
        return;
    }
    FEncoded = std::move(encoded.Record);
    FRecoveryBlocks = std::move(encoded.RecoveryBlocks);
    FCopied.assign(static_cast<std::size_t>(PageCount()), false);
    ShowPage(1);
}

std::int32_t TForm1::PageCount() const {
    return FEncoded->BlockCount() + static_cast<std::int32_t>(FRecoveryBlocks.size());
}

const std::string& TForm1::BlockOfPage(std::int32_t page) const {
    std::int32_t data = FEncoded->BlockCount();
    return page <= data ? FEncoded->GetBlock(page - 1) : FRecoveryBlocks.at(page - 1 - data);
}

void TForm1::ShowPage(std::int32_t page) {
    lInfo->setText(QStringLiteral("共%1页，当前%2页").arg(PageCount()).arg(page));
    QString text = ToDisplay(PageText(BlockOfPage(page)));
    {
        TUpdateGuard quiet(mText);
        mText->setPlainText(text);
    }
    FCurrentPage = page;
    ShowCopied();
}

void TForm1::ShowCopied() {
    bool copied = FCurrentPage > 0 && FCopied[static_cast<std::size_t>(FCurrentPage - 1)];
    bCopy->setText(copied ? QStringLiteral("已拷贝") : QStringLiteral("拷贝"));
    bCopyAndNext->setText(FCurrentPage > 0 && FCurrentPage == PageCount()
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
    if (PageCount() > 0)
        ShowPage(1);
}

void TForm1::bPrevClick() {
    if (FCurrentPage > 1)
        ShowPage(FCurrentPage - 1);
}

void TForm1::bNextClick() {
    if (FCurrentPage < PageCount())
        ShowPage(FCurrentPage + 1);
}

void TForm1::bLastClick() {
    if (PageCount() > 0)
        ShowPage(PageCount());
}

void TForm1::CopyOwnText(const QString& text) {
    // What the window copies is not gathered as if copied from a thread.
    FCopying = true;
    QGuiApplication::clipboard()->setText(text);
    FCopying = false;
}

void TForm1::bCopyClick() {
    CopyOwnText(FromDisplay(mText->toPlainText()));
    if (FCurrentPage > 0) {
        FCopied[static_cast<std::size_t>(FCurrentPage - 1)] = true;
        ShowCopied();
    }
}

void TForm1::bCopyAndNextClick() {
    bCopyClick();
    bNextClick();
}

// ---- Decode tab ---------------------------------------------------------------------

namespace {

// Pieces in which files are read: small enough to stay in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t(1) << 20;

// Asked for as bytes where the system hands them over as they are (the UTF-8 string of X11,
// the UTF-8 text of Wayland, a drop's text): a text of pages held as 16-bit characters as
// well would take three times the room of the bytes.
QByteArray MimeText(const QMimeData& data) {
    for (const char* format : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
        QByteArray bytes = data.data(QString::fromLatin1(format));
        if (!bytes.isEmpty())
            return bytes;
    }
    return data.text().toUtf8();
}

// The HTML as the program that copied it wrote it: UTF-8 or UTF-16, which the reading tells.
QByteArray MimeHtml(const QMimeData& data) {
    return data.hasHtml() ? data.data(QStringLiteral("text/html")) : QByteArray();
}

// What the clipboard holds when no page was found in it, and what to copy instead.
QString ClipboardHint(const QMimeData* data) {
    QString what;
    if (data == nullptr || data->formats().isEmpty())
        what = QStringLiteral("剪贴板是空的。");
    else if (!data->hasText() && !data->hasHtml())
        what = data->hasImage() ? QStringLiteral("剪贴板里是图片，不是文字。")
                                : QStringLiteral("剪贴板里没有文字。");
    else
        what = QStringLiteral("剪贴板里的文字中没有附件页。");
    return what + QStringLiteral("\n\n请在浏览器里打开帖子，按 Ctrl+A 全选、Ctrl+C 复制整页，"
                                 "再按“对剪贴板解码”。附件页以“========= ZOLK 附件”开头。");
}

bool HoldsMarkers(const QByteArray& text) {
    return FindAnyMarker(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                         0) != std::string_view::npos;
}

// The local files among the addresses a drop holds.
QStringList LocalFiles(const QMimeData& data) {
    QStringList files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

std::size_t SizesOf(const QStringList& paths) {
    std::size_t total = 0;
    for (const QString& path : paths)
        total += static_cast<std::size_t>(std::max<qint64>(0, QFileInfo(path).size()));
    return total;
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
    FNothingFound = ClipboardHint(QGuiApplication::clipboard()->mimeData());
    // A browser's copy offers the page's HTML beside its text; blocks that the text lost
    // (to the layout, say) may stand in the HTML, so both are read.
    DecodeBytes(ClipboardBytes(), ClipboardHtml());
}

void TForm1::DecodeBytes(QByteArray text, QByteArray html) {
    DecodeText(text.data(), static_cast<std::size_t>(text.size()), html.data(),
               static_cast<std::size_t>(html.size()));
}

void TForm1::DecodeText(char* text, std::size_t size, char* second, std::size_t secondSize) {
    if (cbGather->isChecked()) {
        Gather([&] {
            std::vector<std::string> texts{std::string(text, size)};
            if (secondSize > 0)
                texts.emplace_back(second, secondSize);
            return texts;
        });
        return;
    }
    ReadThread([&](TThreadReader& reader) {
        reader.AddReleasing(text, size);
        if (secondSize > 0) {
            reader.NextText();
            reader.AddReleasing(second, secondSize);
        }
    });
}

void TForm1::DecodeFiles(const QStringList& paths) {
    FNothingFound = QStringLiteral("所选的文件中没有附件页。");
    if (cbGather->isChecked()) {
        Gather([&] {
            std::vector<std::string> texts;
            for (const QString& path : paths)
                texts.push_back(ReadWholeFile(path.toStdString()));
            return texts;
        });
        return;
    }
    std::size_t total = SizesOf(paths);
    ReadThread([&](TThreadReader& reader) {
        reader.Reserve(total);
        // Each file tells its own form: one may be a saved page, the next UTF-16 text.
        for (const QString& path : paths) {
            reader.NextText();
            ReadFilePieces(path.toStdString(), kReadPiece,
                           [&](std::string_view piece) { reader.Add(piece); });
        }
    });
}

void TForm1::Gather(const std::function<std::vector<std::string>()>& load) {
    std::vector<std::string> added;
    bool read = ReadThread([&](TThreadReader& reader) {
        added = load();
        // A text gathered before (the same copy decoded twice) is not kept twice.
        std::erase_if(added, [&](const std::string& text) {
            return std::find(FGathered.begin(), FGathered.end(), text) != FGathered.end();
        });
        std::size_t total = 0;
        for (const auto* texts : {&FGathered, &added})
            for (const std::string& text : *texts)
                total += text.size();
        reader.Reserve(total);
        for (const auto* texts : {&FGathered, &added})
            for (const std::string& text : *texts) {
                reader.NextText();
                reader.Add(text);
            }
    });
    if (read)
        for (std::string& text : added)
            FGathered.push_back(std::move(text));
}

bool TForm1::ReadThread(const std::function<void(TThreadReader&)>& feed) {
    // The hint is this reading's alone: a cancelled or failed one leaves none behind.
    QString nothingFound = std::exchange(FNothingFound, QString());
    auto reading = std::make_unique<TReading>();
    std::atomic<bool> cancel{false};
    bool finishing = false;
    try {
        RunLong(
            QStringLiteral("正在解码 ..."),
            [&] {
                TThreadReader reader;
                reader.SetCancel(&cancel);
                feed(reader);
                finishing = true;
                reader.Finish(*reading);
            },
            &cancel);
    } catch (const TCancelled&) {
        return false;
    } catch (...) {
        // A run cut short while collecting leaves the records it met; the complete ones are
        // listed. One cut short before (a file that cannot be read) leaves the list as it was.
        if (finishing) {
            reading->Digest.reset();
            TFoundFiles incomplete = PruneIncomplete(reading->Found);
            lbFiles->clear(); // the items refer to the records about to be freed
            FReading = std::move(reading);
            RefreshFoundFiles(incomplete);
        }
        throw;
    }
    lbFiles->clear();
    FReading = std::move(reading);
    FNothingFound = nothingFound;
    RefreshFoundFiles(FReading->Incomplete);
    return true;
}

void TForm1::bDecodeFilesClick() {
    QStringList paths = Dialogs().OpenThreadFiles(this, FLastThreadFolder);
    if (paths.isEmpty())
        return;
    FLastThreadFolder = QFileInfo(paths.first()).absolutePath();
    DecodeFiles(paths);
}

void TForm1::cbGatherClick(bool gathering) {
    bStartOver->setEnabled(gathering);
    if (!gathering)
        FGathered = std::vector<std::string>(); // its memory goes back too
}

void TForm1::bStartOverClick() {
    FGathered = std::vector<std::string>();
    lbFiles->clear();
    *FReading = TReading();
    RefreshFoundFiles(FReading->Incomplete);
}

void TForm1::ClipboardChange() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing is read while the window is not gathering, nor the window's own copies.
    if (!cbGather->isChecked() || FCopying || clipboard->ownsClipboard())
        return;
    if (FBusy) {
        // Copied while a reading runs: gathered once it is done.
        QTimer::singleShot(200, this, &TForm1::ClipboardChange);
        return;
    }
    QByteArray text = ClipboardBytes();
    QByteArray html = ClipboardHtml();
    if (!HoldsMarkers(text) && !HoldsMarkers(html))
        return;
    DecodeBytes(std::move(text), std::move(html));
}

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
    // Read once the drop is over, so that the program it came from is not kept waiting.
    if (!files.isEmpty()) {
        QTimer::singleShot(0, this, [this, files] { DecodeFiles(files); });
        return;
    }
    QTimer::singleShot(0, this, [this, text = MimeText(*data), html = MimeHtml(*data)] {
        FNothingFound = QStringLiteral("拖入的内容中没有附件页。");
        DecodeBytes(text, html);
    });
}

void TForm1::RefreshFoundFiles(const TFoundFiles& incomplete) {
    lFoundFiles->setText(QStringLiteral("发现 %1 个文件").arg(FReading->Found.size()));
    lFoundFiles->adjustSize();
    lbFiles->clear();
    for (const auto& record : FReading->Found) {
        auto* item = new QListWidgetItem(QString::fromStdString(DisplayName(*record)), lbFiles);
        // Rows as high as designed, not as high as the style's default.
        item->setSizeHint(QSize(lbFiles->fontMetrics().horizontalAdvance(item->text()) + 4, 12));
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(record.get())));
    }
    if (!FReading->Found.empty()) {
        lbFiles->clearSelection();
        lbFiles->setCurrentRow(0);
    }
    bool nothing = FReading->Found.empty() && incomplete.empty();
    mMissing->setPlainText(
        nothing ? std::exchange(FNothingFound, QString())
                : QString::fromStdString(ChineseReport(ReportReading(*FReading, incomplete))));
    FNothingFound.clear();
}

QListWidgetItem* TForm1::SelectedItem() const {
    QList<QListWidgetItem*> selected = lbFiles->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

TFileFormat& TForm1::RecordOf(const QListWidgetItem* item) {
    return *static_cast<TFileFormat*>(item->data(Qt::UserRole).value<void*>());
}

void TForm1::SaveRecord(const TFileFormat& record, const QString& path) {
    RunLong(QStringLiteral("正在保存 %1 ...").arg(QFileInfo(path).fileName()),
            [&] { FReading->Save(record, path.toStdString(), TSaveMode::Replace); });
}

QString TForm1::SaveFolder() const {
    QString folder = QString::fromStdString(FFolders->FSaveFolder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

void TForm1::RememberSaveFolder(const QString& folder) {
    FFolders->FSaveFolder = folder.toStdString();
    FFolders->Save();
}

bool TForm1::SaveWithDialog(const TFileFormat& record, const QString& name) {
    QString path = Dialogs().SaveFileName(this, AddTrailingBackslash(SaveFolder()) + name);
    if (path.isEmpty())
        return false;
    SaveRecord(record, path);
    RememberSaveFolder(QFileInfo(path).absolutePath());
    return true;
}

bool TForm1::MayReplace(const TFileFormat& record, const QString& path,
                        std::optional<bool>& forAll) {
    QFileInfo existing(path);
    bool same = false;
    if (existing.isFile() && existing.size() <= kMaxFileSize)
        RunLong(QStringLiteral("正在比较 %1 ...").arg(existing.fileName()),
                [&] { same = RecordContent(record) == ReadWholeFile(path.toStdString()); });
    if (same)
        return false; // saved already
    if (forAll)
        return *forAll;
    switch (Dialogs().AskReplace(this, TApplication::Title(),
                                 QStringLiteral("“%1”已存在，内容不同。要替换它吗？").arg(path))) {
    case TDialogs::TReplace::Replace:
        return true;
    case TDialogs::TReplace::ReplaceAll:
        forAll = true;
        return true;
    case TDialogs::TReplace::SkipAll:
        forAll = false;
        return false;
    default:
        return false;
    }
}

void TForm1::bSaveClick() {
    QListWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    SaveWithDialog(RecordOf(item), item->text());
}

void TForm1::bSaveAllClick() {
    QString folder = SaveFolder();
    if (!SelectFolder(this, TApplication::Title(), QString(), folder))
        return;
    RememberSaveFolder(folder);
    std::optional<bool> replaceAll; // the person's answer for every file after this one
    // A file that cannot be saved keeps none of the others from being saved; every failure
    // is listed once all have been tried.
    QStringList failures;
    TSaveNames names;
    for (int i = 0; i < lbFiles->count(); ++i) {
        QString name = lbFiles->item(i)->text();
        QString path = AddTrailingBackslash(folder) + name;
        try {
            names.Claim(name.toStdString(), path.toStdString());
            const TFileFormat& record = RecordOf(lbFiles->item(i));
            if (QFileInfo::exists(path) && !MayReplace(record, path, replaceAll))
                continue;
            SaveRecord(record, path);
        } catch (const TError& error) {
            failures << name + QStringLiteral("：") + QString::fromStdString(error.what());
        } catch (const std::bad_alloc&) {
            failures << name + QStringLiteral("：Out of memory");
        }
    }
    if (!failures.isEmpty())
        ShowError(QStringLiteral("以下文件未能保存：\n") + failures.join(QStringLiteral("\n")));
}

void TForm1::bOpenClick() {
    QListWidgetItem* item = SelectedItem();
    if (item == nullptr)
        return;
    QString folder = QString::fromStdString(PrivateTempFolder());
    if (folder.isEmpty())
        throw TError("创建临时文件失败");
    QString path = AddTrailingBackslash(folder) + item->text();
    SaveRecord(RecordOf(item), path);
    // A file from a forum post is not run without the person's word.
    if (MayRunCode(path) &&
        !Dialogs().Confirm(this, TApplication::Title(),
                           QStringLiteral("“%1”是程序、脚本或启动器一类的文件，打开它会运行其中的"
                                          "代码。只有在您信任发帖人时才应打开。\n\n仍然要打开吗？")
                               .arg(item->text())))
        return;
    if (ShellOpen(path))
        return;
    // No desktop environment, or nothing registered for the type: the copy stays where it
    // is, and the person may keep it somewhere else.
    if (Dialogs().Confirm(this, TApplication::Title(),
                          QStringLiteral("没有能打开“%1”的程序。文件已写入：\n%2\n\n"
                                         "要把它另存到别处吗？")
                              .arg(item->text(), path)))
        SaveWithDialog(RecordOf(item), item->text());
}

// ---- Settings and help tabs ---------------------------------------------------------

void TForm1::PagesChange(int index) {
    if (Pages->widget(index) != tabSetting)
        return;
    cbZipMode->setCurrentIndex(
        FSetting->FZipMode >= 0 && FSetting->FZipMode <= 2 ? FSetting->FZipMode : -1);
    eZipExcept->setText(QString::fromStdString(FSetting->FNoZipExts));
    ePageSize->setText(QString::number(FSetting->FPageSize));
    eRecoveryPages->setText(QString::fromStdString(FSetting->FRecoveryPages));
}

void TForm1::bSaveSettingClick() {
    std::int32_t pageSize = PageSizeFromText(ePageSize->text().toStdString());
    if (pageSize == -1) {
        ShowError(QStringLiteral("分页大小设置错误"));
        return;
    }
    std::string recovery = eRecoveryPages->text().toStdString();
    if (!ReadRecoveryPages(recovery)) {
        ShowError(QStringLiteral("恢复页设置错误"));
        return;
    }
    FSetting->FRecoveryPages = recovery;
    FSetting->FPageSize = pageSize;
    FSetting->FZipMode = cbZipMode->currentIndex();
    FSetting->FNoZipExts = eZipExcept->text().toStdString();
    FSetting->Save();
}

void TForm1::Label9Click() {
    if (ShellOpen(QStringLiteral(ZOLK_HOMEPAGE)))
        return;
    CopyOwnText(QStringLiteral(ZOLK_HOMEPAGE));
    Dialogs().Message(this, TApplication::Title(),
                      QStringLiteral("没有能打开网页的浏览器。网址已复制到剪贴板：\n%1")
                          .arg(QStringLiteral(ZOLK_HOMEPAGE)),
                      QMessageBox::Information);
}

void TForm1::OpenFileArgument(const QString& path) {
    eFileName->setText(QFileInfo(path).absoluteFilePath());
    Pages->setCurrentWidget(tabEncode);
}
