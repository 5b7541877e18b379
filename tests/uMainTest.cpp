// The main window on real widgets (offscreen platform), with a real clipboard and the
// dialogs answered by a script.
#include <algorithm>
#include <functional>
#include <random>
#include <sys/stat.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "BlockBuilder.h"
#include "FakeDialogs.h"
#include "Progress.h"
#include "RecoveryPages.h"
#include "TApplication.h"
#include "TestFiles.h"
#include "uCodes.h"
#include "uMain.h"
#include "uSetting.h"
#include "Utility.h"
#include "WebForms.h"

namespace {

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

// Keeps the CR LF line breaks of the page, unlike ToDisplay.
QString FromPage(const std::string& page) {
    return QString::fromStdString(page);
}

// A QPlainTextEdit gives its text back with LF line breaks, so a page has to be brought to that
// form before it is compared with what the window shows.
QString ToDisplay(const std::string& page) {
    return QString::fromStdString(page).replace("\r\n", "\n");
}

} // namespace

// Holds what the test classes share: a temporary folder, the scripted dialogs and the window.
// Start builds them in that order and Finish takes them down in reverse. The class has no test
// slots of its own, so it needs no Q_OBJECT. The members are declared so that the window is also
// destroyed first if Finish never ran.
class FormTestBase : public QObject {
protected:
    std::unique_ptr<TTempFolder> FFolder;
    std::unique_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TForm1> FForm;

    // Looks through all descendants of the window for a control with this object name and this
    // type. A miss ends the whole run through qFatal, so callers need no null check. The window
    // owns the control, so the pointer must not be kept across Stop or a new Start.
    template <class T>
    T* Find(const char* name) const {
        T* widget = FForm->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    // The click is sent straight to the button and handled before the call returns, so a test can
    // check the result on the next line. The button's tab need not be in front: Encode is used
    // while the help tab still shows.
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
    QString PageShown() const { return Find<QPlainTextEdit>("mText")->toPlainText(); }
    // The names the decode tab lists.
    QStringList Items() const {
        QStringList items;
        auto* list = Find<QListWidget>("lbFiles");
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    // A second call with the same name overwrites the file, which some tests use to encode new
    // content under the old path.
    std::string MakeFile(const std::string& name, const std::string& content) {
        WriteTestFile(FFolder->Path(name), content);
        return FFolder->Path(name);
    }
    // The pages that the encoder makes of the file with the default settings.
    std::vector<std::string> PagesOf(const std::string& path) {
        // Runs the encoder beside the window to get the pages to expect. The TSetting here is a
        // fresh one that is not loaded from the store, so the result matches the window only while
        // the stored settings are the defaults, and it holds no recovery pages.
        TFileFormat record;
        record.FFileName = path;
        record.SetCompressed(TSetting().ShouldCompress(path));
        record.EncodeFile(kDefaultPageSize);
        std::vector<std::string> pages;
        for (const std::string& block : record.FBlocks)
            pages.push_back(PageText(block));
        return pages;
    }
    // Works as a person does, through the file field and the button. Failures therefore show up as
    // entries in FDialogs->Messages and not as exceptions here.
    void Encode(const std::string& path) {
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        Click("bEncode");
    }
    // FormCreate is a call of its own after the constructor; it sets up the window from the stored
    // settings, so the config folder must be in place before it runs.
    void StartForm() {
        FForm = std::make_unique<TForm1>();
        FForm->FormCreate();
        FForm->show();
    }
    // A fresh config folder, scripted dialogs, and the window started.
    void Start() {
        // Only the first Start of a test makes the folder. After Stop, FFolder is still there, so
        // a second Start opens a new window on the same store, which is how tests check what
        // survives a restart.
        if (!FFolder) {
            FFolder = std::make_unique<TTempFolder>();
            // Has to be set before the window is created, so that settings are read from and
            // written to the test's folder and not the real one of whoever runs the tests.
            qputenv("XDG_CONFIG_HOME", FFolder->Path("config").c_str());
            // The person's download folder, where saving starts the first time.
            std::filesystem::create_directories(Downloads().toStdString());
            std::filesystem::create_directories(FFolder->Path("config"));
            // The user-dirs file is where XDG desktops name their personal folders. It makes
            // Downloads() the download folder, and tests expect the first save dialog to start
            // there.
            WriteTestFile(FFolder->Path("config/user-dirs.dirs"),
                          "XDG_DOWNLOAD_DIR=\"" + Downloads().toStdString() + "\"\n");
            FDialogs = std::make_unique<TFakeDialogs>();
            // Only a plain pointer is handed over; FDialogs keeps the ownership and must live as
            // long as the window may ask something.
            SetDialogs(FDialogs.get());
            // A known text to start from, so that a test can tell a clipboard that was left alone
            // from one that was emptied or filled.
            QGuiApplication::clipboard()->setText("clipboard before the test");
        }
        StartForm();
    }
    QString Downloads() const { return QString::fromStdString(FFolder->Path("下载")); }
    // Closes the window; FFolder and the dialogs stay for a later Start until Finish.
    void Stop() { FForm.reset(); }
    // The order matters: the window goes first because it may still use the dialogs and the
    // folder, then the dialogs are unhooked before they are deleted, so that no pointer to them
    // stays behind. The folder goes last.
    void Finish() {
        FForm.reset();
        SetDialogs(nullptr);
        FDialogs.reset();
        FFolder.reset();
    }
};

// QTest runs each private slot as a test, with init before and cleanup after it, also when the
// test failed. Each test so begins with a new window, an empty store and an unused script of
// dialogs.
class FormTest : public FormTestBase {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void startUpShowsTheHelpTabCentred() {
        // A window of its own beside FForm, looked at right after FormCreate and before it is ever
        // shown.
        TForm1 form;
        form.FormCreate();
        QCOMPARE(form.windowTitle(), QStringLiteral("ZOLK 附件工具 1.0"));
        QCOMPARE(TApplication::Title(), form.windowTitle());
        QCOMPARE(form.findChild<QLabel*>("lVersion")->text(), QStringLiteral("1.0"));
        QCOMPARE(form.findChild<QTabWidget*>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabHelp"));
        QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(form.pos(), CenteredPosition(screen, form.frameGeometry().size()));
        // Minimum and maximum are equal, so the window cannot be resized; that is why the fixed
        // places in controlsStandWhereDesigned hold.
        QCOMPARE(form.minimumSize(), QSize(619, 587));
        QCOMPARE(form.maximumSize(), QSize(619, 587));
        QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    }

    void controlsStandWhereDesigned() {
        // Geometry is relative to Parent, so a control moved into another container fails by its
        // parent's name even when its numbers are unchanged.
        struct TPlace {
            const char* Name;
            const char* Parent;
            QRect Geometry;
            const char* Text; // nullptr: not checked
        };
        const TPlace places[] = {
            {"Pages", "Form1", {8, 8, 601, 569}, nullptr},
            {"lFile", "tabEncode", {8, 16, 54, 12}, "文件 (&F):"},
            {"bBrowse", "tabEncode", {392, 10, 89, 25}, "浏览 (&B) ..."},
            {"eFileName", "tabEncode", {72, 12, 313, 20}, ""},
            {"bEncode", "tabEncode", {488, 10, 89, 25}, "编码 (&C)"},
            {"Panel1", "tabEncode", {0, 40, 585, 489}, nullptr},
            {"mText", "Panel1", {8, 8, 569, 433}, ""},
            {"bFirst", "Panel1", {8, 456, 33, 25}, ""},
            {"bPrev", "Panel1", {48, 456, 33, 25}, ""},
            {"lInfo", "Panel1", {88, 462, 161, 13}, "共0页， 当前第0页"},
            {"bNext", "Panel1", {256, 456, 33, 25}, ""},
            {"bLast", "Panel1", {296, 456, 33, 25}, ""},
            {"bCopy", "Panel1", {344, 456, 75, 25}, "拷贝"},
            {"bCopyAndNext", "Panel1", {432, 456, 145, 25}, "拷贝并转下一页"},
            {"bEnFromClipbrd", "TabDecode", {8, 16, 137, 25}, "对剪贴板解码"},
            {"lbFiles", "TabDecode", {8, 80, 433, 449}, nullptr},
            {"bOpen", "TabDecode", {464, 80, 105, 25}, "打开..."},
            {"bSave", "TabDecode", {464, 120, 105, 25}, "保存..."},
            {"bSaveAll", "TabDecode", {464, 160, 105, 25}, "全部保存到..."},
            {"bDecodeFiles", "TabDecode", {152, 16, 137, 25}, "从文件解码..."},
            {"cbGather", "TabDecode", {304, 20, 150, 17}, "累积多次解码"},
            {"bStartOver", "TabDecode", {464, 16, 105, 25}, "重新开始"},
            {"Label5", "tabHelp", {0, 8, 593, 33}, "ZOLK 附件工具"},
            {"Label4", "tabHelp", {8, 56, 60, 12}, "文件版本："},
            {"lVersion", "tabHelp", {80, 56, 48, 12}, "1.0"},
            {"Label8", "tabHelp", {368, 56, 90, 12}, "作者：zolk"},
            {"Label7", "tabHelp", {8, 80, 108, 12}, "支持的格式版本： 1"},
            {"Memo1", "tabHelp", {8, 112, 577, 417}, nullptr},
            {"bSaveSetting", "tabSetting", {8, 16, 97, 25}, "保存 (&V)"},
            {"GroupBox1", "tabSetting", {8, 56, 577, 105}, nullptr},
            {"cbZipMode", "GroupBox1", {16, 24, 177, 20}, nullptr},
            {"Label1",
             "GroupBox1",
             {16, 56, 318, 12},
             "自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）："},
            {"eZipExcept", "GroupBox1", {16, 72, 545, 20}, ""},
            {"Label2", "tabSetting", {8, 180, 60, 12}, "分页大小："},
            {"ePageSize", "tabSetting", {80, 176, 121, 20}, ""},
            {"Label3",
             "tabSetting",
             {232, 180, 276, 12},
             "ZOLK上设置7600比较合适，如果太大，帖子发不上。"},
            {"lRecoveryPages", "tabSetting", {8, 212, 60, 12}, "恢复页："},
            {"eRecoveryPages", "tabSetting", {80, 208, 121, 20}, ""},
        };
        for (const TPlace& place : places) {
            QWidget* control = Find<QWidget>(place.Name);
            QCOMPARE(control->parentWidget()->objectName(), QString::fromLatin1(place.Parent));
            QCOMPARE(control->geometry(), place.Geometry);
            if (place.Text == nullptr)
                continue;
            // Labels, buttons and line edits have a "text" property, while a QPlainTextEdit such
            // as mText has "plainText" instead. property() gives an invalid value for a name the
            // control lacks, and that picks the second one.
            QString text = control->property("text").isValid()
                               ? control->property("text").toString()
                               : control->property("plainText").toString();
            QCOMPARE(text, QString::fromUtf8(place.Text));
        }
        auto* pages = Find<QTabWidget>("Pages");
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            tabs << pages->tabText(i);
        QCOMPARE(tabs, QStringList({"编码 (&E)", "解码 (&D)", "帮助 (&H)", "设置 (&S)"}));
        for (const char* arrow : {"bFirst", "bPrev", "bNext", "bLast"})
            QVERIFY(!Find<QPushButton>(arrow)->icon().isNull());
        auto* zipMode = Find<QComboBox>("cbZipMode");
        QCOMPARE(zipMode->count(), 3);
        QCOMPARE(zipMode->itemText(2), QStringLiteral("强制压缩"));
        // Counts line breaks, so the last line without one is added: 32 breaks make 33 lines.
        QCOMPARE(Find<QPlainTextEdit>("Memo1")->toPlainText().count('\n') + 1, 33);
    }

    void encodingShowsPageOneAndCopiesPagesExactly() {
        // Random bytes do not shrink when compressed. At four characters for three bytes, 16000
        // bytes make about 21,334 characters, more than two pages of 7600 and less than three,
        // hence 3 pages. Many tests below rely on this size.
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        std::vector<std::string> pages = PagesOf(path);
        QCOMPARE(pages.size(), size_t(3));
        Encode(path);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        QCOMPARE(PageShown(), ToDisplay(pages[0]));
        Click("bCopy");
        // The clipboard must hold the page with its CR LF line breaks, although the view beside it
        // shows LF. The copy therefore has to come from the page itself and not from the text
        // field.
        QCOMPARE(ClipboardText(), QString::fromStdString(pages[0]));
        QVERIFY(ClipboardText().startsWith("========= ZOLK 附件，由 ZOLK附件工具(请到"));
        QVERIFY(ClipboardText().endsWith(QString(80, '=') + "\r\n"));
    }

    void arrowsWalkThePagesWithoutWrapping() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        std::vector<std::string> pages = PagesOf(path);
        Encode(path);
        // One click and what it must leave behind. The steps build on each other: each starts from
        // the page that the step before it shows.
        struct TStep {
            const char* Button;
            int Page;       // shown afterwards
            int CopiedPage; // on the clipboard afterwards, 0: unchanged
        };
        // The steps try both ends. On page 3 bNext stays there, and bCopyAndNext copies page 3 and
        // also stays. After bPrev shows page 2, bCopyAndNext copies 2 and moves to 3: what is
        // copied is the page shown before the move.
        const TStep steps[] = {
            {"bPrev", 1, 0},  {"bFirst", 1, 0},       {"bNext", 2, 0}, {"bLast", 3, 0},
            {"bNext", 3, 0},  {"bCopyAndNext", 3, 3}, {"bPrev", 2, 0}, {"bCopyAndNext", 3, 2},
            {"bFirst", 1, 0}, {"bCopyAndNext", 2, 1},
        };
        for (const TStep& step : steps) {
            // Read before the click, since a step with CopiedPage 0 must leave the clipboard
            // exactly as it was.
            QString before = ClipboardText();
            Click(step.Button);
            QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前%1页").arg(step.Page));
            QCOMPARE(PageShown(), ToDisplay(pages[step.Page - 1]));
            QCOMPARE(ClipboardText(),
                     step.CopiedPage ? QString::fromStdString(pages[step.CopiedPage - 1]) : before);
        }
        // A new file starts at its page 1, whatever page was shown.
        Click("bLast");
        std::string other = MakeFile("other.txt", "other");
        Encode(other);
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
        QCOMPARE(PageShown(), ToDisplay(PagesOf(other)[0]));
    }

    // With no pages, the label keeps the text it was designed with, which is worded a little
    // differently from the one after an encoding. Copying then replaces the clipboard text set in
    // Start by an empty one, and shows no message.
    void beforeEncodingArrowsDoNothingAndCopyEmptiesTheClipboard() {
        for (const char* arrow : {"bFirst", "bPrev", "bNext", "bLast"})
            Click(arrow);
        QCOMPARE(Label("lInfo"), QStringLiteral("共0页， 当前第0页"));
        QCOMPARE(PageShown(), QString());
        Click("bCopyAndNext");
        QCOMPARE(ClipboardText(), QString());
        QVERIFY(FDialogs->Messages.empty());
    }

    void missingFileIsRefusedBeforeAnythingChanges() {
        // An empty field, a folder and a path that does not exist all count as not found and get
        // the same message.
        for (const std::string& name : {std::string(), FFolder->Path(), FFolder->Path("missing")}) {
            FDialogs->Messages.clear();
            Encode(name);
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            QCOMPARE(FDialogs->Messages[0].Text, QStringLiteral("文件未找到"));
            QCOMPARE(FDialogs->Messages[0].Title, QStringLiteral("ZOLK 附件工具 1.0"));
            QCOMPARE(FDialogs->Messages[0].Icon, QMessageBox::Critical);
        }
    }

    void failedEncodingKeepsThePreviousPages() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        Encode(path);
        Click("bNext");
        QString shown = PageShown();
        std::string large = MakeFile("large", "");
        // truncate sets the size without writing the content, so a file one byte over the limit is
        // made at once and the test need not fill it.
        QVERIFY(truncate(large.c_str(), kMaxFileSize + 1) == 0);
        const std::pair<std::string, QString> cases[] = {
            {MakeFile("empty", ""), QStringLiteral("文件不能为空！.")},
            {large, QStringLiteral("文件太大了，不能超过100M.")},
        };
        for (const auto& [file, message] : cases) {
            FDialogs->Messages.clear();
            Encode(file);
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            QCOMPARE(FDialogs->Messages[0].Text, message);
            QCOMPARE(FDialogs->Messages[0].Icon, QMessageBox::Critical);
            // The window stands on page 2 of the old file. Both the count and the page must stay,
            // so a new encoding may replace the old pages only once it has succeeded.
            QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前2页"));
            QCOMPARE(PageShown(), shown);
        }
        // The window goes on working on the previous pages.
        Click("bNext");
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前3页"));
    }

    // The encode progress box bears the title, a percentage and a cancel button; cancelled,
    // the tab stays as it was.
    void cancelledEncodingLeavesTheTabAsItWas() {
        Encode(MakeFile("data.bin", RandomBytes(16000)));
        Click("bNext");
        QString shown = PageShown();
        QString title, button;
        int maximum = 0;
        // The watcher is called with the progress box while the encoding runs. It copies what it
        // sees into locals and the checks follow later, because a failing QCOMPARE would only
        // return from the lambda, and the box need not exist any more after Encode.
        SetProgressWatcher(0, [&](QProgressDialog& dialog) {
            title = dialog.windowTitle();
            maximum = dialog.maximum();
            auto* cancel = dialog.findChild<QPushButton*>();
            button = cancel->text();
            cancel->click();
        });
        // 30000 bytes would make about 40,000 characters and so 6 pages. A label that still says 3
        // shows that the old pages are in place.
        Encode(MakeFile("other.bin", RandomBytes(30000)));
        // The watcher refers to locals of this test, so it must be gone before they are.
        SetProgressWatcher(0, nullptr);
        QCOMPARE(title, QStringLiteral("ZOLK 附件工具 1.0"));
        QCOMPARE(maximum, 100);
        QCOMPARE(button, QStringLiteral("取消"));
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前2页"));
        QCOMPARE(PageShown(), shown);
        QVERIFY(FDialogs->Messages.empty());
        Click("bNext");
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前3页"));
    }

    // Clicks and keys given while the window works are dropped, not done afterwards.
    void inputDuringWorkIsDropped() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        // The window opens on the help tab. Tab 0 is chosen so that the click on tab 1 during the
        // work would show as a change of the current index.
        Find<QTabWidget>("Pages")->setCurrentIndex(0);
        int shown = 0;
        SetProgressWatcher(0, [&](QProgressDialog&) {
            // If the click did start a second encoding, its box would come through here again. The
            // count records that, and the early return keeps the watcher from clicking once more
            // and nesting further.
            if (++shown > 1)
                return;
            QTest::mouseClick(Find<QPushButton>("bEncode"), Qt::LeftButton);
            QTest::mouseClick(Find<QTabWidget>("Pages")->tabBar(), Qt::LeftButton, {},
                              Find<QTabWidget>("Pages")->tabBar()->tabRect(1).center());
        });
        Click("bEncode");
        SetProgressWatcher(0, nullptr);
        QCOMPARE(shown, 1); // the click during the work started no second encoding
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        QCOMPARE(Find<QTabWidget>("Pages")->currentIndex(), 0);
    }

    // The page shown says whether it was copied, until the next encoding; the last page
    // says that it has no next one; Enter in the file field encodes.
    void copiedPagesAreMarked() {
        Find<QLineEdit>("eFileName")
            ->setText(QString::fromStdString(MakeFile("data.bin", RandomBytes(16000))));
        QTest::keyClick(Find<QLineEdit>("eFileName"), Qt::Key_Return);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        // Lambdas, because the captions change with the page shown and must be read anew at each
        // check.
        auto copy = [&] { return Find<QPushButton>("bCopy")->text(); };
        auto copyAndNext = [&] { return Find<QPushButton>("bCopyAndNext")->text(); };
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        // Page 1 is copied and page 2 shown, so the caption is that of a page not yet copied.
        // Going back to page 1 then shows the copied mark: it belongs to the page and not to the
        // button.
        Click("bCopyAndNext");
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        Click("bPrev");
        QCOMPARE(copy(), QStringLiteral("已拷贝"));
        Click("bLast");
        QCOMPARE(copyAndNext(), QStringLiteral("拷贝（最后一页）"));
        Click("bCopy");
        QCOMPARE(copy(), QStringLiteral("已拷贝"));
        // The last number counts the pages copied, here 1 and 3, and not the pages of the file,
        // which are 3.
        QCOMPARE(Find<QLabel>("lInfo")->toolTip(), QStringLiteral("已拷贝第 1, 3 页，共 2 页"));
        Click("bFirst");
        QCOMPARE(copyAndNext(), QStringLiteral("拷贝并转下一页"));
        // Seed 2 gives other bytes under the same path. The marks must go all the same, so they
        // hang on the encoding and not on the file name.
        Encode(MakeFile("data.bin", RandomBytes(16000, 2)));
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        QCOMPARE(Find<QLabel>("lInfo")->toolTip(), QStringLiteral("尚未拷贝任何一页"));
    }

    // A pipe is not a file to encode; a file whose size the system gives as 0 is read.
    void specialFilesAreNamedOrRead() {
        std::string fifo = FFolder->Path("pipe");
        // Opening a pipe that nobody writes to would wait without end, so the window has to look
        // at the kind of file before it reads; otherwise this test would hang.
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        Encode(fifo);
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(FDialogs->Messages[0].Text, QStringLiteral("“pipe”不是普通文件，不能编码"));
        Encode("/proc/self/status");
        // Still the one message from the pipe. The size reported for the /proc file is 0, so a
        // check for an empty file that trusted the size would have added a second.
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
    }

    void qtsOwnDialogsSpeakTheWindowsLanguage() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        // Only asks that the text differs from the English one, so the test does not depend on the
        // wording of Qt's own translation.
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != "Look in:");
    }

    void browseProposesTheLastChoice() {
        // Each dialog takes the next answer in turn, and an empty one stands for cancelling. Asked
        // records the path each dialog proposed: none at first, then the file chosen before.
        FDialogs->Answers << "/first/choice"
                          << "";
        Click("bBrowse");
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QStringLiteral("/first/choice"));
        Click("bBrowse"); // cancelled
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QStringLiteral("/first/choice"));
        QCOMPARE(FDialogs->Asked, QStringList({"open:", "open:/first/choice"}));
    }

    void errorTextGetsAFullStopAfterCharactersBeyondIt() {
        // The last character decides by its code. The full stop is 0x2E: "c", "7" and "中" lie
        // above it and get one, while ")" at 0x29, "-" at 0x2D and the full stop itself do not. An
        // empty text stays empty.
        const std::pair<QString, QString> cases[] = {
            {"abc", "abc."}, {"done.", "done."}, {"(x)", "(x)"}, {"中", "中."},
            {"！", "！."},   {"", ""},           {"7", "7."},    {"a-", "a-"},
        };
        for (const auto& [text, shown] : cases)
            QCOMPARE(WithFullStop(text), shown);
    }

    void failedSettingsLoadShowsOneBoxAndTheWindowWorks() {
        FForm.reset();
        std::string store = FFolder->Path("config/zolkattach/user.reg");
        std::filesystem::create_directories(FFolder->Path("config/zolkattach"));
        // The last line of the store has a name with no value, which the reader must refuse.
        WriteTestFile(store, "ZOLK attachment registry store 1\n[HKEY_CURRENT_USER\\x]\n\"a\"=\n");
        // StartForm is not used here because FormCreate is expected to throw, and show would then
        // never be reached.
        FForm = std::make_unique<TForm1>();
        try {
            FForm->FormCreate();
            QFAIL("no error");
        } catch (...) {
            // Must be called inside the handler, since there is a current exception to show only
            // while it is being handled.
            TApplication::ShowCurrentException();
        }
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains(QString::fromStdString(store)));
        // The label still reads its own object name: the error left FormCreate before the version
        // was filled in. The controls themselves exist, so the window can go on with default
        // settings.
        QCOMPARE(Label("lVersion"), QStringLiteral("lVersion"));
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabHelp"));
        // Encoding works with the defaults.
        Encode(MakeFile("a.txt", "abc"));
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
    }

    void copiedPagesDecodeInAnyOrder() {
        std::string content = RandomBytes(40000, 7);
        std::string path = MakeFile("photo.jpg", content);
        Encode(path);
        std::vector<QString> copied;
        // Clicks once more than there are pages. The extra click copies the last page again, and
        // the comparison with the last entry keeps it out, so the size check below also proves
        // that copying stops at the end.
        for (size_t i = 0; i <= PagesOf(path).size(); ++i) {
            Click("bCopyAndNext");
            if (copied.empty() || copied.back() != ClipboardText())
                copied.push_back(ClipboardText());
        }
        QCOMPARE(copied.size(), PagesOf(path).size());
        // The fixed seed gives the same order in every run of one build, so a failure can be
        // repeated.
        std::shuffle(copied.begin(), copied.end(), std::mt19937(3));
        std::string thread;
        for (const QString& page : copied)
            thread += "回复：\r\n" + page.toStdString();
        TFoundFiles found;
        DecodeText(thread, found);
        QCOMPARE(found.size(), size_t(1));
        QVERIFY(RecordContent(*found[0]) == content);
    }

    // Compares no pictures: it fails only when an image cannot be saved. The files land in the
    // current folder, one per tab, named after the tab's object name.
    void screenshotsOfEveryTab() {
        auto* pages = Find<QTabWidget>("Pages");
        Encode(MakeFile("data.bin", RandomBytes(16000)));
        Click("bCopy");
        Encode(MakeFile("中文名字.txt", "abc"));
        // The clipboard still holds page 1 of data.bin, as encoding the second file does not touch
        // it. With the only page of the second file added, the decode tab shows a complete file
        // and an incomplete one at once.
        QGuiApplication::clipboard()->setText(ClipboardText() +
                                              FromPage(PagesOf(FFolder->Path("中文名字.txt"))[0]));
        Click("bEnFromClipbrd");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QString name = "window-" + pages->widget(i)->objectName() + ".png";
            QVERIFY(FForm->grab().save(QDir::current().filePath(name)));
        }
    }
};

class DecodeTabTest : public FormTestBase {
    Q_OBJECT

private:
    // The pages of a file as the clipboard of a Linux desktop holds them: LF line breaks.
    static QString AsClipboard(const std::string& text) {
        return QString::fromStdString(text).replace("\r\n", "\n");
    }
    void DecodeClipboard(const std::string& text) {
        QGuiApplication::clipboard()->setText(AsClipboard(text));
        Click("bEnFromClipbrd");
    }
    // Two complete files and one that misses its page 2.
    void DecodeThread() {
        // The contents are kept in members so that later tests can compare saved files with them,
        // byte for byte.
        FFirst = RandomBytes(16000, 11);
        FSecond = "second file";
        std::vector<std::string> first = PagesOf(MakeFile("first.bin", FFirst));
        std::vector<std::string> second = PagesOf(MakeFile("second.txt", FSecond));
        std::vector<std::string> partial = PagesOf(MakeFile("partial.bin", RandomBytes(16000, 12)));
        std::string post = "\r\n楼主辛苦了！\r\n";
        // The pages are mixed on purpose: out of order, with page 3 of the first file given twice,
        // some parted by forum text and some directly joined. Page 2 of the partial file is left
        // out, so two files are complete.
        DecodeClipboard(first[2] + post + partial[0] + first[1] + post + second[0] + first[2] +
                        partial[2] + post + first[0]);
    }

    std::string FFirst, FSecond;

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void decodingListsTheCompleteFilesFirstSelected() {
        DecodeThread();
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 2 个文件"));
        QCOMPARE(Items(), QStringList({"first.bin", "second.txt"}));
        QCOMPARE(Find<QListWidget>("lbFiles")->selectedItems().value(0)->text(),
                 QStringLiteral("first.bin"));
        QString missing = Find<QPlainTextEdit>("mMissing")->toPlainText();
        // The partial file is not in the list but is named in the text beside it together with the
        // page to look for.
        QVERIFY2(missing.contains("partial.bin") && missing.contains("缺第 2 页"),
                 qPrintable(missing));
    }

    // The clipboard as a program that copies bytes leaves it, with HTML beside the text
    // when given, as a browser's copy has it.
    static void SetClipboard(const std::string& text, const std::string& html = "") {
        // Bytes are set under the MIME type directly, without passing through a QString, so that
        // UTF-16 and other forms reach the window unchanged. The clipboard takes ownership of the
        // object, so it is made with new and not deleted here.
        auto* data = new QMimeData;
        data->setData("text/plain;charset=utf-8", QByteArray::fromStdString(text));
        if (!html.empty())
            data->setData("text/html", QByteArray::fromStdString(html));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Saves every file listed into a new folder of the test's and says whether they are the
    // thread's files, byte for byte.
    bool SavesTheThreadsFiles(const TWebThread& thread, const std::string& folder) {
        // The folder must be new for each call. Files left by an earlier one could hold the right
        // content already and hide a failed save.
        std::filesystem::create_directory(FFolder->Path(folder));
        FDialogs->Answers << QString::fromStdString(FFolder->Path(folder));
        Click("bSaveAll");
        return ReadTestFile(FFolder->Path(folder + "/" + thread.Names[0])) == thread.Contents[0] &&
               ReadTestFile(FFolder->Path(folder + "/" + thread.Names[1])) == thread.Contents[1];
    }

    void decodesAThreadAsTheWebHandsItOver() {
        TWebThread thread;
        // The thread's pages stand in reverse order, so the second file is met first and is
        // expected first in the list.
        const QStringList names = {QString::fromStdString(thread.Names[1]),
                                   QString::fromStdString(thread.Names[0])};
        int row = 0;
        for (const auto& [name, transform] : WebTransformations()) {
            SetClipboard(transform(thread.Text));
            Click("bEnFromClipbrd");
            QVERIFY2(Items() == names, name);
            QVERIFY2(SavesTheThreadsFiles(thread, "row" + std::to_string(++row)), name);
        }
        // A browser's copy whose text lost the second half's pages: its HTML still has them.
        size_t half = thread.Text.find("Thanks,", thread.Text.size() / 2);
        SetClipboard(thread.Text.substr(0, half), HtmlPage(thread.Text.substr(half)));
        Click("bEnFromClipbrd");
        QCOMPARE(Items(), names);
        QVERIFY(SavesTheThreadsFiles(thread, "copied"));
    }

    void listRowsAreAsHighAsDesigned() {
        DecodeThread();
        auto* list = Find<QListWidget>("lbFiles");
        QCOMPARE(list->visualItemRect(list->item(0)).height(), 12);
        // QRect::bottom() is the last row inside the rectangle, so a top of bottom + 1 means that
        // the rows touch without a gap.
        QCOMPARE(list->visualItemRect(list->item(1)).top(),
                 list->visualItemRect(list->item(0)).bottom() + 1);
    }

    // Pages lost and rebuilt from recovery pages are named beside the list; with one lost
    // too many, so is what would still rebuild the file.
    void recoveryPagesAreShownBesideTheList() {
        std::string bytes = RandomBytes(9000, 21);
        // 9000 bytes make 12,000 characters, which at 1000 to a page are 12 data pages; the last
        // argument asks for 2 recovery pages.
        TPostedFile file(FFolder->Path(), "lost.bin", bytes, 1000, 2);
        // Leaves out data pages from index 3 on and adds the recovery pages. With lost = 2 the
        // indexes 3 and 4 go, shown as pages 4-5 because the window counts from 1; with lost = 3
        // it is pages 4-6.
        auto thread = [&](std::size_t lost) {
            std::string text;
            for (std::size_t i = 0; i < file.DataPages.size(); ++i)
                if (i < 3 || i >= 3 + lost)
                    text += file.DataPages[i];
            for (const std::string& page : file.RecoveryPages)
                text += page;
            return text;
        };
        DecodeClipboard(thread(2));
        QCOMPARE(Items(), QStringList({"lost.bin"}));
        QString shown = Find<QPlainTextEdit>("mMissing")->toPlainText();
        QCOMPARE(shown, QStringLiteral("lost.bin: 12/12 页\n  第 4-5 页由恢复页重建\n"));
        DecodeClipboard(thread(3));
        QCOMPARE(Items(), QStringList());
        shown = Find<QPlainTextEdit>("mMissing")->toPlainText();
        // 12 less 3 leaves 9 pages, and 2 recovery pages can stand in for 2 of the 3 lost, so one
        // more page of either kind is needed.
        QCOMPARE(shown, QStringLiteral("lost.bin: 9/12 页\n  缺第 4-6 页\n  恢复组 1 还差 1 页\n"));
        // A page whose block fails its check is told from one that never came.
        std::string damaged;
        for (std::size_t i = 0; i < file.DataPages.size(); ++i) {
            std::string page = file.DataPages[i];
            if (i == 3) {
                // Skips the first line of the page and goes 150 characters on, into the block. The
                // letter is swapped for another valid one, so the filter keeps it and only the
                // block's check can tell.
                std::size_t at = page.find("\r\n") + 2 + 150;
                page[at] = page[at] == 'A' ? 'B' : 'A';
            }
            if (i != 6)
                damaged += page;
        }
        DecodeClipboard(damaged);
        shown = Find<QPlainTextEdit>("mMissing")->toPlainText();
        // Page 7 never came and page 4 failed its check, so 10 of 12 count, and each is reported
        // in its own way.
        QCOMPARE(shown,
                 QStringLiteral("lost.bin: 10/12 页\n  缺第 7 页\n  第 4 页已损坏（校验不符）\n"));
        // One damaged page and one absent page are two losses, which is just what 2 recovery pages
        // can make good.
        DecodeClipboard(damaged + file.RecoveryPages[0] + file.RecoveryPages[1]);
        QCOMPARE(Items(), QStringList({"lost.bin"}));
    }

    void emptyClipboardFindsNothingAndTheButtonsDoNothing() {
        // Fills the list first, so that the checks below show that an empty clipboard clears it.
        DecodeThread();
        QGuiApplication::clipboard()->clear();
        Click("bEnFromClipbrd");
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 0 个文件"));
        QVERIFY(Items().isEmpty());
        QVERIFY(Find<QPlainTextEdit>("mMissing")->toPlainText().startsWith("剪贴板是空的。"));
        Click("bSave");
        Click("bOpen");
        QVERIFY(FDialogs->Asked.isEmpty());
        FDialogs->Answers << QString::fromStdString(FFolder->Path());
        Click("bSaveAll"); // the picker shows all the same
        // The list holds this one entry, which also proves that bSave and bOpen, clicked before,
        // put up no dialog when nothing was selected.
        QCOMPARE(FDialogs->Asked, QStringList({"folder:ZOLK 附件工具 1.0|" + Downloads()}));
        QVERIFY(FDialogs->Opened.empty());
        QVERIFY(FDialogs->Messages.empty());
    }

    // A clipboard that yields no file says what it holds, and what to copy instead.
    void clipboardWithNothingUsableSaysWhatItHolds() {
        struct TCase {
            const char* Name;
            // A function rather than a ready object, because the clipboard takes ownership of what
            // it is given and each object can be handed over only once.
            std::function<QMimeData*()> Data; // nullptr: the clipboard cleared
            const char* Shown;
        };
        const TCase cases[] = {
            {"empty", nullptr, "剪贴板是空的。"},
            {"image",
             [] {
                 auto* data = new QMimeData;
                 QImage image(4, 4, QImage::Format_RGB32);
                 image.fill(Qt::red);
                 data->setImageData(image);
                 return data;
             },
             "剪贴板里是图片，不是文字。"},
            {"text",
             [] {
                 auto* data = new QMimeData;
                 data->setText("楼主辛苦了");
                 return data;
             },
             "剪贴板里的文字中没有附件页。"},
        };
        for (const TCase& c : cases) {
            // Puts files in the list before each case, so an unchanged message from an earlier
            // decode cannot pass for the new one.
            DecodeThread();
            if (c.Data)
                QGuiApplication::clipboard()->setMimeData(c.Data());
            else
                QGuiApplication::clipboard()->clear();
            Click("bEnFromClipbrd");
            QString shown = Find<QPlainTextEdit>("mMissing")->toPlainText();
            QVERIFY2(shown.startsWith(QString::fromUtf8(c.Shown)), c.Name);
            QVERIFY2(shown.contains("Ctrl+A"), c.Name);
        }
        // A text whose file misses pages is no text without pages.
        DecodeClipboard(PagesOf(MakeFile("big.bin", RandomBytes(16000, 4)))[1]);
        QVERIFY(
            Find<QPlainTextEdit>("mMissing")->toPlainText().contains(": 1/3 页\n  缺第 1, 3 页"));
    }

    void saveWritesTheSelectedFileWhereThePersonSays() {
        DecodeThread();
        Find<QListWidget>("lbFiles")->setCurrentRow(1);
        std::string target = FFolder->Path("saved as.txt");
        // The target exists already. The path comes from a save dialog, so it is overwritten as
        // answered.
        WriteTestFile(target, "replaced without a question");
        FDialogs->Answers << QString::fromStdString(target) << "";
        Click("bSave");
        QCOMPARE(FDialogs->Asked, QStringList({"save:" + Downloads() + "/second.txt"}));
        QVERIFY(ReadTestFile(target) == FSecond);
        Click("bSave"); // cancelled
        // The second answer is empty, and a cancelled dialog must leave the file that was saved
        // before as it is.
        QVERIFY(ReadTestFile(target) == FSecond);
    }

    // The save dialogs start where a file was saved last, also after a restart; the first
    // time in the download folder.
    void saveDialogsStartInTheFolderUsedLast() {
        DecodeThread();
        QString other = QString::fromStdString(FFolder->Path("别处"));
        std::filesystem::create_directory(other.toStdString());
        // The folder to remember is taken from the path of the saved file. It is then shared with
        // the folder picker of bSaveAll, as the next question shows.
        FDialogs->Answers << other + "/saved.bin";
        Click("bSave");
        QCOMPARE(FDialogs->Asked.last(), "save:" + Downloads() + "/first.bin");
        QVERIFY(ReadTestFile(other.toStdString() + "/saved.bin") == FFirst);
        FDialogs->Answers << "";
        Click("bSaveAll");
        QCOMPARE(FDialogs->Asked.last(), "folder:ZOLK 附件工具 1.0|" + other);
        // The folder and its store outlive the window, so the new window can know the place only
        // from what was stored.
        Stop();
        Start();
        DecodeThread();
        FDialogs->Answers << "";
        Click("bSave");
        QCOMPARE(FDialogs->Asked.last(), "save:" + other + "/first.bin");
    }

    // An existing file with other content is replaced only as the person answers; one with
    // the same content counts as saved without a question.
    void saveAllAsksBeforeReplacingADifferentFile() {
        using TReplace = TDialogs::TReplace;
        struct TCase {
            const char* Name;
            bool FirstSame; // first.bin already holds its content
            // Given out one for each question, in order; an answer for all files must therefore be
            // enough with a single entry.
            std::vector<TReplace> Replies;
            bool FirstReplaced, SecondReplaced;
            int Questions;
        };
        // In the first case first.bin needs no question, so the single reply is spent on
        // second.txt, which is skipped. In the last case both differ: the first reply replaces
        // first.bin, the second keeps second.txt, which makes two questions.
        const TCase cases[] = {
            {"same content", true, {TReplace::Skip}, true, false, 1},
            {"replace all", false, {TReplace::ReplaceAll}, true, true, 1},
            {"skip all", false, {TReplace::SkipAll}, false, false, 1},
            {"one by one", false, {TReplace::Replace, TReplace::Skip}, true, false, 2},
        };
        DecodeThread();
        int row = 0;
        for (const TCase& c : cases) {
            std::string folder = FFolder->Path("replace" + std::to_string(++row));
            std::filesystem::create_directory(folder);
            WriteTestFile(folder + "/first.bin", c.FirstSame ? FFirst : "older");
            WriteTestFile(folder + "/second.txt", "older");
            FDialogs->AskedReplace.clear();
            FDialogs->Replies = c.Replies;
            FDialogs->Answers << QString::fromStdString(folder);
            Click("bSaveAll");
            QVERIFY2(FDialogs->AskedReplace.size() == c.Questions, c.Name);
            // With equal content in first.bin the first question must already be about second.txt;
            // otherwise it is about first.bin.
            QVERIFY2(FDialogs->AskedReplace[0].contains(c.FirstSame ? "second.txt" : "first.bin"),
                     c.Name);
            QVERIFY2((ReadTestFile(folder + "/first.bin") == FFirst) == c.FirstReplaced, c.Name);
            QVERIFY2((ReadTestFile(folder + "/second.txt") == FSecond) == c.SecondReplaced, c.Name);
            QVERIFY(FDialogs->Messages.empty());
        }
    }

    // Without an application for it, the opened file's place is given and it may be saved
    // elsewhere; a web address that no browser opens is put on the clipboard.
    void openingWithoutAnApplicationSaysSoAndOffersToSave() {
        qputenv("XDG_CACHE_HOME", FFolder->Path("cache").c_str());
        DecodeThread();
        // The scripted dialogs now report that nothing could open the file. The confirmation
        // accepts the offer to save it, and the answer set below gives the place.
        FDialogs->OpenWorks = false;
        FDialogs->Confirmations = {true};
        std::string target = FFolder->Path("kept.bin");
        FDialogs->Answers << QString::fromStdString(target);
        Click("bOpen");
        QCOMPARE(FDialogs->Confirmed.size(), 1);
        QVERIFY2(FDialogs->Confirmed[0].contains(QStringLiteral("没有能打开“first.bin”的程序")),
                 qPrintable(FDialogs->Confirmed[0]));
        QVERIFY(ReadTestFile(target) == FFirst);
        // Called directly, as the click on the label is tested elsewhere. With opening still
        // failing, the address must come in a message and on the clipboard.
        FForm->Label9Click();
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains(ZOLK_HOMEPAGE));
        QCOMPARE(ClipboardText(), QStringLiteral(ZOLK_HOMEPAGE));
    }

    void saveAllWritesEveryFileIntoTheChosenFolder() {
        DecodeThread();
        std::filesystem::create_directory(FFolder->Path("all"));
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all")) << "";
        Click("bSaveAll");
        QVERIFY(ReadTestFile(FFolder->Path("all/first.bin")) == FFirst);
        QVERIFY(ReadTestFile(FFolder->Path("all/second.txt")) == FSecond);
        // The folder is emptied between the two runs. Otherwise the files of the first save would
        // still be there and the cancelled one could not be told from a save.
        std::filesystem::remove_all(FFolder->Path("all"));
        std::filesystem::create_directory(FFolder->Path("all"));
        Click("bSaveAll"); // cancelled
        QVERIFY(std::filesystem::is_empty(FFolder->Path("all")));
    }

    void openWritesIntoAPrivateFolderThenOpens() {
        std::string runtime = FFolder->Path("runtime");
        std::filesystem::create_directory(runtime);
        // The XDG rules ask for a runtime folder that only its owner may enter, hence mode 0700.
        chmod(runtime.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        DecodeThread();
        Click("bOpen");
        std::string opened = runtime + "/zolkattach/first.bin";
        QVERIFY(ReadTestFile(opened) == FFirst);
        QCOMPARE(FDialogs->Opened.size(), size_t(1));
        QCOMPARE(FDialogs->Opened[0], QUrl::fromLocalFile(QString::fromStdString(opened)));
        struct stat info;
        QCOMPARE(stat((runtime + "/zolkattach").c_str(), &info), 0);
        // The folder made for opened files must be closed to group and others, and below the file
        // must have no execute bit for anyone, since its content comes from a forum.
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(stat(opened.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0111, 0u);
        QVERIFY(FDialogs->Confirmed.isEmpty());
        // The folder it names is deleted in cleanup, so the variable must not reach the tests that
        // follow.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void filesThatRunCodeAreOpenedOnlyWhenThePersonConfirms() {
        qputenv("XDG_CACHE_HOME", FFolder->Path("cache").c_str());
        // Three are known by their suffix. The last, "notes", has none and is told by the #! line
        // it starts with, so both the name and the content have to be looked at.
        const std::pair<std::string, std::string> files[] = {
            {"install.sh", "#!/bin/sh\necho hi\n"},
            {"setup.exe", "MZ"},
            {"launcher.desktop", "[Desktop Entry]\nExec=rm -rf ~\n"},
            {"notes", "#!/usr/bin/python3\nprint(1)\n"},
        };
        for (const auto& [name, content] : files) {
            FDialogs->Opened.clear();
            FDialogs->Confirmed.clear();
            DecodeClipboard(PagesOf(MakeFile(name, content))[0]);
            // Refused first and accepted after. The refusal must open nothing, so the one entry in
            // Opened can only come from the second click.
            FDialogs->Confirmations = {false};
            Click("bOpen");
            QCOMPARE(FDialogs->Confirmed.size(), 1);
            QVERIFY(FDialogs->Confirmed[0].contains(QString::fromStdString(name)));
            QVERIFY(FDialogs->Opened.empty());
            FDialogs->Confirmations = {true};
            Click("bOpen");
            QCOMPARE(FDialogs->Opened.size(), size_t(1));
        }
        qunsetenv("XDG_CACHE_HOME");
    }

    void oneBadFileKeepsNoneOfTheOthersFromBeingSaved() {
        std::string good = "good";
        std::string text = PagesOf(MakeFile("good.txt", good))[0];
        // A block whose index lies outside its count is passed over; a sealed file whose
        // content is not what its id says is listed but cannot be saved.
        TBlockSpec outside;
        // With a count of 2 an index of 7 belongs to no page, and the block must leave no trace in
        // the list.
        outside.Count = 2;
        outside.Index = 7;
        TBlockSpec forged;
        // An id of 32 equal letters does not match the content. The file can be listed from its
        // block, and the mismatch comes out when it is saved.
        forged.FileId = std::string(32, 'E');
        forged.Name = "Zm9yZ2VkLnR4dA"; // forged.txt
        DecodeClipboard(forged.Build() + outside.Build() + text + std::string(500, '.'));
        QVERIFY(FDialogs->Messages.empty());
        QCOMPARE(Items(), QStringList({"forged.txt", "good.txt"}));
        QDir(QString::fromStdString(FFolder->Path())).mkdir("all");
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all"));
        Click("bSaveAll");
        QVERIFY(ReadTestFile(FFolder->Path("all/good.txt")) == good);
        // One message, for the forged file alone; the loop over the files goes on after the
        // failure, and no file is left under the refused name.
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains(QStringLiteral("forged.txt")));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(FFolder->Path("all/forged.txt"))));
    }

    void saveAllKeepsTheFirstOfTwoFilesWithOneName() {
        std::string first = PagesOf(MakeFile("same.txt", "first"))[0];
        std::string second = PagesOf(MakeFile("same.txt", "second"))[0];
        DecodeClipboard(first + second);
        // The contents differ, so these are two files and both are listed, although their names
        // are the same.
        QCOMPARE(Items(), QStringList({"same.txt", "same.txt"}));
        QDir(QString::fromStdString(FFolder->Path())).mkdir("two");
        FDialogs->Answers << QString::fromStdString(FFolder->Path("two"));
        Click("bSaveAll");
        // Files are saved in list order. The second would overwrite the first, so it is reported
        // and not written.
        QVERIFY(ReadTestFile(FFolder->Path("two/same.txt")) == "first");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains(QStringLiteral("has this name")));
    }
};

class SettingTabTest : public FormTestBase {
    Q_OBJECT

private:
    // Changing the tab in code has the same effect on the window as a click on it: entering the
    // settings tab fills its fields from the settings in force.
    void ShowTab(const char* name) {
        auto* pages = Find<QTabWidget>("Pages");
        pages->setCurrentWidget(Find<QWidget>(name));
    }
    // Reads the store with a fresh object, so the checks see what was really written and not what
    // the window holds in memory.
    TSetting Stored() {
        TSetting setting;
        setting.Load();
        return setting;
    }

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void switchingToTheTabShowsTheSettingsInForce() {
        ShowTab("tabSetting");
        QCOMPARE(Find<QComboBox>("cbZipMode")->currentIndex(), 1);
        QCOMPARE(Find<QLineEdit>("eZipExcept")->text(),
                 QStringLiteral("zip|rar|jpg|jpeg|gif|png|7z"));
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("7600"));
    }

    void savedSettingsAreStoredAndUsedByTheNextEncoding() {
        ShowTab("tabSetting");
        Find<QComboBox>("cbZipMode")->setCurrentIndex(0);
        Find<QLineEdit>("eZipExcept")->setText("ZIP|Rar");
        // Leading blanks are passed over and "$" marks a hexadecimal number: $64 is 6 * 16 + 4 =
        // 100. A trailing blank is refused, as the test below shows.
        Find<QLineEdit>("ePageSize")->setText("  $64");
        Click("bSaveSetting");
        TSetting stored = Stored();
        QCOMPARE(stored.FPageSize, 100);
        QCOMPARE(stored.FZipMode, 0);
        QCOMPARE(stored.FNoZipExts, std::string("ZIP|Rar"));
        // 300 bytes, not compressed: 400 payload characters, pages of 100.
        ShowTab("tabEncode");
        Encode(MakeFile("a.txt", std::string(300, 'a')));
        QCOMPARE(Label("lInfo"), QStringLiteral("共4页，当前1页"));
    }

    // A page size or a number of recovery pages that does not read is refused, and
    // nothing of the tab is stored.
    void settingsThatDoNotReadAreRefused() {
        struct TCase {
            const char* Field;
            const char* Text;
            const char* Message;
        };
        // The limits of what reads: 2147483648 is one more than a signed 32-bit number holds,
        // "7600 " has a blank behind the number, and "10 %" has one before the sign although "50%"
        // is accepted.
        const TCase cases[] = {
            {"ePageSize", "-1", "分页大小设置错误"},
            {"ePageSize", "abc", "分页大小设置错误"},
            {"ePageSize", "", "分页大小设置错误"},
            {"ePageSize", "7600 ", "分页大小设置错误"},
            {"ePageSize", "2147483648", "分页大小设置错误"},
            {"eRecoveryPages", "-1", "恢复页设置错误"},
            {"eRecoveryPages", "x", "恢复页设置错误"},
            {"eRecoveryPages", "10 %", "恢复页设置错误"},
            {"eRecoveryPages", "%", "恢复页设置错误"},
            {"eRecoveryPages", "", "恢复页设置错误"},
        };
        for (const TCase& c : cases) {
            FDialogs->Messages.clear();
            ShowTab("tabSetting");
            // Valid changes are made to the other fields first, and the bad text goes in last. If
            // the tab stored field by field, mode 2 or page size 100 would be found in the store.
            Find<QComboBox>("cbZipMode")->setCurrentIndex(2);
            Find<QLineEdit>("ePageSize")->setText("100");
            Find<QLineEdit>(c.Field)->setText(c.Text);
            Click("bSaveSetting");
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            QCOMPARE(FDialogs->Messages[0].Text, QString::fromUtf8(c.Message));
            QCOMPARE(Stored().FZipMode, 1);
            QCOMPARE(Stored().FPageSize, 7600);
            // Leaving the tab drops the edits, so the next case starts again from the stored
            // values and has only its own field wrong.
            ShowTab("tabHelp");
        }
    }

    // Recovery pages are numbered on after the data pages, and the window's pages, copied
    // one by one, rebuild the file with as many data pages lost as recovery pages written.
    void recoveryPagesSettingIsStoredAndEncodedAfterTheDataPages() {
        ShowTab("tabSetting");
        QCOMPARE(Find<QLineEdit>("eRecoveryPages")->text(), QStringLiteral("0"));
        Find<QComboBox>("cbZipMode")->setCurrentIndex(0);
        Find<QLineEdit>("ePageSize")->setText("100");
        Find<QLineEdit>("eRecoveryPages")->setText("50%");
        Click("bSaveSetting");
        QCOMPARE(Stored().FRecoveryPages, std::string("50%"));
        ShowTab("tabEncode");
        std::string bytes = RandomBytes(300, 5);
        Encode(MakeFile("a.bin", bytes));
        // 300 uncompressed bytes make 400 characters and so 4 data pages of 100; 50% of them are 2
        // recovery pages, 6 in all.
        QCOMPARE(Label("lInfo"), QStringLiteral("共6页，当前1页"));
        QStringList copied;
        for (int page = 1; page <= 6; ++page) {
            Click("bCopyAndNext");
            copied << ClipboardText();
        }
        QCOMPARE(Label("lInfo"), QStringLiteral("共6页，当前6页"));
        QVERIFY(copied[4].contains("ZOLKRcvM") && !copied[3].contains("ZOLKRcvM"));
        // Pages 6, 3, 5 and 4, out of order: data pages 1 and 2 are missing and both recovery
        // pages are there, the most that can be lost. The array stays alive while DecodeText reads
        // from its pointer.
        QByteArray thread = (copied[5] + copied[2] + copied[4] + copied[3]).toUtf8();
        FForm->DecodeText(thread.data(), static_cast<std::size_t>(thread.size()));
        std::string saved = FFolder->Path("saved.bin");
        FDialogs->Answers << QString::fromStdString(saved);
        Click("bSave");
        QVERIFY(ReadTestFile(saved) == bytes);
    }

    // A stored number of recovery pages that does not read (edited by hand) stops the
    // encoding before anything changes.
    void storedRecoveryPagesThatDoNotReadStopTheEncoding() {
        TSetting edited;
        edited.FRecoveryPages = "many";
        edited.Save();
        // The window loaded its settings when it started, so the edited store takes effect only
        // with a new one.
        Stop();
        Start();
        FDialogs->Messages.clear();
        Encode(MakeFile("a.txt", "abc"));
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(FDialogs->Messages[0].Text, QStringLiteral("恢复页设置错误"));
        QCOMPARE(Label("lInfo"), QStringLiteral("共0页， 当前第0页"));
    }

    void unsavedEditsAreDroppedOnLeavingTheTabAndOnClosing() {
        ShowTab("tabSetting");
        Find<QLineEdit>("ePageSize")->setText("1234");
        ShowTab("tabHelp");
        ShowTab("tabSetting");
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("7600"));
        Find<QLineEdit>("ePageSize")->setText("1234");
        // Closing is the second way to leave the tab, and it must not save the edit either.
        FForm->close();
        QCOMPARE(Stored().FPageSize, 7600);
    }

    void unknownZipModeShowsNoSelectionAndIsSavedAsMinusOne() {
        TSetting seven;
        // The box has three entries, 0 to 2. An index outside them selects nothing, which Qt gives
        // as -1, and saving writes what the box shows, so the 7 is not kept.
        seven.FZipMode = 7;
        seven.Save();
        Stop();
        Start();
        ShowTab("tabSetting");
        QCOMPARE(Find<QComboBox>("cbZipMode")->currentIndex(), -1);
        Click("bSaveSetting");
        QCOMPARE(Stored().FZipMode, -1);
    }

    void webAddressOpensInTheBrowser() {
        QTest::mouseClick(Find<QLabel>("Label9"), Qt::LeftButton);
        QCOMPARE(FDialogs->Opened.size(), size_t(1));
        QCOMPARE(FDialogs->Opened[0], QUrl(ZOLK_HOMEPAGE));
    }

    void fileOnTheCommandLineWaitsInTheEncodeTab() {
        // A relative name is completed from the current folder, so the field stays right whatever
        // that folder is later.
        FForm->OpenFileArgument("relative.txt");
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabEncode"));
        QCOMPARE(Find<QLineEdit>("eFileName")->text(),
                 QDir::current().absoluteFilePath("relative.txt"));
    }
};

// A thread of three files over three forum pages, the last one copied from a browser as
// HTML; no file is whole before all three pages are read.
class ThreadTabTest : public FormTestBase {
    Q_OBJECT

private:
    std::vector<std::string> FNames = {"a.bin", "b.txt", "c.bin"};
    std::vector<std::string> FContents;
    std::vector<std::string> FForumPages; // as copied: the last one is HTML

    // Spreads the pages so that each copy finishes one file: the first holds all of b.txt and
    // pages 1 and 2 of a.bin, the second page 3 of a.bin and page 1 of c.bin, the third page 2 of
    // c.bin. It also repeats page 2 of a.bin, which must do no harm.
    void MakeThread() {
        FContents = {RandomBytes(16000, 31), "the second file", RandomBytes(9000, 32)};
        std::vector<std::vector<std::string>> pages;
        for (std::size_t i = 0; i < FNames.size(); ++i)
            pages.push_back(PagesOf(MakeFile(FNames[i], FContents[i])));
        QCOMPARE(pages[0].size(), size_t(3));
        QCOMPARE(pages[2].size(), size_t(2));
        const std::string reply = "\r\n谢谢楼主！\r\n";
        FForumPages = {pages[0][0] + reply + pages[1][0] + pages[0][1],
                       reply + pages[0][2] + reply + pages[2][0],
                       HtmlPage(pages[2][1] + reply + pages[0][1])};
    }
    QString Progress() const { return Find<QPlainTextEdit>("mMissing")->toPlainText(); }
    // The forum page as the clipboard holds it: its text, or for HTML a browser's copy.
    static void Copy(const std::string& page) {
        auto* data = new QMimeData;
        // rfind with position 0 asks whether the page starts with "<". HtmlPage begins with its
        // doctype, while the text pages start with a page or a line break.
        if (page.rfind("<", 0) == 0)
            data->setData("text/html", QByteArray::fromStdString(page));
        else
            data->setData("text/plain;charset=utf-8", QByteArray::fromStdString(page));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    void DecodeForumPage(std::size_t index) {
        Copy(FForumPages[index]);
        Click("bEnFromClipbrd");
    }
    // Saves every file listed into a new folder and says whether they are the thread's.
    bool SavesTheThreadsFiles(const std::string& folder) {
        std::filesystem::create_directory(FFolder->Path(folder));
        FDialogs->Answers << QString::fromStdString(FFolder->Path(folder));
        Click("bSaveAll");
        // Asks for all three files, so it can be true only once the whole thread has been read.
        for (std::size_t i = 0; i < FNames.size(); ++i)
            if (ReadTestFile(FFolder->Path(folder + "/" + FNames[i])) != FContents[i])
                return false;
        return true;
    }
    std::vector<std::string> SaveForumPages() {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < FForumPages.size(); ++i)
            paths.push_back(MakeFile("forum-" + std::to_string(i + 1) + (i == 2 ? ".html" : ".txt"),
                                     FForumPages[i]));
        return paths;
    }
    // A drag entering the window, then the drop, as the window system delivers them.
    void Drop(QMimeData& data, QPoint at) {
        // sendEvent delivers at once and does not take the events, so they can live on the stack,
        // and data stays with the caller. The drop follows only if the window accepted the drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FForm.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FForm.get(), &drop);
        QCoreApplication::processEvents(); // the reading comes once the drop is over
    }
    // A point on the label of a tab, in the window's coordinates.
    QPoint TabLabel(int index) const {
        // tabRect is in the coordinates of the tab bar, while the events go to the window, so the
        // point has to be mapped.
        auto* bar = Find<QTabWidget>("Pages")->tabBar();
        return bar->mapTo(FForm.get(), bar->tabRect(index).center());
    }
    void ShowTab(const char* name) {
        Find<QTabWidget>("Pages")->setCurrentWidget(Find<QWidget>(name));
    }
    const QStringList FAll = {"a.bin", "b.txt", "c.bin"};

private slots:
    void init() {
        // Start comes first because MakeThread writes its files into the folder that Start makes.
        Start();
        MakeThread();
    }
    void cleanup() {
        // A test that failed halfway returned before it took its watcher away. The watcher refers
        // to locals of that test, so it is removed here in any case.
        SetProgressWatcher(0, nullptr);
        Finish();
    }

    void gatheringAddsEveryForumPageUntilStartedOver() {
        Find<QCheckBox>("cbGather")->setChecked(true);
        QVERIFY(Find<QPushButton>("bStartOver")->isEnabled());
        DecodeForumPage(0);
        QCOMPARE(Items(), QStringList({"b.txt"}));
        // Both pages of a.bin count although the file is not complete. It comes before b.txt in
        // the report, while the list holds b.txt alone.
        QCOMPARE(Progress(), QStringLiteral("a.bin: 2/3 页\n  缺第 3 页\nb.txt: 1/1 页\n"));
        DecodeForumPage(1);
        QCOMPARE(Items(), QStringList({"a.bin", "b.txt"}));
        QVERIFY2(Progress().startsWith(QStringLiteral("c.bin: 1/2 页\n  缺第 2 页\n")),
                 qPrintable(Progress()));
        DecodeForumPage(2);
        QCOMPARE(Items(), FAll);
        QVERIFY(SavesTheThreadsFiles("gathered"));
        DecodeForumPage(2); // the same copy again changes nothing
        QCOMPARE(Items(), FAll);
        Click("bStartOver");
        QCOMPARE(Items(), QStringList());
        QCOMPARE(Progress(), QString());
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 0 个文件"));
        // Page 3 of a.bin and page 1 of c.bin complete nothing by themselves. A list that is still
        // empty proves that the pages gathered before were really dropped.
        DecodeForumPage(1);
        QCOMPARE(Items(), QStringList());
        // Off, a decode reads its own text alone, as before.
        Find<QCheckBox>("cbGather")->setChecked(false);
        QVERIFY(!Find<QPushButton>("bStartOver")->isEnabled());
        DecodeForumPage(0);
        QCOMPARE(Items(), QStringList({"b.txt"}));
        DecodeForumPage(1);
        QCOMPARE(Items(), QStringList());
    }

    // While gathering, a copy that holds pages is read as it is made; other copies, the
    // window's own pages, and any copy while not gathering are not.
    void copiesAreGatheredAsTheyAreMadeOnlyWhileGathering() {
        Copy(FForumPages[0]);
        QCOMPARE(Items(), QStringList());
        Find<QCheckBox>("cbGather")->setChecked(true);
        for (const std::string& page : FForumPages) {
            Copy(page);
            // A copy without pages comes after each forum page. It must neither clear the list nor
            // lose what has been gathered.
            Copy("楼主辛苦了");
        }
        QCOMPARE(Items(), FAll);
        Encode(MakeFile("own.txt", "a page of the window's own"));
        // The window puts a complete file on the clipboard itself. If it read its own copy,
        // own.txt would join the list.
        Click("bCopy");
        QCOMPARE(Items(), FAll);
    }

    void filesOpenedThroughTheDialogAreReadAsOneThread() {
        std::vector<std::string> paths = SaveForumPages();
        // The scripted dialog takes several files as one answer, joined by "|".
        FDialogs->Answers << QString::fromStdString(paths[0] + "|" + paths[1] + "|" + paths[2]);
        Click("bDecodeFiles");
        QCOMPARE(Items(), FAll);
        QVERIFY(SavesTheThreadsFiles("opened"));
        FDialogs->Answers << "";
        Click("bDecodeFiles"); // cancelled: the list stays
        QCOMPARE(Items(), FAll);
        // The middle question comes from SavesTheThreadsFiles. The second file dialog starts in
        // the folder of the files opened before, not in the one saved to.
        QCOMPARE(FDialogs->Asked.mid(0, 3),
                 QStringList({"open files:", "folder:ZOLK 附件工具 1.0|" + Downloads(),
                              "open files:" + QString::fromStdString(FFolder->Path())}));
        // A file that cannot be read is named, and the list stays as it was.
        FDialogs->Answers << QString::fromStdString(paths[0] + "|" + FFolder->Path("gone.txt"));
        Click("bDecodeFiles");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains("gone.txt"));
        QCOMPARE(Items(), FAll);
    }

    void dropsAreDecodedOnTheDecodeTabAndFillTheFileFieldElsewhere() {
        std::vector<std::string> paths = SaveForumPages();
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        ShowTab("TabDecode");
        QMimeData files;
        files.setUrls(urls);
        Drop(files, QPoint(200, 300));
        QCOMPARE(Items(), FAll);
        QVERIFY(SavesTheThreadsFiles("dropped"));
        // Text and HTML, as a browser's drag gives them.
        QMimeData text;
        // The text holds forum pages 1 and 2 and the HTML holds the third, so the full list shows
        // that both forms of one drop are read.
        text.setData("text/plain;charset=utf-8",
                     QByteArray::fromStdString(FForumPages[0] + FForumPages[1]));
        text.setHtml(QString::fromStdString(FForumPages[2]));
        Drop(text, QPoint(200, 300));
        QCOMPARE(Items(), FAll);
        // A file dropped on the encode tab's label, or on another tab, waits to be encoded.
        Drop(files, TabLabel(0));
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabEncode"));
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QString::fromStdString(paths[0]));
        ShowTab("tabHelp");
        QMimeData one;
        one.setUrls({urls[1]});
        Drop(one, QPoint(200, 300));
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QString::fromStdString(paths[1]));
        // Text dropped anywhere is decoded.
        Drop(text, QPoint(200, 300));
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("TabDecode"));
        QCOMPARE(Items(), FAll);
    }

    void cancellingLeavesTheListAsItWas() {
        Find<QCheckBox>("cbGather")->setChecked(true);
        DecodeForumPage(0);
        QString progress = Progress();
        QString cancelText;
        SetProgressWatcher(0, [&](QProgressDialog& dialog) {
            auto* button = dialog.findChild<QPushButton*>();
            cancelText = button->text();
            // Cancels each reading while it is installed, the one through the clipboard and,
            // further down, the one of a file.
            button->click();
        });
        DecodeForumPage(1);
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QCOMPARE(Items(), QStringList({"b.txt"}));
        QCOMPARE(Progress(), progress);
        Find<QCheckBox>("cbGather")->setChecked(false);
        std::vector<std::string> paths = SaveForumPages();
        FDialogs->Answers << QString::fromStdString(paths[0]);
        Click("bDecodeFiles");
        QCOMPARE(Items(), QStringList({"b.txt"}));
        QVERIFY(FDialogs->Messages.empty());
        // The page whose reading was cancelled was not gathered.
        SetProgressWatcher(0, nullptr);
        Find<QCheckBox>("cbGather")->setChecked(true);
        DecodeForumPage(0);
        // Forum pages 1 and 3 lack page 3 of a.bin and page 1 of c.bin, both of which stand in
        // forum page 2. Had the cancelled reading been gathered, all three files would be listed.
        DecodeForumPage(2);
        QCOMPARE(Items(), QStringList({"b.txt"}));
    }
};

int main(int argc, char** argv) {
    // Qt needs its application object before any widget or clipboard is used, and the tests create
    // their windows only in init, once this exists.
    TApplication application(argc, argv);
    FormTest form;
    DecodeTabTest decode;
    SettingTabTest setting;
    ThreadTabTest thread;
    // qExec returns the number of failed tests. The sum lets all four classes run whatever came
    // before, and the program ends with 0 when none failed.
    int failed = QTest::qExec(&form, argc, argv);
    failed += QTest::qExec(&decode, argc, argv);
    failed += QTest::qExec(&setting, argc, argv);
    failed += QTest::qExec(&thread, argc, argv);
    return failed;
}

#include "uMainTest.moc"
