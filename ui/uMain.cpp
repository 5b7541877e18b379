// The window itself: its controls built and wired, start-up and closing, errors and long
// work. Each tab's controls and handlers are in a unit of their own (EncodeTab.cpp,
// DecodeTab.cpp, HelpTab.cpp, SettingTab.cpp).
#include "uMain.h"

#include <utility>

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "codec/uCodes.h"
#include "desktop/Dialogs.h"
#include "desktop/Utility.h"
#include "FormParts.h"
#include "Progress.h"
#include "settings/uSetting.h"
#include "TApplication.h"

namespace {

// The client area as designed (at 96 pixels per inch, scaled as the screen is).
constexpr QSize kDesignSize(619, 587);

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // A fixed-size dialog frame with a close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kDesignSize);
    setFont(SongTi(12));
    move(207, 209);

    Pages = Place<QTabWidget>(this, "Pages", 8, 8, 601, 569);
    CreateEncodeTab();
    CreatePostButton();
    CreateDecodeTab();
    CreateHelpTab();
    CreateSettingTab();
    for (QWidget* page : {tabEncode, TabDecode, tabHelp, tabSetting})
        SizeSurface(page);
    Pages->setCurrentWidget(tabHelp);
    bPost->setVisible(false);
    SetTabOrder();
    SetKeys();
    ConnectHandlers();
    // Drops are the window's: no control takes a dropped file's address as text.
    setAcceptDrops(true);
    for (QWidget* control : std::initializer_list<QWidget*>{eFileName, mText, mMissing, Memo1})
        control->setAcceptDrops(false);
}

// Defaulted here because the header only declares TFileFormat and TReadingSession, and unique_ptr
// needs the whole type to delete it.
TForm1::~TForm1() = default;

void TForm1::SetTabOrder() {
    const std::vector<std::vector<QWidget*>> chains = {
        {bBrowse, eFileName, bEncode, mText, bFirst, bPrev, bNext, bLast, bCopy, bCopyAndNext,
         bPost},
        // The decode tab's own controls after those of its design.
        // Top to bottom, and left to right along each row.
        {bEnFromClipbrd, bDecodeFiles, cbGather, bStartOver, bDecodeUrl, lbFiles, bOpen, bSave,
         bSaveAll},
        {cbZipMode, eZipExcept, ePageSize, eRecoveryPages, bSaveSetting, bDiscardSetting}};
    for (const auto& chain : chains)
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::SetKeys() {
    // The buttons whose captions are fixed without a letter: their key is told in the tip.
    const std::pair<QPushButton*, QKeySequence> keys[] = {
        {bEnFromClipbrd, QKeySequence(Qt::ALT | Qt::Key_P)},
        {bOpen, QKeySequence(Qt::ALT | Qt::Key_O)},
        {bSave, QKeySequence(Qt::ALT | Qt::Key_W)},
        {bSaveAll, QKeySequence(Qt::ALT | Qt::Key_A)},
        {bCopy, QKeySequence(Qt::ALT | Qt::Key_Y)},
        {bCopyAndNext, QKeySequence(Qt::ALT | Qt::Key_X)},
        {bFirst, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {bPrev, QKeySequence(Qt::ALT | Qt::Key_PageUp)},
        {bNext, QKeySequence(Qt::ALT | Qt::Key_PageDown)},
        {bLast, QKeySequence(Qt::ALT | Qt::Key_End)},
    };
    for (const auto& [button, key] : keys) {
        // A shortcut of its own, as a caption set again (拷贝, 已拷贝) resets a button's own.
        auto* shortcut = new QShortcut(key, button);
        connect(shortcut, &QShortcut::activated, button, [button = button] {
            if (button->isEnabled())
                button->click();
        });
        const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    }
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->installEventFilter(this);
}

void TForm1::ConnectHandlers() {
    connect(bBrowse, &QPushButton::clicked, this, &TForm1::bBrowseClick);
    connect(bEncode, &QPushButton::clicked, this, &TForm1::bEncodeClick);
    connect(eFileName, &QLineEdit::returnPressed, this, &TForm1::bEncodeClick);
    connect(eFileName, &QLineEdit::textChanged, this, &TForm1::FileNameChange);
    connect(bFirst, &QPushButton::clicked, this, &TForm1::bFirstClick);
    connect(bPrev, &QPushButton::clicked, this, &TForm1::bPrevClick);
    connect(bNext, &QPushButton::clicked, this, &TForm1::bNextClick);
    connect(bLast, &QPushButton::clicked, this, &TForm1::bLastClick);
    connect(bCopy, &QPushButton::clicked, this, &TForm1::bCopyClick);
    connect(bCopyAndNext, &QPushButton::clicked, this, &TForm1::bCopyAndNextClick);
    connect(bPost, &QPushButton::clicked, this, &TForm1::bPostClick);
    // The post's button is the encode tab's, shown beside the tabs while it is.
    connect(Pages, &QTabWidget::currentChanged, this,
            [this] { bPost->setVisible(Pages->currentWidget() == tabEncode); });
    connect(bEnFromClipbrd, &QPushButton::clicked, this, &TForm1::bEnFromClipbrdClick);
    connect(bDecodeFiles, &QPushButton::clicked, this, &TForm1::bDecodeFilesClick);
    connect(bDecodeUrl, &QPushButton::clicked, this, &TForm1::bDecodeUrlClick);
    connect(cbGather, &QCheckBox::toggled, this, &TForm1::cbGatherClick);
    connect(bStartOver, &QPushButton::clicked, this, &TForm1::bStartOverClick);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TForm1::ClipboardChange);
    connect(bSave, &QPushButton::clicked, this, &TForm1::bSaveClick);
    connect(bSaveAll, &QPushButton::clicked, this, &TForm1::bSaveAllClick);
    connect(bOpen, &QPushButton::clicked, this, &TForm1::bOpenClick);
    // A double click or Enter on a found file saves it, as 保存 does.
    // (Enter: see eventFilter.)
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, &TForm1::bSaveClick);
    lbFiles->installEventFilter(this);
    connect(Pages, &QTabWidget::currentChanged, this, &TForm1::PagesChange);
    connect(bSaveSetting, &QPushButton::clicked, this, &TForm1::bSaveSettingClick);
    connect(bDiscardSetting, &QPushButton::clicked, this, &TForm1::bDiscardSettingClick);
    // An edit shows at once that the tab is not saved; Enter in a field saves as 保存 does.
    for (QLineEdit* field : {eZipExcept, ePageSize, eRecoveryPages}) {
        connect(field, &QLineEdit::textChanged, this, &TForm1::SettingsEdit);
        // A value is refused where it is typed: as its field is left, and as a field marked
        // wrong is typed again.
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { CheckSettingField(field); });
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            if (field->property("refused").toBool())
                CheckSettingField(field);
        });
        connect(field, &QLineEdit::returnPressed, this, &TForm1::bSaveSettingClick);
    }
    connect(cbZipMode, &QComboBox::currentIndexChanged, this, &TForm1::SettingsEdit);
    Label9->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == lbFiles && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            bSaveClick();
            return true;
        }
        if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    if (watched == Label9 && event->type() == QEvent::MouseButtonRelease) {
        Label9Click();
        return true;
    }
    if (watched == mMissing->viewport() && event->type() == QEvent::ToolTip)
        return PanelTip(event);
    return QWidget::eventFilter(watched, event);
}

void TForm1::FitOnScreen(const QRect& available) {
    // The frame as the window manager drew it; none is known before the window is shown.
    const QSize frame = frameGeometry().size() - size();
    const QSize client = kDesignSize.boundedTo(available.size() - frame);
    setFixedSize(client);
    Pages->setGeometry(8, 8, client.width() - 18, client.height() - 18);
    CenterInside(this, available);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitInsideFrame();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        FitInsideFrame();
}

void TForm1::FitInsideFrame() {
    if (FFramed || !isVisible() || frameGeometry().size() == size() || screen() == nullptr)
        return;
    FFramed = true;
    const QRect available = screen()->availableGeometry();
    if (!available.contains(frameGeometry()))
        FitOnScreen(available);
}

void TForm1::FormCreate() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FitOnScreen(screen->availableGeometry());
    else
        CenterOnScreen(this);
    quint16 major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    QString version = QStringLiteral("%1.%2").arg(major).arg(minor);
    TApplication::SetTitle(QStringLiteral("ZOLK 附件工具 ") + version);
    setWindowTitle(TApplication::Title());
    FEncoded = TEncodedFile();
    FSession = std::make_unique<TReadingSession>();
    FSetting = std::make_unique<TSetting>();
    FFolders = std::make_unique<TFolders>();
    FWalk = std::make_unique<TWalkSettings>();
    // What cannot be read keeps its defaults, and start-up goes on: the failure is told once,
    // when the window is made.
    std::optional<TError> failure = LoadEachSettings({FSetting.get(), FFolders.get(), FWalk.get()});
    lVersion->setText(version);
    {
        // Start-up's own choice of page is no switch by the person: no page handler runs.
        QSignalBlocker quiet(Pages);
        Pages->setCurrentWidget(tabHelp);
    }
    if (failure)
        throw *failure;
}

void TForm1::FormClose() {
    FEncoded = TEncodedFile();
    FSession.reset();
    FSetting.reset();
    FFolders.reset();
    FWalk.reset();
}

// A running handler still waits inside RunLong while FBusy is set, and closing would free the
// objects it goes on to use.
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

// Keeps FBusy set for exactly as long as the work runs, which holds off closeEvent and WhenIdle.
// FWorkSince is taken and emptied in one step, so an earlier wait counts for this run and not for
// the next. Calls may not nest: the inner one would clear FBusy while the outer still works.
void TForm1::RunLong(const QString& label, const std::function<void()>& work,
                     std::atomic<bool>* cancel, const std::atomic<int>* percent,
                     std::function<QString()> status) {
    FBusy = true;
    // The wait that came before (the clipboard handing its text over) counts.
    std::optional<std::chrono::steady_clock::time_point> since = std::exchange(FWorkSince, {});
    try {
        RunWithProgress(this, label, work, cancel, percent, since, std::move(status));
    } catch (...) {
        // Without this, work that failed or was cancelled would leave a window that refuses to
        // close and actions that wait for good.
        FBusy = false;
        throw;
    }
    FBusy = false;
}

void TForm1::WhenIdle(std::function<void()> action) {
    if (Idle()) {
        action();
        return;
    }
    QTimer::singleShot(200, this, [this, action = std::move(action)] { WhenIdle(action); });
}

void TForm1::CopyOwnText(const QString& text) {
    // What the window copies is not gathered as if copied from a thread.
    FCopying = true;
    // The flag is up just for this call, to mark a dataChanged signal that comes during it as the
    // window's own.
    QGuiApplication::clipboard()->setText(text);
    FCopying = false;
}

void TForm1::OpenFileArgument(const QString& path) {
    // Made absolute so that the field no longer depends on the working directory: "a.rar" given in
    // /tmp becomes "/tmp/a.rar". The file is only named here; encoding waits for the person.
    eFileName->setText(QFileInfo(path).absoluteFilePath());
    Pages->setCurrentWidget(tabEncode);
}
