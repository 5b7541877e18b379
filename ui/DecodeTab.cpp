// The decode tab: its controls, and threads read from the inputs its other units gather
// (the clipboard, files, drops, an address), gathered across copies when the person asks.
// The reading itself is the application layer's session; the list and the report panel,
// saving and opening are units of their own (DecodePanel, DecodeSave, DecodeOpen).
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/ReadingSession.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "FormParts.h"
#include "uMain.h"

void TForm1::CreateDecodeTab() {
    QWidget* tab = AddScrollingPage(Pages, TabDecode, "TabDecode", QStringLiteral("解码 (&D)"));
    bEnFromClipbrd =
        PlaceButton(tab, "bEnFromClipbrd", QStringLiteral("对剪贴板解码"), 8, 16, 137, 25);
    // One form in every state: before the first reading, as after.
    lFoundFiles =
        PlaceLabel(tab, "lFoundFiles", QString::fromStdString(ChineseFoundCount(0)), 8, 56, 90, 12);
    lFoundFiles->adjustSize();
    lbFiles = Place<QListWidget>(tab, "lbFiles", 8, 80, 433, 449);
    lbFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFiles->setSortingEnabled(false);
    bOpen = PlaceButton(tab, "bOpen", QStringLiteral("打开..."), 464, 80, 105, 25);
    bSave = PlaceButton(tab, "bSave", QStringLiteral("保存..."), 464, 120, 105, 25);
    bSaveAll = PlaceButton(tab, "bSaveAll", QStringLiteral("全部保存到..."), 464, 160, 105, 25);
    // Below the buttons, in the free part of the tab: which files miss which pages, and
    // under it what the last save did.
    mMissing = Place<QPlainTextEdit>(tab, "mMissing", 456, 200, 129, 261);
    mMissing->setReadOnly(true);
    mMissing->setFrameShape(QFrame::NoFrame);
    mMissing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // its lines wrap
    QPalette palette = mMissing->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    mMissing->setPalette(palette);
    mMissing->setFocusPolicy(Qt::NoFocus);
    mMissing->viewport()->installEventFilter(this); // the whole name of a file in its tip
    lSaved = PlaceLabel(tab, "lSaved", QString(), 456, 465, 129, 64);
    lSaved->setWordWrap(true);
    lSaved->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the clipboard button, in the free part of the tab, in the same look.
    bDecodeFiles =
        PlaceButton(tab, "bDecodeFiles", QStringLiteral("从文件解码 (&L)..."), 152, 16, 137, 25);
    // Under it, beside the label of the files found, in the same look.
    bDecodeUrl =
        PlaceButton(tab, "bDecodeUrl", QStringLiteral("从网址解码 (&U)..."), 152, 48, 137, 25);
    cbGather = Place<QCheckBox>(tab, "cbGather", 304, 20, 150, 17);
    cbGather->setText(QStringLiteral("累积多次解码 (&G)"));
    cbGather->setToolTip(QStringLiteral("跨多个网页的帖子：每次解码的内容都加到已收集的内容上，"
                                        "复制含有附件页的文本时也自动加入"));
    bStartOver = PlaceButton(tab, "bStartOver", QStringLiteral("重新开始 (&N)"), 464, 16, 105, 25);
    bStartOver->setEnabled(false);
}

void TForm1::DecodeBytes(QByteArray text, QByteArray html) {
    // The files found share the clipboard's text, which is read in place: it lives as long
    // as they do.
    auto own = std::make_shared<QByteArray>(std::move(text));
    std::vector<TThreadInput> inputs{
        TThreadInput::Given(own->data(), static_cast<std::size_t>(own->size()), own)};
    if (!html.isEmpty())
        inputs.push_back(TThreadInput::Given(html.data(), static_cast<std::size_t>(html.size())));
    ReadThread(std::move(inputs));
}

void TForm1::DecodeText(char* text, std::size_t size, char* second, std::size_t secondSize) {
    std::vector<TThreadInput> inputs{TThreadInput::Given(text, size)};
    if (secondSize > 0)
        inputs.push_back(TThreadInput::Given(second, secondSize));
    ReadThread(std::move(inputs));
}

void TForm1::DecodeFiles(const QStringList& paths) {
    FNothingFound = QString::fromUtf8(kChineseNothingInFiles);
    // Each file tells its own form: one may be a saved page, the next UTF-16 text.
    std::vector<TThreadInput> inputs;
    for (const QString& path : paths)
        inputs.push_back(TThreadInput::File(path.toStdString()));
    ReadThread(std::move(inputs));
}

bool TForm1::ReadThread(std::vector<TThreadInput> inputs) {
    // The hint is this reading's alone: a cancelled or failed one leaves none behind.
    QString nothingFound = std::exchange(FNothingFound, QString());
    std::atomic<bool> cancel{false};
    TReadOptions options;
    options.Cancel = &cancel;
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            QStringLiteral("正在解码 ..."), [&] { FSession->Read(std::move(inputs), options); },
            &cancel);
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
    QStringList paths = Dialogs().OpenThreadFiles(this, FLastThreadFolder);
    if (paths.isEmpty())
        return;
    FLastThreadFolder = QFileInfo(paths.first()).absolutePath();
    DecodeFiles(paths);
}

void TForm1::cbGatherClick(bool gathering) {
    bStartOver->setEnabled(gathering);
    FSession->SetGathering(gathering);
}

void TForm1::bStartOverClick() {
    FSession->StartOver();
    RefreshFoundFiles();
}
