// The decode tab: threads read from the clipboard, files and drops (gathered across copies
// when the person asks), the files found listed with what each lacks, and saving and
// opening them. The reading and saving themselves are the application layer's session.
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

#include "Dialogs.h"
#include "FormParts.h"
#include "Progress.h"
#include "ReadingSession.h"
#include "TApplication.h"
#include "TempFolder.h"
#include "TError.h"
#include "uCodes.h"
#include "uMain.h"
#include "uSetting.h"
#include "Utility.h"

namespace {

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

} // namespace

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
    // Below the buttons, in the free part of the tab: which files miss which pages, and
    // under it what the last save did.
    mMissing = Place<QPlainTextEdit>(TabDecode, "mMissing", 456, 200, 129, 261);
    mMissing->setReadOnly(true);
    mMissing->setFrameShape(QFrame::NoFrame);
    QPalette palette = mMissing->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    mMissing->setPalette(palette);
    mMissing->setFocusPolicy(Qt::NoFocus);
    mMissing->viewport()->installEventFilter(this); // the whole name of a file in its tip
    lSaved = PlaceLabel(TabDecode, "lSaved", QString(), 456, 465, 129, 64);
    lSaved->setWordWrap(true);
    lSaved->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lSaved->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the clipboard button, in the free part of the tab, in the same look.
    bDecodeFiles = PlaceButton(TabDecode, "bDecodeFiles", QStringLiteral("从文件解码 (&L)..."), 152,
                               16, 137, 25);
    // Under it, beside the label of the files found, in the same look.
    bDecodeUrl = PlaceButton(TabDecode, "bDecodeUrl", QStringLiteral("从网址解码 (&U)..."), 152, 48,
                             137, 25);
    cbGather = Place<QCheckBox>(TabDecode, "cbGather", 304, 20, 150, 17);
    cbGather->setText(QStringLiteral("累积多次解码 (&G)"));
    cbGather->setToolTip(QStringLiteral("跨多个网页的帖子：每次解码的内容都加到已收集的内容上，"
                                        "复制含有附件页的文本时也自动加入"));
    bStartOver =
        PlaceButton(TabDecode, "bStartOver", QStringLiteral("重新开始 (&N)"), 464, 16, 105, 25);
    bStartOver->setEnabled(false);
}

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
    FNothingFound = QStringLiteral("所选的文件中没有附件页。");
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

void TForm1::ClipboardChange() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Nothing is read while the window is not gathering, nor the window's own copies.
    if (!cbGather->isChecked() || FCopying || clipboard->ownsClipboard())
        return;
    if (FBusy) {
        // Copied while a reading runs: gathered once it is done.
        WhenIdle([this] { ClipboardChange(); });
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
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(FSession->Name(i)), lbFiles);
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

void TForm1::SaveFile(std::size_t file, const QString& path) {
    try {
        RunLong(QStringLiteral("正在保存 %1 ...").arg(QFileInfo(path).fileName()),
                [&] { FSession->SaveAs(file, path.toStdString(), TSaveMode::Replace); });
    } catch (const TError&) {
        ShowReport(); // the failure beside the list, too
        throw;
    }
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

bool TForm1::SaveWithDialog(std::size_t file) {
    QString name = QString::fromStdString(FSession->Name(file));
    QString path = Dialogs().SaveFileName(this, AddTrailingBackslash(SaveFolder()) + name);
    if (path.isEmpty())
        return false;
    SaveFile(file, path);
    RememberSaveFolder(QFileInfo(path).absolutePath());
    lSaved->setText(QString::fromStdString(ChineseSavedTo(path.toStdString())));
    return true;
}

TExisting TForm1::MayReplace(std::size_t file, const QString& path, std::optional<bool>& forAll) {
    bool same = false;
    RunLong(QStringLiteral("正在比较 %1 ...").arg(QFileInfo(path).fileName()),
            [&] { same = FSession->SameAsFile(file, path.toStdString()); });
    if (same)
        return TExisting::Skip; // saved already
    if (forAll)
        return *forAll ? TExisting::Replace : TExisting::Skip;
    switch (Dialogs().AskReplace(this, TApplication::Title(),
                                 QStringLiteral("“%1”已存在，内容不同。要替换它吗？").arg(path))) {
    case TDialogs::TReplace::Replace:
        return TExisting::Replace;
    case TDialogs::TReplace::ReplaceAll:
        forAll = true;
        return TExisting::Replace;
    case TDialogs::TReplace::SkipAll:
        forAll = false;
        return TExisting::Skip;
    default:
        return TExisting::Skip;
    }
}

void TForm1::bSaveClick() {
    if (std::optional<std::size_t> file = SelectedFile())
        SaveWithDialog(*file);
}

void TForm1::bSaveAllClick() {
    QString folder = SaveFolder();
    if (!SelectFolder(this, TApplication::Title(), QString(), folder))
        return;
    RememberSaveFolder(folder);
    // A file that cannot be saved keeps none of the others from being saved; every failure
    // is listed once all have been tried.
    std::optional<bool> replaceAll; // the person's answer for every file after this one
    TSavePlan plan(*FSession, folder.toStdString());
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i)
        plan.Save(i, [&](std::size_t file, const std::string& path) {
            return MayReplace(file, QString::fromStdString(path), replaceAll);
        });
    ShowReport();
    lSaved->setText(QString::fromStdString(ChineseSaveTally(plan.Tally(), folder.toStdString())));
    std::string failures = ChineseSaveFailures(FSession->Report());
    if (!failures.empty())
        ShowError(QString::fromStdString(failures));
}

void TForm1::bOpenClick() {
    std::optional<std::size_t> file = SelectedFile();
    if (!file)
        return;
    QString name = QString::fromStdString(FSession->Name(*file));
    QString folder = QString::fromStdString(PrivateTempFolder());
    if (folder.isEmpty())
        throw TError("Cannot create a temporary folder to open the file in", "创建临时文件失败");
    QString path = AddTrailingBackslash(folder) + name;
    SaveFile(*file, path);
    // A file from a forum post is not run without the person's word.
    if (MayRunCode(path) &&
        !Dialogs().Confirm(this, TApplication::Title(),
                           QStringLiteral("“%1”是程序、脚本或启动器一类的文件，打开它会运行其中的"
                                          "代码。只有在您信任发帖人时才应打开。\n\n仍然要打开吗？")
                               .arg(name)))
        return;
    const std::uint64_t generation = FSession->Generation();
    // The opener may end while the window works on something else: asked once it is done.
    auto cannotOpen = [form = QPointer<TForm1>(this), file = *file, generation, name, path] {
        if (form)
            form->WhenIdle([=] { form->CannotOpen(file, generation, name, path); });
    };
    if (!ShellOpen(path, QString(), cannotOpen))
        cannotOpen();
}

void TForm1::CannotOpen(std::size_t file, std::uint64_t generation, const QString& name,
                        const QString& path) {
    // No desktop environment, or nothing registered for the type: the copy stays where it
    // is, and the person may keep it somewhere else, while the list still holds the file.
    QString text = QStringLiteral("没有能打开“%1”的程序。文件已写入：\n%2").arg(name, path);
    if (FSession->Generation() != generation) {
        Dialogs().Message(this, TApplication::Title(), text, QMessageBox::Information);
        return;
    }
    if (Dialogs().Confirm(this, TApplication::Title(),
                          text + QStringLiteral("\n\n要把它另存到别处吗？")))
        SaveWithDialog(file);
}
