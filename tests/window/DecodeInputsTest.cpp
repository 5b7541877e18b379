// The ways a thread of several forum pages comes into the decode tab: its copies gathered,
// its pages' files opened through the dialog, drops, and its address walked; a cancelled
// reading leaves the list as it was.
#include <QDialogButtonBox>

#include "WindowTest.h"

// A thread of three files over three forum pages, the last one copied from a browser as
// HTML; no file is whole before all three pages are read.
class DecodeInputsTest : public FormTestBase {
    Q_OBJECT

private:
    std::vector<std::string> FNames = {"a.bin", "b.txt", "c.bin"};
    std::vector<std::string> FContents;
    std::vector<std::string> FForumPages; // as copied: the last one is HTML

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
    QString Progress() const { return PanelText(); }
    // The fake forum started on 127.0.0.1, writing its files and cookies.txt into the test's
    // folder; its address.
    QString StartForum(QProcess& forum) {
        forum.start(QStringLiteral("python3"),
                    {QStringLiteral(ZOLK_FAKE_FORUM), QStringLiteral(ZOLK_CLI),
                     QString::fromStdString(FFolder->Path())});
        if (!forum.waitForStarted() || !forum.waitForReadyRead(30000))
            return QString();
        return QString::fromUtf8(forum.readLine()).trimmed();
    }
    static void StopForum(QProcess& forum) {
        forum.kill();
        forum.waitForFinished();
    }
    QString Cookies() const { return QString::fromStdString(FFolder->Path("cookies.txt")); }
    // The forum page as the clipboard holds it: its text, or for HTML a browser's copy.
    static void Copy(const std::string& page) {
        auto* data = new QMimeData;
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
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FForm.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FForm.get(), &drop);
        QCoreApplication::processEvents(); // the reading comes once the drop is over
    }
    // A point on the label of a tab, in the window's coordinates.
    QPoint TabLabel(int index) const {
        auto* bar = Find<QTabWidget>("Pages")->tabBar();
        return bar->mapTo(FForm.get(), bar->tabRect(index).center());
    }
    const QStringList FAll = {"a.bin", "b.txt", "c.bin"};

private slots:
    void init() {
        Start();
        MakeThread();
    }
    void cleanup() {
        SetProgressWatcher(0, nullptr);
        Finish();
    }

    void gatheringAddsEveryForumPageUntilStartedOver() {
        Find<QCheckBox>("cbGather")->setChecked(true);
        QVERIFY(Find<QPushButton>("bStartOver")->isEnabled());
        DecodeForumPage(0);
        QCOMPARE(Items(), QStringList({"b.txt"}));
        QCOMPARE(Progress(),
                 QStringLiteral("a.bin\n  2/3 页\n  缺第 3 页\nb.txt\n  1/1 页，15 字节\n"));
        DecodeForumPage(1);
        QCOMPARE(Items(), QStringList({"a.bin", "b.txt"}));
        QVERIFY2(Progress().startsWith(QStringLiteral("c.bin\n  1/2 页\n  缺第 2 页\n")),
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
            Copy("楼主辛苦了");
        }
        QCOMPARE(Items(), FAll);
        Encode(MakeFile("own.txt", "a page of the window's own"));
        Click("bCopy");
        QCOMPARE(Items(), FAll);
    }

    // A copy gathered or a drop made while a save's dialog is open (the save dialog, the
    // folder picker, the replace prompt) is read once that save is done: it saves the files
    // that were listed when the person asked, each under its own name.
    void aCopyOrADropWhileASaveAsksIsReadOnceItIsDone() {
        auto namesIn = [&](const std::string& folder) {
            return QDir(QString::fromStdString(FFolder->Path(folder)))
                .entryList(QDir::Files, QDir::Name);
        };
        ShowTab("TabDecode");
        Find<QCheckBox>("cbGather")->setChecked(true);
        DecodeForumPage(0);
        QCOMPARE(Items(), QStringList({"b.txt"}));
        // The next page makes a.bin whole, which the list shows first.
        FDialogs->WhileOpen = [&] {
            Copy(FForumPages[1]);
            QCoreApplication::processEvents();
        };
        FDialogs->Answers << QString::fromStdString(FFolder->Path("saved.txt"));
        Click("bSave");
        QCOMPARE(ReadTestFile(FFolder->Path("saved.txt")), FContents[1]);
        QTRY_COMPARE(Items(), QStringList({"a.bin", "b.txt"}));
        // The last page, dropped as a file, makes c.bin whole.
        std::vector<std::string> pages = SaveForumPages();
        QMimeData last;
        last.setUrls({QUrl::fromLocalFile(QString::fromStdString(pages[2]))});
        std::filesystem::create_directory(FFolder->Path("all"));
        FDialogs->WhileOpen = [&] { Drop(last, QPoint(200, 300)); };
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all"));
        Click("bSaveAll");
        QCOMPARE(namesIn("all"), QStringList({"a.bin", "b.txt"}));
        QTRY_COMPARE(Items(), FAll);
        // Not gathering, a drop of the first page alone would list b.txt alone.
        Find<QCheckBox>("cbGather")->setChecked(false);
        WriteTestFile(FFolder->Path("all/c.bin"), "another c.bin");
        QMimeData first;
        first.setUrls({QUrl::fromLocalFile(QString::fromStdString(pages[0]))});
        FDialogs->WhileOpen = [&] { Drop(first, QPoint(200, 300)); };
        FDialogs->Replies = {TDialogs::TReplace::Replace};
        FDialogs->Answers << QString::fromStdString(FFolder->Path("all"));
        Click("bSaveAll");
        QCOMPARE(FDialogs->AskedReplace.size(), qsizetype(1));
        QCOMPARE(ReadTestFile(FFolder->Path("all/c.bin")), FContents[2]);
        QTRY_COMPARE(Items(), QStringList({"b.txt"}));
    }

    void filesOpenedThroughTheDialogAreReadAsOneThread() {
        std::vector<std::string> paths = SaveForumPages();
        FDialogs->Answers << QString::fromStdString(paths[0] + "|" + paths[1] + "|" + paths[2]);
        Click("bDecodeFiles");
        QCOMPARE(Items(), FAll);
        QVERIFY(SavesTheThreadsFiles("opened"));
        FDialogs->Answers << "";
        Click("bDecodeFiles"); // cancelled: the list stays
        QCOMPARE(Items(), FAll);
        QCOMPARE(
            FDialogs->Asked.mid(0, 3),
            QStringList({"open files:",
                         "folder:ZOLK 附件工具 1.0 - 选择把全部文件保存到的文件夹|" + Downloads(),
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
        DecodeForumPage(2);
        QCOMPARE(Items(), QStringList({"b.txt"}));
    }

    // A text that is no address is named, with what an address begins with.
    void aTextThatIsNoAddressIsNamed() {
        FDialogs->Threads << QStringLiteral("zolk.example/thread|");
        FDialogs->Messages.clear();
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(
            FDialogs->Messages[0].Text,
            QStringLiteral("“zolk.example/thread”不是网址：网址应以 http:// 或 https:// 开头。"));
    }

    // A server that cannot be reached is told with a Chinese lead that says what failed,
    // before libcurl's own text.
    void anUnreachableServerIsToldInTheWindowsWords() {
        FDialogs->Threads << QStringLiteral("http://127.0.0.1:1/thread|"); // no cookies file
        FDialogs->Messages.clear();
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(FDialogs->Messages[0].Text.startsWith(
                     QStringLiteral("不能读取“http://127.0.0.1:1/thread”：连不上服务器（")),
                 qPrintable(FDialogs->Messages[0].Text));
    }

    // A thread walked from its address on the fake forum: the cookies file chosen in the
    // walk's dialog and shown there at the next walk, the pages read as a copy of them would
    // be, the walk's end said beside the list; a cancelled walk leaves the list as it was, and
    // says so; the cookies dropped, the forum's refusal is told.
    void aThreadIsWalkedFromItsAddress() {
        QProcess forum;
        const QString base = StartForum(forum);
        QVERIFY2(base.startsWith("http://127.0.0.1:"), qPrintable(base));
        const QString thread = base + "/t/3?page=1"; // complete on its third page of ten
        FDialogs->Threads << thread + "|" + Cookies();
        Click("bDecodeUrl");
        QCOMPARE(Items(), QStringList({"early.bin"}));
        QVERIFY2(Label("lSaved").contains(QStringLiteral("已读取 3 页")),
                 qPrintable(Label("lSaved")));
        QVERIFY(FDialogs->Messages.empty());
        QCOMPARE(FDialogs->Asked.last(), "thread:||" + Downloads());
        // Again, cancelled: the address proposed is the last one, the cookies file in use
        // shown, to be kept.
        FDialogs->Threads << thread + "|" + Cookies();
        SetProgressWatcher(
            0, [](QProgressDialog& dialog) { dialog.findChild<QPushButton*>()->click(); });
        DecodeForumPage(0);
        const QStringList before = Items();
        Click("bDecodeUrl");
        SetProgressWatcher(0, nullptr);
        QCOMPARE(Items(), before);
        // Said beside the list, with the pages fetched before.
        QVERIFY2(QRegularExpression(QStringLiteral("^已取消：取消前已读取帖子的 \\d+ "
                                                   "页，没有解码，列表未变。$"))
                     .match(Label("lSaved"))
                     .hasMatch(),
                 qPrintable(Label("lSaved")));
        QCOMPARE(FDialogs->Asked.last(), "thread:" + thread + "|" + Cookies() + "|" + Downloads());
        // The cookies dropped in the dialog: the forum's refusal is told in the window's
        // words, and the next start shows none in use.
        FDialogs->Threads << thread + "|";
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(FDialogs->Messages[0].Text.contains(QStringLiteral("服务器拒绝（HTTP 403）")),
                 qPrintable(FDialogs->Messages[0].Text));
        Stop();
        Start();
        FDialogs->Threads << "";
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Asked.last(), "thread:" + thread + "||" + Downloads());
        StopForum(forum);
    }

    // The walk's own dialog shows the cookies file in use and drops it with its button; the
    // address typed and the choice come back on 确定, and nothing on 取消.
    void theWalksDialogShowsTheCookiesFileInUse() {
        SetDialogs(nullptr);
        TDialogs::TThreadAsked asked{QStringLiteral("http://bbs.example/t/1"), Cookies()};
        QString shown;
        auto answer = [&](bool drop, QDialogButtonBox::StandardButton button) {
            QTimer::singleShot(0, [&, drop, button] {
                QWidget* dialog = QApplication::activeModalWidget();
                QVERIFY(dialog != nullptr);
                shown.clear();
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    shown += label->toolTip();
                for (QPushButton* each : dialog->findChildren<QPushButton*>())
                    if (drop && each->text().contains(QStringLiteral("不用 cookies")))
                        each->click();
                dialog->findChild<QLineEdit*>()->setText(
                    QStringLiteral(" http://bbs.example/t/2 "));
                dialog->findChild<QDialogButtonBox*>()->button(button)->click();
            });
        };
        answer(false, QDialogButtonBox::Cancel);
        QVERIFY(!Dialogs().AskThread(FForm.get(), QStringLiteral("t"), QStringLiteral("网址："),
                                     asked, Downloads()));
        QCOMPARE(shown, QStringLiteral("正在使用“%1”").arg(Cookies()));
        QCOMPARE(asked.Address, QStringLiteral("http://bbs.example/t/1"));
        answer(true, QDialogButtonBox::Ok);
        QVERIFY(Dialogs().AskThread(FForm.get(), QStringLiteral("t"), QStringLiteral("网址："),
                                    asked, Downloads()));
        QCOMPARE(asked.Address, QStringLiteral("http://bbs.example/t/2"));
        QCOMPARE(asked.CookiesFile, QString());
        SetDialogs(FDialogs.get());
    }

    // A cookies file that does not read (a JSON export, one moved away) is named with what to
    // export instead, and the dialog comes back to change or drop it; a walk that ends on the
    // forum's login page says so, beside the list as well; the cookies dialog opens in a
    // folder that is there.
    void cookiesThatDoNotReadAndALoginPageAreTold() {
        QProcess forum;
        const QString base = StartForum(forum);
        QVERIFY2(base.startsWith("http://127.0.0.1:"), qPrintable(base));
        const QString thread = base + "/members?page=1"; // behind a login
        const QString json = QString::fromStdString(
            MakeFile("cookies.json", "[{\"domain\": \"127.0.0.1\", \"name\": \"sid\"}]"));
        FDialogs->Threads << thread + "|" + json << thread + "|" + Cookies();
        FDialogs->Messages.clear();
        Click("bDecodeUrl");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(FDialogs->Messages[0].Text.startsWith(
                     QStringLiteral("不能读取 cookies 文件“%1”：这是 JSON 格式的导出，读不了。请从"
                                    "登录了论坛的浏览器把 cookies 导出为 Netscape 格式")
                         .arg(json)),
                 qPrintable(FDialogs->Messages[0].Text));
        // Asked again with the file shown; the good one chosen then walks the thread.
        QCOMPARE(FDialogs->Asked.last(), "thread:" + thread + "|" + json + "|" + Downloads());
        QCOMPARE(Items(), QStringList({"early.bin"}));

        // The cookies file moved away: named, asked again, dropped.
        const QString moved = Cookies() + ".moved";
        QVERIFY(QFile::rename(Cookies(), moved));
        FDialogs->Messages.clear();
        FDialogs->Threads << thread + "|" + Cookies() << thread + "|";
        Click("bDecodeUrl");
        QVERIFY(FDialogs->Messages.size() >= 1);
        QVERIFY2(FDialogs->Messages[0].Text.startsWith(
                     QStringLiteral("不能读取 cookies 文件“%1”：文件不在了（被移动或删除了？）。")
                         .arg(Cookies())),
                 qPrintable(FDialogs->Messages[0].Text));
        // Walked without cookies: the forum's login form stands in the thread's place.
        QCOMPARE(FDialogs->Messages.size(), size_t(2));
        const QString login = QStringLiteral("第 1 页像是登录页（有密码框），没有附件页：帖子要登录"
                                             "才能看时，请选择从登录了论坛的浏览器导出的 cookies "
                                             "文件。");
        QCOMPARE(FDialogs->Messages[1].Text, login);
        QCOMPARE(FDialogs->Messages[1].Icon, QMessageBox::Warning);
        QCOMPARE(Items(), QStringList());
        QVERIFY2(Progress().contains(QStringLiteral("帖子的 1 页中没有附件页。") + login),
                 qPrintable(Progress()));

        // No download folder: the cookies dialog opens in one that is there.
        QVERIFY(QDir().rename(Downloads(), Downloads() + ".gone"));
        FDialogs->Threads << "";
        Click("bDecodeUrl");
        const QString folder = FDialogs->Asked.last().section(u'|', 2);
        QVERIFY2(!folder.isEmpty() && QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY(QDir().rename(Downloads() + ".gone", Downloads()));
        StopForum(forum);
    }
};

int RunDecodeInputsTest(int argc, char** argv) {
    DecodeInputsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DecodeInputsTest.moc"
