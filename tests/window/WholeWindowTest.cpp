// The window as a whole: start-up, the controls where designed, the tab order and the
// accelerators, the language of its messages and dialogs, long work and the input given
// meanwhile, and a picture of every tab.
#include <QShortcut>

#include "WindowTest.h"

class WholeWindowTest : public FormTestBase {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void startUpShowsTheHelpTabCentred() {
        TForm1 form;
        form.FormCreate();
        QCOMPARE(form.windowTitle(), QStringLiteral("ZOLK 附件工具 1.0"));
        QCOMPARE(TApplication::Title(), form.windowTitle());
        QCOMPARE(form.findChild<QLabel*>("lVersion")->text(), QStringLiteral("1.0"));
        QCOMPARE(form.findChild<QTabWidget*>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabHelp"));
        QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(form.pos(), CenteredPosition(screen, form.frameGeometry().size()));
        QCOMPARE(form.minimumSize(), QSize(619, 587));
        QCOMPARE(form.maximumSize(), QSize(619, 587));
        QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    }

    void controlsStandWhereDesigned() {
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
            {"lInfo", "Panel1", {88, 462, 161, 13}, "共0页，当前0页"},
            {"bNext", "Panel1", {256, 456, 33, 25}, ""},
            {"bLast", "Panel1", {296, 456, 33, 25}, ""},
            {"bCopy", "Panel1", {344, 456, 75, 25}, "拷贝"},
            {"bCopyAndNext", "Panel1", {432, 456, 145, 25}, "拷贝并转下一页"},
            {"bEnFromClipbrd", "TabDecode", {8, 16, 137, 25}, "对剪贴板解码"},
            {"lbFiles", "TabDecode", {8, 80, 433, 449}, nullptr},
            {"bOpen", "TabDecode", {464, 80, 105, 25}, "打开..."},
            {"bSave", "TabDecode", {464, 120, 105, 25}, "保存..."},
            {"bSaveAll", "TabDecode", {464, 160, 105, 25}, "全部保存到..."},
            {"bDecodeFiles", "TabDecode", {152, 16, 137, 25}, "从文件解码 (&L)..."},
            {"cbGather", "TabDecode", {304, 20, 150, 17}, "累积多次解码 (&G)"},
            {"bStartOver", "TabDecode", {464, 16, 105, 25}, "重新开始 (&N)"},
            {"bDecodeUrl", "TabDecode", {152, 48, 137, 25}, "从网址解码 (&U)..."},
            {"mMissing", "TabDecode", {456, 200, 129, 261}, ""},
            {"lSaved", "TabDecode", {456, 465, 129, 64}, ""},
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
            {"bDiscardSetting", "tabSetting", {120, 16, 97, 25}, "放弃修改 (&R)"},
            {"lSettingSaved", "tabSetting", {232, 22, 353, 14}, ""},
        };
        for (const TPlace& place : places) {
            QWidget* control = Find<QWidget>(place.Name);
            // A tab page's controls stand on its surface, which scrolls where the page is
            // smaller than they need.
            QWidget* parent = control->parentWidget();
            if (auto* area = qobject_cast<QScrollArea*>(FForm->findChild<QWidget*>(place.Parent)))
                QCOMPARE(parent, area->widget());
            else
                QCOMPARE(parent->objectName(), QString::fromLatin1(place.Parent));
            QCOMPARE(control->geometry(), place.Geometry);
            if (place.Text == nullptr)
                continue;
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
        // The help text as designed, 33 lines, then what the tool does beyond it.
        QStringList help = Find<QPlainTextEdit>("Memo1")->toPlainText().split('\n');
        QCOMPARE(help.value(32), QStringLiteral("== zolk, 2007.1"));
        QString added = help.mid(33).join('\n');
        for (const char* topic : {"从文件解码...", "从网址解码...", "拖到", "累积多次解码",
                                  "恢复页", "打开...", "zolkattach decode", "zolkattach.html"})
            QVERIFY2(added.contains(QString::fromUtf8(topic)), topic);
    }

    // Clicks and keys given while the window works are dropped, not done afterwards.
    void inputDuringWorkIsDropped() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        Find<QTabWidget>("Pages")->setCurrentIndex(0);
        int shown = 0;
        SetProgressWatcher(0, [&](QProgressDialog&) {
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

    void qtsOwnDialogsSpeakTheWindowsLanguage() {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != "Look in:");
    }

    void errorTextGetsAFullStopAfterCharactersBeyondIt() {
        const std::pair<QString, QString> cases[] = {
            {"abc", "abc."},
            {"done.", "done."},
            {"(x)", "(x)"},
            {"中", "中."},
            {"！", "！."},
            {"", ""},
            {"7", "7."},
            {"a-", "a-"},
            // The project's own messages end in their own full stop.
            {"已完成。", "已完成。"},
        };
        for (const auto& [text, shown] : cases)
            QCOMPARE(WithFullStop(text), shown);
    }

    void failedSettingsLoadShowsOneBoxAndTheWindowWorks() {
        FForm.reset();
        std::string store = FFolder->Path("config/zolkattach/user.reg");
        std::filesystem::create_directories(FFolder->Path("config/zolkattach"));
        WriteTestFile(store, "ZOLK attachment registry store 1\n[HKEY_CURRENT_USER\\x]\n\"a\"=\n");
        FForm = std::make_unique<TForm1>();
        try {
            FForm->FormCreate();
            QFAIL("no error");
        } catch (...) {
            TApplication::ShowCurrentException();
        }
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        // Named, in the window's language, with what to do.
        const QString& damaged = FDialogs->Messages[0].Text;
        QVERIFY(damaged.contains(QString::fromStdString(store)));
        QVERIFY2(damaged.contains(QStringLiteral("已损坏，第 3 行：")) &&
                     damaged.contains(QStringLiteral("请改正或删除这个文件")) &&
                     !damaged.contains(QStringLiteral("damaged")),
                 qPrintable(damaged));
        // The rest of start-up has run: the version shown, the help tab.
        QCOMPARE(Label("lVersion"), QStringLiteral("1.0"));
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabHelp"));
        // Encoding works with the defaults.
        Encode(MakeFile("a.txt", "abc"));
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
    }

    // A store as the window wrote it, its last line cut off: told once at start-up, in
    // Chinese, with what the window does meanwhile; then the window works with the defaults.
    // Saving and walking write nothing into the damaged store and say nothing of it; the
    // settings tab's 保存 sets it aside and writes a store that reads.
    void aDamagedStoreLeavesTheWindowWorking() {
        FForm.reset();
        TSetting setting;
        setting.FPageSize = 5000;
        setting.Save();
        const std::string store = FFolder->Path("config/zolkattach/user.reg");
        std::string text = ReadTestFile(store);
        QVERIFY(text.size() > 4 && text.substr(text.size() - 4) == "END\n");
        text.resize(text.size() - 4);
        WriteTestFile(store, text);
        FForm = std::make_unique<TForm1>();
        try {
            FForm->FormCreate();
            QFAIL("no error");
        } catch (...) {
            TApplication::ShowCurrentException();
        }
        FForm->show();
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        const QString told = FDialogs->Messages[0].Text;
        QVERIFY2(told.startsWith(QStringLiteral("设置文件“%1”已损坏，缺少 END 一行：文件不完整。")
                                     .arg(QString::fromStdString(store))) &&
                     told.endsWith(QStringLiteral("在改正之前使用默认设置；在设置页点“保存”会写"
                                                  "一个新的设置文件，损坏的文件改名留下。")) &&
                     !told.contains(QStringLiteral("store")),
                 qPrintable(told));
        QCOMPARE(Label("lVersion"), QStringLiteral("1.0"));
        QVERIFY(Find<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("使用帮助")));
        ShowTab("tabSetting");
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("7600")); // the default

        // A found file saved, then every file into a folder, then a walk: no word of the store.
        const std::string page = PagesOf(MakeFile("a.txt", "abc"))[0];
        QGuiApplication::clipboard()->setText(FromPage(page));
        Click("bEnFromClipbrd");
        const std::string saved = FFolder->Path("saved-a.txt");
        FDialogs->Answers << QString::fromStdString(saved);
        Click("bSave");
        QCOMPARE(ReadTestFile(saved), std::string("abc"));
        std::filesystem::create_directories(FFolder->Path("all"));
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all"));
        Click("bSaveAll");
        QCOMPARE(ReadTestFile(FFolder->Path("all/a.txt")), std::string("abc"));
        FDialogs->Threads << QStringLiteral("http://127.0.0.1:1/thread|");
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Messages.size(), size_t(2)); // the walk's own failure
        QVERIFY2(FDialogs->Messages[1].Text.contains(QStringLiteral("连不上服务器")),
                 qPrintable(FDialogs->Messages[1].Text));
        QCOMPARE(ReadTestFile(store), text); // untouched

        // 保存 writes a store that reads, the damaged one beside it.
        ShowTab("tabSetting");
        Find<QLineEdit>("ePageSize")->setText("8000");
        Click("bSaveSetting");
        QCOMPARE(FDialogs->Messages.size(), size_t(3));
        QCOMPARE(FDialogs->Messages[2].Text,
                 QStringLiteral("设置已保存。损坏的设置文件已改名为“%1.damaged”。")
                     .arg(QString::fromStdString(store)));
        QCOMPARE(FDialogs->Messages[2].Icon, QMessageBox::Information);
        QCOMPARE(Label("lSettingSaved"), QStringLiteral("设置已保存"));
        QCOMPARE(ReadTestFile(store + ".damaged"), text);
        TSetting read;
        read.Load();
        QCOMPARE(read.FPageSize, 8000);
        // What the window remembers is written again.
        FDialogs->Answers << QString::fromStdString(FFolder->Path("saved-b.txt"));
        Click("bSave");
        TFolders folders;
        folders.Load();
        QCOMPARE(folders.FSaveFolder, FFolder->Path());
        QCOMPARE(FDialogs->Messages.size(), size_t(3));
    }

    // A value of the wrong type in the store is told in Chinese, naming it and its line; the
    // values after it keep their defaults, the other keys are read.
    void aValueOfTheWrongTypeIsToldInChinese() {
        FForm.reset();
        const std::string store = FFolder->Path("config/zolkattach/user.reg");
        std::filesystem::create_directories(FFolder->Path("config/zolkattach"));
        const std::string folder = FFolder->Path();
        WriteTestFile(store, "ZOLK attachment registry store 1\n"
                             "[HKEY_CURRENT_USER\\Software\\ZOLK attachment\\setting]\n"
                             "\"PageSize\"=\"abc\"\n"
                             "[HKEY_CURRENT_USER\\Software\\ZOLK attachment\\folders]\n"
                             "\"SaveFolder\"=\"" +
                                 folder + "\"\nEND\n");
        FForm = std::make_unique<TForm1>();
        try {
            FForm->FormCreate();
            QFAIL("no error");
        } catch (...) {
            TApplication::ShowCurrentException();
        }
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(FDialogs->Messages[0].Text.startsWith(
                     QStringLiteral("设置“PageSize”的数据类型不对（设置文件“%1”第 3 行）")
                         .arg(QString::fromStdString(store))) &&
                     !FDialogs->Messages[0].Text.contains(QStringLiteral("Invalid")),
                 qPrintable(FDialogs->Messages[0].Text));
        QCOMPARE(Label("lVersion"), QStringLiteral("1.0"));
        ShowTab("tabSetting");
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("7600"));
        // 保存 replaces the value, and the store reads.
        Click("bSaveSetting");
        TSetting read;
        read.Load();
        QCOMPARE(read.FPageSize, 7600);
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
    }

    // The window's own messages speak Chinese and say what to do (the damaged store's: see
    // above).
    void theWindowsOwnMessagesAreChinese() {
        // Recovery pages that would take too much text, asked for in the settings.
        ShowTab("tabSetting");
        // Two data pages of the largest size: 508 recovery pages of a million characters.
        Find<QLineEdit>("ePageSize")->setText("1000000");
        Find<QLineEdit>("eRecoveryPages")->setText("600");
        Click("bSaveSetting");
        FDialogs->Messages.clear();
        Encode(MakeFile("big.bin", RandomBytes(1000000, 5)));
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(FDialogs->Messages[0].Text.startsWith(QStringLiteral("恢复页太多：")) &&
                     FDialogs->Messages[0].Text.contains(QStringLiteral("请在设置页减少恢复页")),
                 qPrintable(FDialogs->Messages[0].Text));
    }

    // On a screen whose available area is smaller than the window (a scale of 2 on a small
    // screen), the window stands inside that area and each tab page scrolls to its last
    // controls; where the area is large enough, the window is as designed and nothing
    // scrolls.
    void theWindowFitsTheAvailableAreaAndItsPagesScroll() {
        const char* tabs[] = {"tabEncode", "TabDecode", "tabHelp", "tabSetting"};
        const char* last[] = {"bCopyAndNext", "lSaved", "Memo1", "lSettingSaved"};
        const QRect small(40, 30, 500, 400);
        FForm->FitOnScreen(small);
        QVERIFY(small.contains(FForm->frameGeometry()));
        QCOMPARE(FForm->minimumSize(), FForm->maximumSize()); // still a fixed size
        QCOMPARE(FForm->frameGeometry(), small); // as large as the area, frame included
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        for (std::size_t i = 0; i < std::size(tabs); ++i) {
            ShowTab(tabs[i]);
            auto* area = Find<QScrollArea>(tabs[i]);
            QTRY_VERIFY2(area->verticalScrollBar()->maximum() > 0 ||
                             area->horizontalScrollBar()->maximum() > 0,
                         tabs[i]);
            auto* control = Find<QWidget>(last[i]);
            area->ensureWidgetVisible(control, 0, 0);
            const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(area->viewport()->rect().intersects(shown), last[i]);
        }
        const QRect large(0, 0, 1280, 900);
        FForm->FitOnScreen(large);
        QCOMPARE(FForm->size(), QSize(619, 587));
        QCOMPARE(FForm->frameGeometry().topLeft(),
                 QPoint((1280 - FForm->frameGeometry().width()) / 2,
                        (900 - FForm->frameGeometry().height()) / 2));
        QCOMPARE(Find<QTabWidget>("Pages")->geometry(), QRect(8, 8, 601, 569));
        for (const char* tab : tabs) {
            ShowTab(tab);
            QTRY_COMPARE(Find<QScrollArea>(tab)->verticalScrollBar()->maximum(), 0);
            QCOMPARE(Find<QScrollArea>(tab)->horizontalScrollBar()->maximum(), 0);
        }
    }

    // A label says its figures in one form, before anything was done as after.
    void labelsHaveOneFormInEveryState() {
        QCOMPARE(Label("lInfo"), QStringLiteral("共0页，当前0页"));
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 0 个文件"));
        const std::string path = MakeFile("a.txt", "abc");
        Encode(path);
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
        QGuiApplication::clipboard()->setText(FromPage(PagesOf(path)[0]));
        Click("bEnFromClipbrd");
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 1 个文件"));
        QGuiApplication::clipboard()->setText("no pages");
        Click("bEnFromClipbrd");
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 0 个文件"));
    }

    // An error that is not one of the program's own is led by what failed, in Chinese.
    void otherErrorsGetAChineseLead() {
        const std::function<void()> raises[] = {
            [] { throw std::bad_alloc(); },
            [] { throw std::length_error("basic_string::_M_create"); },
        };
        for (const auto& raise : raises) {
            FDialogs->Messages.clear();
            try {
                raise();
            } catch (...) {
                TApplication::ShowCurrentException();
            }
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            const QString& shown = FDialogs->Messages[0].Text;
            QVERIFY2(shown.contains(QStringLiteral("这一步没有做完")) && shown.endsWith(u'。'),
                     qPrintable(shown));
        }
    }

    // Escape cancels a progress box as its 取消 does, for encoding and decoding alike; the
    // box is wide enough for its title.
    void escapeCancelsTheProgressBox() {
        Encode(MakeFile("data.bin", RandomBytes(16000)));
        const QString shown = PageShown();
        int boxes = 0;
        SetProgressWatcher(0, [&](QProgressDialog& dialog) {
            ++boxes;
            QVERIFY(dialog.width() >=
                    dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
            // As the window manager would: the modal box becomes the active window.
            QApplication::setActiveWindow(&dialog);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        Encode(MakeFile("other.bin", RandomBytes(30000)));
        QCOMPARE(boxes, 1);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        QCOMPARE(PageShown(), shown); // the encoding was cancelled
        QGuiApplication::clipboard()->setText(FromPage(PagesOf(MakeFile("c.txt", "c"))[0]));
        Click("bEnFromClipbrd");
        SetProgressWatcher(0, nullptr);
        QCOMPARE(boxes, 2);
        QCOMPARE(Items(), QStringList()); // the reading was cancelled
    }

    // Tab walks each tab's controls from the top down, and along each row from the left;
    // every button of the encode and decode tabs has a key of its own, in its caption or,
    // where the caption carries no letter, in its tip, and no two keys collide.
    void tabWalksTheDesignedOrder() {
        auto* pages = Find<QTabWidget>("Pages");
        QApplication::setActiveWindow(FForm.get());
        auto walk = [&](const char* tab, int steps) {
            ShowTab(tab);
            pages->tabBar()->setFocus();
            QStringList order;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                order << QApplication::focusWidget()->objectName();
            }
            return order;
        };
        QCOMPARE(walk("tabEncode", 4), QStringList({"bBrowse", "eFileName", "bEncode", "mText"}));
        Find<QCheckBox>("cbGather")->setChecked(true); // 重新开始 takes focus only then
        QCOMPARE(walk("TabDecode", 9),
                 QStringList({"bEnFromClipbrd", "bDecodeFiles", "cbGather", "bStartOver",
                              "bDecodeUrl", "lbFiles", "bOpen", "bSave", "bSaveAll"}));
        QStringList keys;
        for (QAbstractButton* button : FForm->findChildren<QAbstractButton*>()) {
            QString text = button->text();
            int at = text.indexOf(QStringLiteral("(&"));
            if (at >= 0)
                keys << text.mid(at + 2, 1);
        }
        for (int i = 0; i < pages->count(); ++i)
            keys << pages->tabText(i).mid(pages->tabText(i).indexOf('&') + 1, 1);
        keys << Label("lFile").mid(Label("lFile").indexOf('&') + 1, 1);
        for (QShortcut* shortcut : FForm->findChildren<QShortcut*>()) {
            const QString key = shortcut->key().toString();
            // Alt and a letter stands beside the captions' letters.
            keys << (key.startsWith("Alt+") && key.size() == 5 ? key.right(1) : key);
            auto* button = qobject_cast<QAbstractButton*>(shortcut->parent());
            QVERIFY(button != nullptr);
            QVERIFY2(button->toolTip().contains(shortcut->key().toString(QKeySequence::NativeText)),
                     qPrintable(button->objectName()));
        }
        for (const char* tab : {"tabEncode", "TabDecode"})
            for (QAbstractButton* button : Find<QWidget>(tab)->findChildren<QAbstractButton*>())
                QVERIFY2(button->text().contains(QStringLiteral("(&")) ||
                             button->findChild<QShortcut*>() != nullptr,
                         qPrintable(button->objectName()));
        const int all = static_cast<int>(keys.size());
        keys.removeDuplicates();
        QCOMPARE(static_cast<int>(keys.size()), all);
        for (const char* name : {"bDecodeFiles", "bDecodeUrl", "cbGather", "bStartOver"})
            QVERIFY2(Find<QAbstractButton>(name)->text().contains(QStringLiteral("(&")), name);
    }

    // Enter presses the focused button as Space does, and the buttons' keys press them.
    void enterAndTheButtonsKeysPressThem() {
        QApplication::setActiveWindow(FForm.get());
        ShowTab("tabEncode");
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        Find<QPushButton>("bEncode")->setFocus();
        QTest::keyClick(Find<QPushButton>("bEncode"), Qt::Key_Return);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        Find<QPushButton>("bNext")->setFocus();
        QTest::keyClick(Find<QPushButton>("bNext"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前2页"));
        const std::vector<std::string> pages = PagesOf(path);
        QTest::keyClick(FForm.get(), Qt::Key_X, Qt::AltModifier); // 拷贝并转下一页
        QCOMPARE(ClipboardText(), FromPage(pages[1]));
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前3页"));
        QTest::keyClick(FForm.get(), Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        QTest::keyClick(FForm.get(), Qt::Key_Y, Qt::AltModifier); // 拷贝, its caption changed
        QTest::keyClick(FForm.get(), Qt::Key_Y, Qt::AltModifier);
        QCOMPARE(ClipboardText(), FromPage(pages[0]));
        // Another tab's keys do nothing here.
        QGuiApplication::clipboard()->setText(FromPage(pages[0]));
        QTest::keyClick(FForm.get(), Qt::Key_P, Qt::AltModifier);
        QCOMPARE(Items(), QStringList());
        ShowTab("TabDecode");
        QTest::keyClick(FForm.get(), Qt::Key_P, Qt::AltModifier); // 对剪贴板解码
        QCOMPARE(Items(), QStringList());                         // one page of three
        QVERIFY(PanelText().contains("1/3"));
    }

    // A message box with a short text is as wide as its title needs, so that no window
    // manager cuts the title.
    void messageBoxesAreWideEnoughForTheirTitle() {
        SetDialogs(nullptr);
        int width = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            width = box->width();
            needed = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100;
            box->accept();
        });
        Dialogs().Message(FForm.get(), TApplication::Title(), QStringLiteral("短"),
                          QMessageBox::Critical);
        SetDialogs(FDialogs.get());
        QVERIFY(needed > 100);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    void screenshotsOfEveryTab() {
        auto* pages = Find<QTabWidget>("Pages");
        Encode(MakeFile("data.bin", RandomBytes(16000)));
        Click("bCopy");
        Encode(MakeFile("中文名字.txt", "abc"));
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

int RunWholeWindowTest(int argc, char** argv) {
    WholeWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WholeWindowTest.moc"
