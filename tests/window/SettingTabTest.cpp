// The settings tab: the stored settings shown, checked and stored again.
#include <cstring>

#include "app/TypedSettings.h"
#include "WindowTest.h"

class SettingTabTest : public FormTestBase {
    Q_OBJECT

private:
    // A new TSetting is loaded at every call, so the result is what the store holds at that
    // moment.
    TSetting Stored() {
        TSetting setting;
        setting.Load();
        return setting;
    }

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    // Nothing was saved before, so these are the defaults: mode 1 and 7600 characters a page.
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
        Find<QLineEdit>("ePageSize")->setText("  $64");
        QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsEdited));
        Click("bSaveSetting");
        // Said beside the button, until the tab is shown again or edited.
        QCOMPARE(Label("lSettingSaved"), QStringLiteral("设置已保存"));
        TSetting stored = Stored();
        QCOMPARE(stored.FPageSize, 100);
        QCOMPARE(stored.FZipMode, 0);
        QCOMPARE(stored.FNoZipExts, std::string("ZIP|Rar"));
        // 300 bytes, not compressed: 400 payload characters, pages of 100.
        ShowTab("tabEncode");
        Encode(MakeFile("a.txt", std::string(300, 'a')));
        QCOMPARE(Label("lInfo"), QStringLiteral("共4页，当前1页"));
    }

    // A page size or a number of recovery pages that does not read, or that lies outside
    // what a forum post can carry or sensible page counts, is refused with what is valid,
    // and nothing of the tab is stored.
    void settingsThatDoNotReadAreRefused() {
        struct TCase {
            const char* Field;
            const char* Text;
            const char* Message;
        };
        const TCase cases[] = {
            {"ePageSize", "-1", "分页大小设置错误"},
            {"ePageSize", "abc", "分页大小设置错误"},
            {"ePageSize", "", "分页大小设置错误"},
            {"ePageSize", "7600 ", "分页大小设置错误"},
            {"ePageSize", "2147483648", "分页大小设置错误"},
            {"ePageSize", "0", "分页大小设置错误"},
            {"ePageSize", "-5", "分页大小设置错误"},
            {"ePageSize", "1", "分页大小设置错误"},
            {"ePageSize", "99", "分页大小设置错误"},
            {"ePageSize", "1000001", "分页大小设置错误"},
            {"eRecoveryPages", "10001", "恢复页设置错误"},
            {"eRecoveryPages", "101%", "恢复页设置错误"},
            {"eZipExcept", "zip\nrar", "不压缩的文件后缀名设置错误"},
            {"eRecoveryPages", "-1", "恢复页设置错误"},
            {"eRecoveryPages", "x", "恢复页设置错误"},
            {"eRecoveryPages", "10 %", "恢复页设置错误"},
            {"eRecoveryPages", "%", "恢复页设置错误"},
            {"eRecoveryPages", "", "恢复页设置错误"},
        };
        for (const TCase& c : cases) {
            FDialogs->Messages.clear();
            ShowTab("tabSetting");
            Click("bDiscardSetting"); // the last case's edits
            Find<QComboBox>("cbZipMode")->setCurrentIndex(2);
            Find<QLineEdit>("ePageSize")->setText("100");
            Find<QLineEdit>(c.Field)->setText(c.Text);
            Click("bSaveSetting");
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            const QString shown = FDialogs->Messages[0].Text;
            QVERIFY2(shown.startsWith(QString::fromUtf8(c.Message) + QStringLiteral("：")) &&
                         shown.contains(QStringLiteral("应为")),
                     qPrintable(shown));
            // Nothing was saved, and the tab says so.
            QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsEdited));
            QCOMPARE(Stored().FZipMode, 1);
            QCOMPARE(Stored().FPageSize, 7600);
            ShowTab("tabHelp");
        }
    }

    // Recovery pages are numbered on after the data pages, and the window's pages, copied
    // one by one, rebuild the file with as many data pages lost as recovery pages written.
    // A value that makes no sense is refused where it is typed, as its field is left, with
    // what is valid and no box; the field stays marked until what is typed reads.
    void valuesAreRefusedWhereTyped() {
        ShowTab("tabSetting");
        struct TCase {
            const char* Field;
            const char* Text;
            const char* Valid;
        };
        const TCase cases[] = {
            {"ePageSize", "0", "应为 100 到 1000000 的整数"},
            {"ePageSize", "-5", "应为 100 到 1000000 的整数"},
            {"ePageSize", "1", "应为 100 到 1000000 的整数"},
            {"ePageSize", "abc", "应为 100 到 1000000 的整数"},
            {"eRecoveryPages", "-1", "应为 0 到 10000 的页数"},
            {"eRecoveryPages", "200%", "应为 0 到 10000 的页数"},
        };
        for (const TCase& c : cases) {
            auto* field = Find<QLineEdit>(c.Field);
            field->setText(QString::fromUtf8(c.Text));
            emit field->editingFinished();
            const QString shown = Label("lSettingInvalid");
            QVERIFY2(field->property("refused").toBool(), c.Text);
            QVERIFY2(shown.contains(QStringLiteral("“%1”无效").arg(QString::fromUtf8(c.Text))) &&
                         shown.contains(QString::fromUtf8(c.Valid)) && shown.endsWith(u'。'),
                     qPrintable(shown));
            // Typed again, it is checked as it is typed: a value that reads unmarks it.
            field->setText(std::string_view(c.Field) == "ePageSize" ? "8000" : "2");
            QVERIFY(!field->property("refused").toBool());
            QCOMPARE(Label("lSettingInvalid"), QString());
        }
        QVERIFY(FDialogs->Messages.empty());
        // Saving a refused value marks its field too, beside the box.
        Find<QLineEdit>("ePageSize")->setText("0");
        Click("bSaveSetting");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(Find<QLineEdit>("ePageSize")->property("refused").toBool());
        QVERIFY(Label("lSettingInvalid").contains(QStringLiteral("应为 100 到 1000000 的整数")));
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
        // 300 bytes make 400 characters, hence four data pages of 100; 50% of four adds two
        // recovery pages, six in all.
        QCOMPARE(Label("lInfo"), QStringLiteral("共6页，当前1页"));
        QStringList copied;
        for (int page = 1; page <= 6; ++page) {
            Click("bCopyAndNext");
            copied << ClipboardText();
        }
        QCOMPARE(Label("lInfo"), QStringLiteral("共6页，当前6页"));
        // Index 4 is page 5, the first recovery page; page 4 is still a data page.
        QVERIFY(copied[4].contains("ZOLKRcvM") && !copied[3].contains("ZOLKRcvM"));
        // Pages 6, 3, 5 and 4 in that order: data pages 1 and 2 are left out, as many as there are
        // recovery pages to replace them.
        QByteArray thread = (copied[5] + copied[2] + copied[4] + copied[3]).toUtf8();
        FForm->DecodeText(thread.data(), static_cast<std::size_t>(thread.size()));
        std::string saved = FFolder->Path("saved.bin");
        // The answer must be queued before the click, as the save dialog takes it while the click
        // is being handled.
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
        Stop();
        Start();
        FDialogs->Messages.clear();
        Encode(MakeFile("a.txt", "abc"));
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(
            FDialogs->Messages[0].Text.startsWith(QStringLiteral("恢复页设置“many”无效（设置文件")),
            qPrintable(FDialogs->Messages[0].Text));
        QCOMPARE(Label("lInfo"), QStringLiteral("共0页，当前0页"));
    }

    // A stored value outside the typed settings' ranges (a store of an earlier version)
    // still loads and is shown, and stops the encoding with what is valid, naming the store.
    void storedValuesOutsideTheRangesStopTheEncoding() {
        struct TCase {
            std::int32_t PageSize;
            const char* Recovery;
            const char* Message;
        };
        const TCase cases[] = {
            {1, "0", "分页大小设置“1”无效（设置文件"},
            {-5, "0", "分页大小设置“-5”无效（设置文件"},
            {7600, "1000%", "恢复页设置“1000%”无效（设置文件"},
        };
        for (const TCase& c : cases) {
            TSetting old;
            old.FPageSize = c.PageSize;
            old.FRecoveryPages = c.Recovery;
            old.Save();
            Stop();
            Start();
            ShowTab("tabSetting");
            QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QString::number(c.PageSize));
            FDialogs->Messages.clear();
            Encode(MakeFile("a.txt", "abc"));
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            const QString shown = FDialogs->Messages[0].Text;
            QVERIFY2(shown.startsWith(QString::fromUtf8(c.Message)) &&
                         shown.contains(QStringLiteral("应为")),
                     qPrintable(shown));
            QCOMPARE(Label("lInfo"), QStringLiteral("共0页，当前0页"));
        }
    }

    // An edit says at once that the tab is not saved; leaving the tab keeps it shown until
    // it is saved (保存, or Enter in any field) or discarded; closing the window drops it.
    void unsavedEditsStayShownUntilSavedOrDiscarded() {
        ShowTab("tabSetting");
        Find<QLineEdit>("ePageSize")->setText("1234");
        Click("bSaveSetting");
        QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsSaved));
        QVERIFY(!Find<QPushButton>("bDiscardSetting")->isEnabled());
        Find<QLineEdit>("ePageSize")->setText("2345");
        QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsEdited));
        Find<QComboBox>("cbZipMode")->setCurrentIndex(2);
        ShowTab("tabHelp");
        ShowTab("tabSetting");
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("2345"));
        QCOMPARE(Find<QComboBox>("cbZipMode")->currentIndex(), 2);
        QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsEdited));
        QCOMPARE(Stored().FPageSize, 1234);
        // Discarded: the stored settings again.
        Click("bDiscardSetting");
        QCOMPARE(Find<QLineEdit>("ePageSize")->text(), QStringLiteral("1234"));
        QCOMPARE(Find<QComboBox>("cbZipMode")->currentIndex(), 1);
        QCOMPARE(Label("lSettingSaved"), QString());
        // Enter in each field saves as 保存 does.
        for (const char* field : {"ePageSize", "eZipExcept", "eRecoveryPages"}) {
            Find<QLineEdit>("ePageSize")->setText(QString::number(3000 + std::strlen(field)));
            QTest::keyClick(Find<QLineEdit>(field), Qt::Key_Return);
            QCOMPARE(Label("lSettingSaved"), QString::fromUtf8(kChineseSettingsSaved));
            QCOMPARE(Stored().FPageSize, static_cast<std::int32_t>(3000 + std::strlen(field)));
        }
        Find<QLineEdit>("ePageSize")->setText("4567");
        FForm->close();
        QCOMPARE(Stored().FPageSize, 3014);
    }

    // An unknown stored mode shows no selection, and is refused until one is chosen.
    void unknownZipModeShowsNoSelectionAndMustBeChosen() {
        TSetting seven;
        seven.FZipMode = 7;
        seven.Save();
        Stop();
        Start();
        ShowTab("tabSetting");
        QCOMPARE(Find<QComboBox>("cbZipMode")->currentIndex(), -1);
        FDialogs->Messages.clear();
        Click("bSaveSetting");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.startsWith(QStringLiteral("压缩方式设置错误：")));
        QCOMPARE(Stored().FZipMode, 7);
        Find<QComboBox>("cbZipMode")->setCurrentIndex(2);
        Click("bSaveSetting");
        QCOMPARE(Stored().FZipMode, 2);
    }

    void webAddressOpensInTheBrowser() {
        QTest::mouseClick(Find<QLabel>("Label9"), Qt::LeftButton);
        QCOMPARE(FDialogs->Opened.size(), size_t(1));
        QCOMPARE(FDialogs->Opened[0], QUrl(ZOLK_HOMEPAGE));
    }

    void fileOnTheCommandLineWaitsInTheEncodeTab() {
        // The relative name is completed with the current directory and put in the field, with the
        // encode tab brought to the front.
        FForm->OpenFileArgument("relative.txt");
        QCOMPARE(Find<QTabWidget>("Pages")->currentWidget()->objectName(),
                 QStringLiteral("tabEncode"));
        QCOMPARE(Find<QLineEdit>("eFileName")->text(),
                 QDir::current().absoluteFilePath("relative.txt"));
    }
};

// Returns 0 when all tests passed, as qExec does.
int RunSettingTabTest(int argc, char** argv) {
    SettingTabTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingTabTest.moc"
