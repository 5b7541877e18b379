// The encode tab: a file encoded, its pages shown, walked and copied exactly, copied pages
// marked, files refused before anything changes, a failed or cancelled encoding leaving the
// pages as they were, and the pages copied decoding in any order.
#include "WindowTest.h"

class EncodeTabTest : public FormTestBase {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void encodingShowsPageOneAndCopiesPagesExactly() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        std::vector<std::string> pages = PagesOf(path);
        QCOMPARE(pages.size(), size_t(3));
        Encode(path);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        QCOMPARE(PageShown(), ToDisplay(pages[0]));
        Click("bCopy");
        QCOMPARE(ClipboardText(), QString::fromStdString(pages[0]));
        QVERIFY(ClipboardText().startsWith("========= ZOLK 附件，由 ZOLK附件工具(请到"));
        QVERIFY(ClipboardText().endsWith(QString(80, '=') + "\r\n"));
    }

    void arrowsWalkThePagesWithoutWrapping() {
        std::string path = MakeFile("data.bin", RandomBytes(16000));
        std::vector<std::string> pages = PagesOf(path);
        Encode(path);
        struct TStep {
            const char* Button;
            int Page;       // shown afterwards
            int CopiedPage; // on the clipboard afterwards, 0: unchanged
        };
        const TStep steps[] = {
            {"bPrev", 1, 0},  {"bFirst", 1, 0},       {"bNext", 2, 0}, {"bLast", 3, 0},
            {"bNext", 3, 0},  {"bCopyAndNext", 3, 3}, {"bPrev", 2, 0}, {"bCopyAndNext", 3, 2},
            {"bFirst", 1, 0}, {"bCopyAndNext", 2, 1},
        };
        for (const TStep& step : steps) {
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

    // Under the pages: the file they are of, its size and the settings they were made with;
    // when the field names another file, that it is not encoded yet and which button makes
    // its pages; a refused encoding, why, and whose pages are still shown.
    void thePagesShownNameTheirFile() {
        auto* caption = Find<QLabel>("lPagesOf");
        auto fits = [&] {
            return caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width();
        };
        QCOMPARE(caption->text(), QString());
        std::string report = MakeFile("report.bin", RandomBytes(16000));
        Encode(report);
        const QString pages = QStringLiteral("“report.bin”的页（15.6 KB，分页 7600，已压缩）");
        QCOMPARE(caption->text(), QStringLiteral("现为") + pages + QStringLiteral("。"));
        FDialogs->Answers << QString::fromStdString(MakeFile("notes.txt", "notes"));
        Click("bBrowse");
        QCOMPARE(caption->text(), QStringLiteral("“notes.txt”未编码，按“编码”生成它的页；现为") +
                                      pages + QStringLiteral("。"));
        QVERIFY(fits());
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        // Back to the file shown, by another spelling of its path.
        Find<QLineEdit>("eFileName")
            ->setText(QString::fromStdString(FFolder->Path("./report.bin")));
        QCOMPARE(caption->text(), QStringLiteral("现为") + pages + QStringLiteral("。"));
        FDialogs->Messages.clear();
        Encode(MakeFile("empty.txt", ""));
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(caption->text(),
                 QStringLiteral("未能编码“empty.txt”：文件不能为空；现为“report.bin”的页。"));
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        // Recovery pages are named; a long name keeps its start and its extension.
        TSetting setting;
        setting.Load();
        setting.FRecoveryPages = "2";
        setting.Save();
        Stop();
        Start();
        const std::string longName = "长" + std::string(100, 'n') + "的名字.txt";
        Encode(MakeFile(longName, "abc"));
        QCOMPARE(Find<QLabel>("lPagesOf")->text(),
                 QStringLiteral(
                     "现为“长nnnnnnnnnn…nnnnn的名字.txt”的页（3 字节，分页 7600，已压缩，含 2 "
                     "页恢复页）。"));
        caption = Find<QLabel>("lPagesOf");
        QVERIFY(fits());
    }

    // A recovery page is marked as such under the page, as the web page marks it, and the
    // data pages are not; the page text, which is copied, stays the page alone.
    void recoveryPagesAreMarked() {
        TSetting setting;
        setting.FRecoveryPages = "2";
        setting.Save();
        Stop();
        Start();
        const std::string path = MakeFile("data.bin", RandomBytes(16000));
        Encode(path);
        auto* caption = Find<QLabel>("lPagesOf");
        const QString pages =
            QStringLiteral("现为“data.bin”的页（15.6 KB，分页 7600，已压缩，含 2 页恢复页）。");
        QCOMPARE(Label("lInfo"), QStringLiteral("共5页，当前1页"));
        QCOMPARE(caption->text(), pages);
        const QString dataColour = caption->palette().color(QPalette::WindowText).name();
        const struct {
            const char* Button;
            QString Caption;
        } steps[] = {
            {"bNext", pages},
            {"bNext", pages},
            {"bNext", QStringLiteral("恢复页 1/2：缺页时用它补回，也请贴出。") + pages},
            {"bLast", QStringLiteral("恢复页 2/2：缺页时用它补回，也请贴出。") + pages},
            {"bFirst", pages},
        };
        // The mark whole, the caption shortened where the two do not fit, whole in the tip.
        for (const auto& step : steps) {
            Click(step.Button);
            QCOMPARE(caption->toolTip(), step.Caption);
            QVERIFY(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width());
            const QString mark = step.Caption.left(step.Caption.size() - pages.size());
            QVERIFY2(caption->text().startsWith(mark) &&
                         caption->text().endsWith(QStringLiteral("2 页恢复页）。")),
                     qPrintable(caption->text()));
            QCOMPARE(caption->palette().color(QPalette::WindowText).name() != dataColour,
                     step.Caption != pages);
        }
        Click("bLast");
        Click("bCopy");
        QVERIFY(ClipboardText().startsWith(QStringLiteral("========= ZOLK 附件")));
        QVERIFY(!ClipboardText().contains(QStringLiteral("恢复页")));
        // Another file in the field: said after the mark.
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(MakeFile("n.txt", "n")));
        QVERIFY2(caption->toolTip().startsWith(
                     QStringLiteral("恢复页 2/2：缺页时用它补回，也请贴出。“n.txt”未编码")),
                 qPrintable(caption->toolTip()));
    }

    void beforeEncodingArrowsDoNothingAndCopyEmptiesTheClipboard() {
        for (const char* arrow : {"bFirst", "bPrev", "bNext", "bLast"})
            Click(arrow);
        QCOMPARE(Label("lInfo"), QStringLiteral("共0页，当前0页"));
        QCOMPARE(PageShown(), QString());
        Click("bCopyAndNext");
        QCOMPARE(ClipboardText(), QString());
        QVERIFY(FDialogs->Messages.empty());
    }

    // Each refusal says what the field names, and ends in a Chinese full stop.
    void missingFileIsRefusedBeforeAnythingChanges() {
        const std::pair<std::string, std::string> cases[] = {
            {"", "文件未找到：“文件”框是空的，请用“浏览”选择要编码的文件。"},
            {FFolder->Path(),
             "文件未找到：“" + FFolder->Path() + "”是文件夹，请选择其中的一个文件。"},
            {FFolder->Path("missing"), "文件未找到：“" + FFolder->Path("missing") + "”不存在。"},
        };
        for (const auto& [name, message] : cases) {
            FDialogs->Messages.clear();
            Encode(name);
            QCOMPARE(FDialogs->Messages.size(), size_t(1));
            QCOMPARE(FDialogs->Messages[0].Text, QString::fromStdString(message));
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
        SetProgressWatcher(0, [&](QProgressDialog& dialog) {
            title = dialog.windowTitle();
            maximum = dialog.maximum();
            auto* cancel = dialog.findChild<QPushButton*>();
            button = cancel->text();
            cancel->click();
        });
        Encode(MakeFile("other.bin", RandomBytes(30000)));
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

    // The page shown says whether it was copied, until the next encoding; the last page
    // says that it has no next one; Enter in the file field encodes.
    void copiedPagesAreMarked() {
        Find<QLineEdit>("eFileName")
            ->setText(QString::fromStdString(MakeFile("data.bin", RandomBytes(16000))));
        QTest::keyClick(Find<QLineEdit>("eFileName"), Qt::Key_Return);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        auto copy = [&] { return Find<QPushButton>("bCopy")->text(); };
        auto copyAndNext = [&] { return Find<QPushButton>("bCopyAndNext")->text(); };
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        Click("bCopyAndNext");
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        Click("bPrev");
        QCOMPARE(copy(), QStringLiteral("已拷贝"));
        Click("bLast");
        QCOMPARE(copyAndNext(), QStringLiteral("拷贝（最后一页）"));
        Click("bCopy");
        QCOMPARE(copy(), QStringLiteral("已拷贝"));
        QCOMPARE(Find<QLabel>("lInfo")->toolTip(), QStringLiteral("已拷贝第 1, 3 页，共 2 页"));
        Click("bFirst");
        QCOMPARE(copyAndNext(), QStringLiteral("拷贝并转下一页"));
        Encode(MakeFile("data.bin", RandomBytes(16000, 2)));
        QCOMPARE(copy(), QStringLiteral("拷贝"));
        QCOMPARE(Find<QLabel>("lInfo")->toolTip(), QStringLiteral("尚未拷贝任何一页"));
    }

    // A pipe is not a file to encode; a file whose size the system gives as 0 is read.
    void specialFilesAreNamedOrRead() {
        std::string fifo = FFolder->Path("pipe");
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        Encode(fifo);
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(FDialogs->Messages[0].Text, QStringLiteral("“pipe”不是普通文件，不能编码"));
        Encode("/proc/self/status");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(Label("lInfo"), QStringLiteral("共1页，当前1页"));
    }

    void browseProposesTheLastChoice() {
        FDialogs->Answers << "/first/choice"
                          << "";
        Click("bBrowse");
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QStringLiteral("/first/choice"));
        Click("bBrowse"); // cancelled
        QCOMPARE(Find<QLineEdit>("eFileName")->text(), QStringLiteral("/first/choice"));
        QCOMPARE(FDialogs->Asked, QStringList({"open:", "open:/first/choice"}));
    }

    void copiedPagesDecodeInAnyOrder() {
        std::string content = RandomBytes(40000, 7);
        std::string path = MakeFile("photo.jpg", content);
        Encode(path);
        std::vector<QString> copied;
        for (size_t i = 0; i <= PagesOf(path).size(); ++i) {
            Click("bCopyAndNext");
            if (copied.empty() || copied.back() != ClipboardText())
                copied.push_back(ClipboardText());
        }
        QCOMPARE(copied.size(), PagesOf(path).size());
        std::shuffle(copied.begin(), copied.end(), std::mt19937(3));
        std::string thread;
        for (const QString& page : copied)
            thread += "回复：\r\n" + page.toStdString();
        TFoundFiles found;
        DecodeText(thread, found);
        QCOMPARE(found.size(), size_t(1));
        QVERIFY(RecordContent(*found[0]) == content);
    }
};

int RunEncodeTabTest(int argc, char** argv) {
    EncodeTabTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EncodeTabTest.moc"
