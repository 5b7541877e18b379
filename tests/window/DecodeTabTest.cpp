// The decode tab: the clipboard, files and drops read, the files found listed with their
// report, saving and opening them.
#include "WindowTest.h"

#include "app/ReadingReport.h"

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
        FFirst = RandomBytes(16000, 11);
        FSecond = "second file";
        std::vector<std::string> first = PagesOf(MakeFile("first.bin", FFirst));
        std::vector<std::string> second = PagesOf(MakeFile("second.txt", FSecond));
        std::vector<std::string> partial = PagesOf(MakeFile("partial.bin", RandomBytes(16000, 12)));
        std::string post = "\r\n楼主辛苦了！\r\n";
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
        QString missing = PanelText();
        QVERIFY2(missing.contains("partial.bin") && missing.contains("缺第 2 页"),
                 qPrintable(missing));
    }

    // The clipboard as a program that copies bytes leaves it, with HTML beside the text
    // when given, as a browser's copy has it.
    static void SetClipboard(const std::string& text, const std::string& html = "") {
        auto* data = new QMimeData;
        data->setData("text/plain;charset=utf-8", QByteArray::fromStdString(text));
        if (!html.empty())
            data->setData("text/html", QByteArray::fromStdString(html));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Saves every file listed into a new folder of the test's and says whether they are the
    // thread's files, byte for byte.
    bool SavesTheThreadsFiles(const TWebThread& thread, const std::string& folder) {
        std::filesystem::create_directory(FFolder->Path(folder));
        FDialogs->Answers << QString::fromStdString(FFolder->Path(folder));
        Click("bSaveAll");
        return ReadTestFile(FFolder->Path(folder + "/" + thread.Names[0])) == thread.Contents[0] &&
               ReadTestFile(FFolder->Path(folder + "/" + thread.Names[1])) == thread.Contents[1];
    }

    // The threads every front end's tests read: once all files are saved into one folder,
    // the panel beside the list shows each file as the application layer words it, and
    // the files that could not be saved are named in one message.
    void showsTheReportOfEveryThreadAsTheApplicationLayerGivesIt() {
        int row = 0;
        for (const TReportThread& thread : ReportThreads(FFolder->Path())) {
            const std::string folder = FFolder->Path("report" + std::to_string(++row));
            std::filesystem::create_directory(folder);
            SetClipboard(thread.Text);
            Click("bEnFromClipbrd");
            FDialogs->Messages.clear();
            FDialogs->Answers << QString::fromStdString(folder);
            Click("bSaveAll");
            std::string expected, failures;
            for (const std::string& file : thread.Saved) {
                expected += InFolder(file, folder);
                if (std::size_t at = file.find("  不能保存："); at != std::string::npos)
                    failures += "\n" + file.substr(0, file.find('\n')) + "：" +
                                InFolder(file.substr(at + 17, file.size() - at - 18), folder);
            }
            QCOMPARE(PanelText().toStdString(), expected);
            if (failures.empty()) {
                QVERIFY2(FDialogs->Messages.empty(), thread.Name.c_str());
            } else {
                QCOMPARE(FDialogs->Messages.size(), size_t(1));
                QCOMPARE(FDialogs->Messages[0].Text.toStdString(), "以下文件未能保存：" + failures);
            }
        }
    }

    void decodesAThreadAsTheWebHandsItOver() {
        TWebThread thread;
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
        // A copy of a forum page with anti-copy junk: its text keeps the junk a person does
        // not see, its HTML holds it in the elements the page hides.
        SetClipboard(JunkAtLineEnds(thread.Text), HtmlPageWithJunk(thread.Text));
        Click("bEnFromClipbrd");
        QCOMPARE(Items(), names);
        QVERIFY(SavesTheThreadsFiles(thread, "copied with junk"));
    }

    // Rows follow the font's line spacing, so that no descender is cut ("big100.bin" read
    // as "biq100.bin" in rows of 12 pixels), at the designed font and at a scaled one.
    void listRowsAreAsHighAsTheFontsLines() {
        auto* list = Find<QListWidget>("lbFiles");
        for (int pixels : {12, 24}) {
            QFont font = list->font();
            font.setPixelSize(pixels);
            list->setFont(font);
            DecodeThread();
            const int line = list->fontMetrics().lineSpacing();
            QVERIFY2(list->visualItemRect(list->item(0)).height() >= line,
                     qPrintable(QString::number(pixels)));
            QVERIFY(list->visualItemRect(list->item(0)).height() <= line + 4);
            QCOMPARE(list->visualItemRect(list->item(1)).top(),
                     list->visualItemRect(list->item(0)).bottom() + 1);
        }
    }

    // Pages lost and rebuilt from recovery pages are named beside the list; with one lost
    // too many, so is what would still rebuild the file.
    void recoveryPagesAreShownBesideTheList() {
        std::string bytes = RandomBytes(9000, 21);
        TPostedFile file(FFolder->Path(), "lost.bin", bytes, 1000, 2);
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
        QString shown = PanelText();
        QCOMPARE(shown, QStringLiteral("lost.bin\n  12/12 页，8.8 KB\n  第 4-5 页由恢复页重建\n"));
        DecodeClipboard(thread(3));
        QCOMPARE(Items(), QStringList());
        shown = PanelText();
        QCOMPARE(
            shown,
            QStringLiteral(
                "lost.bin\n  9/12 页\n  缺第 4-6 页\n  恢复组 1 缺第 4-6 页，再有 1 页即可重建\n"));
        // A page whose block fails its check is told from one that never came.
        std::string damaged;
        for (std::size_t i = 0; i < file.DataPages.size(); ++i) {
            std::string page = file.DataPages[i];
            if (i == 3) {
                std::size_t at = page.find("\r\n") + 2 + 150;
                page[at] = page[at] == 'A' ? 'B' : 'A';
            }
            if (i != 6)
                damaged += page;
        }
        DecodeClipboard(damaged);
        shown = PanelText();
        QCOMPARE(shown, QStringLiteral(
                            "lost.bin\n  10/12 页\n  缺第 7 页\n  第 4 页已损坏（校验不符）\n"));
        DecodeClipboard(damaged + file.RecoveryPages[0] + file.RecoveryPages[1]);
        QCOMPARE(Items(), QStringList({"lost.bin"}));
    }

    // What the panel shows fits its width, and no wrap parts a figure from its unit or its
    // word: a file of many pages and kilobytes, and one whose recovery group is a page short.
    void thePanelWrapsWithoutPartingAFigure() {
        TPostedFile many(FFolder->Path(), "many.bin", RandomBytes(60000, 8), 100, 0);
        TPostedFile lost(FFolder->Path(), "lost.bin", RandomBytes(9000, 21), 1000, 2);
        std::string text;
        for (const std::string& page : many.DataPages)
            text += page;
        for (std::size_t i = 0; i < lost.DataPages.size(); ++i)
            if (i < 3 || i >= 6)
                text += lost.DataPages[i];
        for (const std::string& page : lost.RecoveryPages)
            text += page;
        ShowTab("TabDecode");
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        DecodeClipboard(text);
        QCOMPARE(PanelText(), QStringLiteral("lost.bin\n  9/12 页\n  缺第 4-6 页\n"
                                             "  恢复组 1 缺第 4-6 页，再有 1 页即可重建\n"
                                             "many.bin\n  %1/%1 页，58.6 KB\n")
                                  .arg(many.DataPages.size()));
        auto* panel = Find<QPlainTextEdit>("mMissing");
        QVERIFY(panel->document()->toRawText().contains(QStringLiteral("58.6\u00A0KB")));
        const int width =
            panel->viewport()->width() - 2 * static_cast<int>(panel->document()->documentMargin());
        int wrapped = 0;
        for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            wrapped += line.startsWith("    ") ? 1 : 0;
            QVERIFY2(block.layout()->lineCount() <= 1 &&
                         panel->fontMetrics().horizontalAdvance(line) <= width,
                     qPrintable(line));
            const QString part = line.trimmed();
            for (const char* unit : {"页", "KB", "MB", "字节"})
                QVERIFY2(!part.startsWith(QString::fromUtf8(unit)), qPrintable(line));
            for (const char* word : {"第", "组"})
                QVERIFY2(!part.endsWith(QString::fromUtf8(word)), qPrintable(line));
            QVERIFY2(part.isEmpty() || !part.back().isDigit(), qPrintable(line));
        }
        QVERIFY(wrapped > 0); // the recovery group's line does not fit in one
    }

    void emptyClipboardFindsNothingAndTheButtonsDoNothing() {
        DecodeThread();
        QGuiApplication::clipboard()->clear();
        Click("bEnFromClipbrd");
        QCOMPARE(Label("lFoundFiles"), QStringLiteral("发现 0 个文件"));
        QVERIFY(Items().isEmpty());
        QVERIFY(PanelText().startsWith("剪贴板是空的。"));
        Click("bSave");
        Click("bOpen");
        QVERIFY(FDialogs->Asked.isEmpty());
        FDialogs->Answers << QString::fromStdString(FFolder->Path());
        Click("bSaveAll"); // the picker shows all the same, titled with what it chooses
        QCOMPARE(FDialogs->Asked,
                 QStringList(
                     {"folder:ZOLK 附件工具 1.0 - 选择把全部文件保存到的文件夹|" + Downloads()}));
        QVERIFY(FDialogs->Opened.empty());
        QVERIFY(FDialogs->Messages.empty());
        // and the hint stays beside the empty list
        QVERIFY(PanelText().startsWith("剪贴板是空的。"));
    }

    // A clipboard that yields no file says what it holds, and what to copy instead.
    void clipboardWithNothingUsableSaysWhatItHolds() {
        struct TCase {
            const char* Name;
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
            DecodeThread();
            if (c.Data)
                QGuiApplication::clipboard()->setMimeData(c.Data());
            else
                QGuiApplication::clipboard()->clear();
            Click("bEnFromClipbrd");
            QString shown = PanelText();
            QVERIFY2(shown.startsWith(QString::fromUtf8(c.Shown)), c.Name);
            QVERIFY2(shown.contains("Ctrl+A"), c.Name);
        }
        // A text whose file misses pages is no text without pages.
        DecodeClipboard(PagesOf(MakeFile("big.bin", RandomBytes(16000, 4)))[1]);
        QVERIFY(PanelText().contains("\n  1/3 页\n  缺第 1, 3 页"));
    }

    void saveWritesTheSelectedFileWhereThePersonSays() {
        DecodeThread();
        Find<QListWidget>("lbFiles")->setCurrentRow(1);
        std::string target = FFolder->Path("saved as.txt");
        WriteTestFile(target, "replaced without a question");
        FDialogs->Answers << QString::fromStdString(target) << "";
        Click("bSave");
        QCOMPARE(FDialogs->Asked, QStringList({"save:" + Downloads() + "/second.txt"}));
        QVERIFY(ReadTestFile(target) == FSecond);
        Click("bSave"); // cancelled
        QVERIFY(ReadTestFile(target) == FSecond);
    }

    // A double click or Enter on a found file saves it, as 保存 does.
    void doubleClickOrEnterOnAFileSavesIt() {
        DecodeThread();
        QApplication::setActiveWindow(FForm.get());
        ShowTab("TabDecode");
        auto* list = Find<QListWidget>("lbFiles");
        list->setCurrentRow(1);
        list->setFocus();
        const std::string target = FFolder->Path("by enter.txt");
        FDialogs->Answers << QString::fromStdString(target);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(ReadTestFile(target) == FSecond);
        const std::string other = FFolder->Path("by double click.txt");
        FDialogs->Answers << QString::fromStdString(other);
        const QRect row = list->visualItemRect(list->item(1));
        // As a person's double click comes: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(ReadTestFile(other) == FSecond);
        QCOMPARE(FDialogs->Asked.filter("save:").size(), 2);
    }

    // A save says what it did beside the list, without a box: one file, or all of them with
    // those skipped and those that failed; the next reading clears it.
    void savesAreConfirmedBesideTheList() {
        DecodeThread();
        std::string target = FFolder->Path("one.txt");
        FDialogs->Answers << QString::fromStdString(target);
        Click("bSave");
        QCOMPARE(Find<QLabel>("lSaved")->toolTip(), QString::fromStdString("已保存到 " + target));
        QCOMPARE(Label("lSaved").remove(u'\n'), QString::fromStdString("已保存到 " + target));
        const std::string folder = FFolder->Path("all");
        std::filesystem::create_directory(folder);
        WriteTestFile(folder + "/second.txt", "another content");
        FDialogs->Answers << QString::fromStdString(folder);
        Click("bSaveAll"); // the existing second.txt is skipped (the question's default)
        QCOMPARE(Find<QLabel>("lSaved")->toolTip(),
                 QString::fromStdString("已保存 1 个文件到 " + folder + "，跳过 1 个"));
        QVERIFY(Label("lSaved").remove(u'\n').startsWith(QStringLiteral("已保存 1 个文件到 ")));
        QVERIFY(Label("lSaved").remove(u'\n').endsWith(QStringLiteral("/all，跳过 1 个")));
        QVERIFY(FDialogs->Messages.empty());
        DecodeThread();
        QCOMPARE(Label("lSaved"), QString());
    }

    // Each save's message replaces the last one, beside the list and in the panel; a path
    // too long for the label is shortened in its folder, never in its name.
    void eachSaveReplacesTheLastMessage() {
        DecodeThread();
        auto* saved = Find<QLabel>("lSaved");
        auto* panel = Find<QPlainTextEdit>("mMissing");
        const std::string nowhere = FFolder->Path("no such folder/one.txt");
        FDialogs->Answers << QString::fromStdString(nowhere);
        Click("bSave");
        QCOMPARE(saved->toolTip(),
                 QString::fromStdString("未能保存到 " + nowhere + "，原因见左侧。"));
        QVERIFY(panel->toPlainText().contains(QStringLiteral("不能保存：")));
        const std::string good = FFolder->Path("one.txt");
        FDialogs->Answers << QString::fromStdString(good);
        Click("bSave");
        QCOMPARE(saved->toolTip(), QString::fromStdString("已保存到 " + good));
        QVERIFY2(!panel->toPlainText().contains(QStringLiteral("不能保存")),
                 qPrintable(panel->toPlainText()));
        std::string deep = FFolder->Path();
        for (int i = 0; i < 6; ++i)
            deep += "/a-folder-with-a-long-name-" + std::to_string(i);
        std::filesystem::create_directories(deep);
        const QString name = QStringLiteral("a-long-file-name-kept-whole.txt");
        FDialogs->Answers << QString::fromStdString(deep) + "/" + name;
        Click("bSave");
        const QStringList lines = saved->text().split(u'\n');
        QVERIFY2(saved->text().contains(QChar(0x2026)) &&
                     saved->text().remove(u'\n').endsWith(u'/' + name),
                 qPrintable(saved->text()));
        QVERIFY(lines.size() * saved->fontMetrics().lineSpacing() <= saved->height());
        for (const QString& line : lines)
            QVERIFY2(saved->fontMetrics().horizontalAdvance(line) <= saved->width(),
                     qPrintable(line));
    }

    // Each file's name takes one line of the panel, elided in the middle when it is long,
    // the whole name in the line's tip; a complete file's size tells two of one name apart.
    void thePanelGivesEachNameOneLine() {
        const std::string longName = "a-rather-long-name-of-a-file-from-the-forum.bin";
        std::string text = PagesOf(MakeFile(longName, RandomBytes(20000, 3)))[0];
        std::filesystem::create_directory(FFolder->Path("x"));
        std::filesystem::create_directory(FFolder->Path("y"));
        text += PagesOf(MakeFile("x/same.txt", "short"))[0];
        text += PagesOf(MakeFile("y/same.txt", std::string(2000, 'y')))[0];
        DecodeClipboard(text);
        auto* panel = Find<QPlainTextEdit>("mMissing");
        QStringList lines = panel->toPlainText().split('\n');
        QVERIFY2(lines[0].contains(QChar(0x2026)) && lines[0].startsWith("a-r") &&
                     lines[0].endsWith(".bin"),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("  1/4 页"));
        QVERIFY(lines.contains(QStringLiteral("  1/1 页，5 字节")));
        QVERIFY(lines.contains(QStringLiteral("  1/1 页，2.0 KB")));
        // Every line stands in one line of the panel: nothing wraps.
        ShowTab("TabDecode");
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next())
            QVERIFY2(block.layout()->lineCount() == 1,
                     qPrintable(block.text() + " " + QString::number(block.layout()->lineCount())));
        // The tip over the first line names the file whole.
        QPoint over = panel->cursorRect(QTextCursor(panel->document()->begin())).center();
        QHelpEvent tip(QEvent::ToolTip, over, panel->viewport()->mapToGlobal(over));
        QApplication::sendEvent(panel->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), QString::fromStdString(longName));
    }

    // A forged thread claims thousands of incomplete files: the panel lists a screenful of
    // them as the application layer bounds them, tells the rest in one line, and still
    // shows the complete file.
    void thePanelListsAScreenfulOfIncompleteFiles() {
        std::string text = PagesOf(MakeFile("good.txt", "good"))[0];
        const std::size_t forged = 100;
        for (std::size_t i = 0; i < forged; ++i) {
            TBlockSpec block;
            block.FileId = DigestHex("forged " + std::to_string(i));
            block.Count = 2;
            block.Chunk = std::string(120, 'A'); // room in the text for the page it claims
            text += block.Build() + "\r\n";
        }
        DecodeClipboard(text);
        QCOMPARE(Items(), QStringList({"good.txt"}));
        QString expected;
        for (std::size_t i = 0; i < kListedAtMost; ++i)
            expected += QStringLiteral("a.txt\n  1/2 页\n  缺第 2 页\n");
        expected += QStringLiteral("还有 %1 个不完整的文件\n").arg(forged - kListedAtMost);
        expected += QStringLiteral("good.txt\n  1/1 页，4 字节\n");
        QCOMPARE(PanelText(), expected);
    }

    // A clipboard that takes long to hand its text over shows the busy cursor meanwhile,
    // and the progress box a second after the click, however short the reading that follows.
    void aSlowClipboardShowsItIsBusy() {
        class TSlowData : public QMimeData {
        public:
            QStringList formats() const override { return {"text/plain;charset=utf-8"}; }
            mutable bool Busy = false;

        protected:
            QVariant retrieveData(const QString&, QMetaType) const override {
                Busy = QApplication::overrideCursor() != nullptr &&
                       QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                QThread::msleep(1100);
                return QByteArray("no pages here");
            }
        };
        auto* data = new TSlowData;
        QGuiApplication::clipboard()->setMimeData(data);
        int boxes = 0;
        SetProgressWatcher(1000, [&](QProgressDialog&) { ++boxes; });
        Click("bEnFromClipbrd");
        SetProgressWatcher(0, nullptr);
        QVERIFY(data->Busy);
        QCOMPARE(boxes, 1);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // The save dialogs start where a file was saved last, also after a restart; the first
    // time in the download folder.
    void saveDialogsStartInTheFolderUsedLast() {
        DecodeThread();
        QString other = QString::fromStdString(FFolder->Path("别处"));
        std::filesystem::create_directory(other.toStdString());
        FDialogs->Answers << other + "/saved.bin";
        Click("bSave");
        QCOMPARE(FDialogs->Asked.last(), "save:" + Downloads() + "/first.bin");
        QVERIFY(ReadTestFile(other.toStdString() + "/saved.bin") == FFirst);
        FDialogs->Answers << "";
        Click("bSaveAll");
        QCOMPARE(FDialogs->Asked.last(),
                 "folder:ZOLK 附件工具 1.0 - 选择把全部文件保存到的文件夹|" + other);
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
            std::vector<TReplace> Replies;
            bool FirstReplaced, SecondReplaced;
            int Questions;
        };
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
            QVERIFY2(FDialogs->AskedReplace[0].contains(c.FirstSame ? "second.txt" : "first.bin"),
                     c.Name);
            QVERIFY2((ReadTestFile(folder + "/first.bin") == FFirst) == c.FirstReplaced, c.Name);
            QVERIFY2((ReadTestFile(folder + "/second.txt") == FSecond) == c.SecondReplaced, c.Name);
            QVERIFY(FDialogs->Messages.empty());
        }
    }

    // Without an application for it, whether no opener starts or the opener ends finding
    // none, the opened file's place is given and it may be saved elsewhere (once the list
    // has changed, only its place is given); a web address that no browser opens is put on
    // the clipboard.
    void openingWithoutAnApplicationSaysSoAndOffersToSave() {
        qputenv("XDG_CACHE_HOME", FFolder->Path("cache").c_str());
        struct TCase {
            const char* Name;
            bool Starts;      // the opener starts, and fails later
            bool ListChanges; // a reading comes between the start and the failure
        };
        const TCase cases[] = {
            {"no opener", false, false},
            {"opener fails later", true, false},
            {"opener fails after another reading", true, true},
        };
        int row = 0;
        for (const TCase& c : cases) {
            DecodeThread();
            *FDialogs = TFakeDialogs();
            FDialogs->OpenWorks = c.Starts;
            FDialogs->OpenFailsLater = c.Starts;
            FDialogs->OpenFailsAfter = c.ListChanges ? 300 : 0;
            FDialogs->Confirmations = {true};
            std::string target = FFolder->Path("kept" + std::to_string(++row) + ".bin");
            FDialogs->Answers << QString::fromStdString(target);
            Click("bOpen");
            if (c.ListChanges)
                DecodeClipboard(PagesOf(MakeFile("other.txt", "other"))[0]);
            QTRY_VERIFY2(FDialogs->Confirmed.size() + FDialogs->Messages.size() == 1, c.Name);
            const QString said =
                c.ListChanges ? FDialogs->Messages.at(0).Text : FDialogs->Confirmed.value(0);
            QVERIFY2(said.contains(QStringLiteral("没有能打开“first.bin”的程序")), c.Name);
            QVERIFY2(said.contains(QStringLiteral("文件已写入")), c.Name);
            QVERIFY2((ReadTestFile(target) == FFirst) == !c.ListChanges, c.Name);
        }
        for (bool starts : {false, true}) {
            *FDialogs = TFakeDialogs();
            FDialogs->OpenWorks = starts;
            FDialogs->OpenFailsLater = starts;
            QGuiApplication::clipboard()->setText("before");
            FForm->Label9Click();
            QTRY_COMPARE(FDialogs->Messages.size(), size_t(1));
            QVERIFY(FDialogs->Messages[0].Text.contains(ZOLK_HOMEPAGE));
            QCOMPARE(ClipboardText(), QStringLiteral(ZOLK_HOMEPAGE));
        }
    }

    // The desktop's opener is watched to its end: a status other than 0 (xdg-open's "no
    // method available", say) is a failure, 0 a success; without an opener, nothing starts.
    void theDesktopsOpenerIsWatchedToItsEnd() {
        const QByteArray path = qgetenv("PATH");
        const std::string bin = FFolder->Path("bin");
        std::filesystem::create_directories(bin);
        for (int status : {0, 3, 4}) {
            WriteTestFile(bin + "/xdg-open", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
            qputenv("PATH", QByteArray::fromStdString(bin) + ":" + path);
            std::optional<bool> ended;
            QVERIFY(OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(bin)),
                                    [&](bool opened) { ended = opened; }));
            QTRY_VERIFY(ended.has_value());
            QCOMPARE(*ended, status == 0);
        }
        qputenv("PATH", path);
    }

    void saveAllWritesEveryFileIntoTheChosenFolder() {
        DecodeThread();
        std::filesystem::create_directory(FFolder->Path("all"));
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all")) << "";
        Click("bSaveAll");
        QVERIFY(ReadTestFile(FFolder->Path("all/first.bin")) == FFirst);
        QVERIFY(ReadTestFile(FFolder->Path("all/second.txt")) == FSecond);
        std::filesystem::remove_all(FFolder->Path("all"));
        std::filesystem::create_directory(FFolder->Path("all"));
        Click("bSaveAll"); // cancelled
        QVERIFY(std::filesystem::is_empty(FFolder->Path("all")));
    }

    void openWritesIntoAPrivateFolderThenOpens() {
        std::string runtime = FFolder->Path("runtime");
        std::filesystem::create_directory(runtime);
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
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(stat(opened.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0111, 0u);
        QVERIFY(FDialogs->Confirmed.isEmpty());
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void filesThatRunCodeAreOpenedOnlyWhenThePersonConfirms() {
        qputenv("XDG_CACHE_HOME", FFolder->Path("cache").c_str());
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
        outside.Count = 2;
        outside.Index = 7;
        TBlockSpec forged;
        forged.FileId = std::string(32, 'E');
        forged.Name = "Zm9yZ2VkLnR4dA"; // forged.txt
        DecodeClipboard(forged.Build() + outside.Build() + text + std::string(500, '.'));
        QVERIFY(FDialogs->Messages.empty());
        QCOMPARE(Items(), QStringList({"forged.txt", "good.txt"}));
        QDir(QString::fromStdString(FFolder->Path())).mkdir("all");
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all"));
        Click("bSaveAll");
        QVERIFY(ReadTestFile(FFolder->Path("all/good.txt")) == good);
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY(FDialogs->Messages[0].Text.contains(QStringLiteral("forged.txt")));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(FFolder->Path("all/forged.txt"))));
    }

    // The system's own text in a file error follows a Chinese lead that says what failed.
    void aFileErrorIsShownWithAChineseLead() {
        DecodeClipboard(PagesOf(MakeFile("good.txt", "good"))[0]);
        WriteTestFile(FFolder->Path("plain"), "a file, not a folder");
        FDialogs->Answers << QString::fromStdString(FFolder->Path("plain"));
        Click("bSaveAll");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        const QString shown = FDialogs->Messages[0].Text;
        QVERIFY2(shown.contains(QStringLiteral("不能创建文件“") +
                                QString::fromStdString(FFolder->Path("plain/good.txt")) +
                                QStringLiteral("”：Not a directory")) &&
                     !shown.contains(QStringLiteral("Cannot")),
                 qPrintable(shown));
    }

    // Files of one name are told apart in the list by their number and size, and the
    // message of the one not saved names its line.
    void saveAllKeepsTheFirstOfTwoFilesWithOneName() {
        std::string first = PagesOf(MakeFile("same.txt", "first"))[0];
        std::string second = PagesOf(MakeFile("same.txt", "second"))[0];
        std::string other = PagesOf(MakeFile("other.txt", "other"))[0];
        DecodeClipboard(first + other + second);
        const QString secondLine = QStringLiteral("same.txt（第 2 个，6 字节）");
        QCOMPARE(Items(), QStringList({QStringLiteral("same.txt（第 1 个，5 字节）"), "other.txt",
                                       secondLine}));
        QDir(QString::fromStdString(FFolder->Path())).mkdir("two");
        FDialogs->Answers << QString::fromStdString(FFolder->Path("two"));
        Click("bSaveAll");
        QVERIFY(ReadTestFile(FFolder->Path("two/same.txt")) == "first");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        // In the window's language, with what to do instead.
        QVERIFY2(
            FDialogs->Messages[0].Text.contains(QStringLiteral("前面的一个文件已用了这个名字")) &&
                FDialogs->Messages[0].Text.contains(QStringLiteral("请在列表中选中“") + secondLine +
                                                    QStringLiteral("”，用“保存...”以别的名字保存")),
            qPrintable(FDialogs->Messages[0].Text));
    }
};

int RunDecodeTabTest(int argc, char** argv) {
    DecodeTabTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DecodeTabTest.moc"
