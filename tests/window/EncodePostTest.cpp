// The encode tab's post to a fake forum on 127.0.0.1 that takes replies: a file's pages
// posted as replies (the file encoded first when the pages shown are of another), the plan
// asked about once, the thread walked back to the same bytes; a page too long refused before
// anything is sent; a login page told as the stop;
// a post cancelled in its middle (Escape) keeps what was confirmed, and the same post goes
// on with the rest. The forum's form time and the post's wait after fetching a form are short here
// (ZOLKATTACH_FORM_WAIT), and the record of what was posted is kept in the test's folder.
#include <QRegularExpression>

#include "WindowTest.h"

class EncodePostTest : public FormTestBase {
    Q_OBJECT

private:
    QProcess FForum;
    QString FBase;

    QString Cookies() const { return QString::fromStdString(FFolder->Path("cookies.txt")); }
    QString Thread(const char* name) const {
        return FBase + QStringLiteral("/p/%1/thread?page=1").arg(QLatin1String(name));
    }
    // Walks the thread as the decode tab does and saves what it finds into a new folder;
    // whether it is the one file with content.
    bool WalksBackTo(const QString& thread, const std::string& name, const std::string& content) {
        FDialogs->Threads << thread + "|" + Cookies();
        Click("bDecodeUrl");
        if (Items() != QStringList({QString::fromStdString(name)}))
            return false;
        const std::string folder = FFolder->Path("walked-" + std::to_string(++FWalks));
        std::filesystem::create_directory(folder);
        FDialogs->Answers << QString::fromStdString(folder);
        Click("bSaveAll");
        return ReadTestFile(folder + "/" + name) == content;
    }
    int FWalks = 0;
    QString LastMessage() const {
        return FDialogs->Messages.empty() ? QString() : FDialogs->Messages.back().Text;
    }

private slots:
    void init() {
        Start();
        qputenv("XDG_CACHE_HOME", FFolder->Path("cache").c_str());
        qputenv("ZOLKATTACH_FORM_WAIT", "0.3");
        FForum.start(QStringLiteral("python3"),
                     {QStringLiteral(ZOLK_POST_FORUM), QString::fromStdString(FFolder->Path())});
        QVERIFY(FForum.waitForStarted() && FForum.waitForReadyRead(30000));
        FBase = QString::fromUtf8(FForum.readLine()).trimmed();
        QVERIFY2(FBase.startsWith("http://127.0.0.1:"), qPrintable(FBase));
        ShowTab("tabEncode");
    }
    void cleanup() {
        FForum.closeWriteChannel();
        if (!FForum.waitForFinished(5000)) {
            FForum.kill();
            FForum.waitForFinished();
        }
        SetProgressWatcher(0, nullptr);
        qunsetenv("ZOLKATTACH_FORM_WAIT");
        qunsetenv("XDG_CACHE_HOME");
        Finish();
    }

    // The button stands beside the tabs while the encode tab is shown; the file in the field,
    // never encoded, is encoded and its four pages posted after the plan was asked about,
    // which names the file; the thread walks back to the same bytes, and the same post again
    // sends nothing.
    void aFileIsPostedAndWalkedBack() {
        auto* post = Find<QPushButton>("bPost");
        QVERIFY(post->isVisible());
        ShowTab("tabHelp");
        QVERIFY(!post->isVisible());
        ShowTab("tabEncode");
        const std::string content = RandomBytes(20000, 44);
        const std::string path = MakeFile("post.bin", content);
        QCOMPARE(PagesOf(path).size(), size_t(4));
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        FDialogs->Threads << Thread("first") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("0.2");
        FDialogs->Confirmations = {true};
        Click("bPost");
        QCOMPARE(Label("lInfo"), QStringLiteral("共4页，当前1页"));
        QCOMPARE(FDialogs->Confirmed.size(), qsizetype(1));
        const QString question = FDialogs->Confirmed[0];
        QVERIFY2(question.contains(QStringLiteral("发“post.bin”的页（")) &&
                     question.contains(QStringLiteral("\n到帖子 ") + Thread("first") + "\n") &&
                     question.contains(QStringLiteral("将发 4 页回复")) &&
                     question.endsWith(QStringLiteral("确定要发吗？")),
                 qPrintable(question));
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(FDialogs->Messages[0].Icon, QMessageBox::Information);
        QVERIFY2(LastMessage().startsWith(QStringLiteral("“post.bin”的页（")) &&
                     LastMessage().contains(QStringLiteral("）：已发第 1-4 页")) &&
                     LastMessage().contains(QStringLiteral("所有页都已在帖子中")),
                 qPrintable(LastMessage()));
        QVERIFY(WalksBackTo(Thread("first"), "post.bin", content));
        // Again: the thread and the record hold every page, nothing is asked or sent.
        FDialogs->Threads << Thread("first") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("0.2");
        Click("bPost");
        QCOMPARE(FDialogs->Confirmed.size(), qsizetype(1));
        QVERIFY2(LastMessage().contains(QStringLiteral("）：没有发出新的页（第 1-4 页此前已发）")),
                 qPrintable(LastMessage()));
        // The thread posted to is proposed the next time, with the cookies file in use.
        const QString asked = FDialogs->Asked.filter(QRegularExpression("^thread:")).last();
        QVERIFY2(asked.startsWith("thread:" + Thread("first") + "|" + Cookies() + "|"),
                 qPrintable(asked));
        // A pace that does not read is refused where it is typed, and asked again.
        FDialogs->Threads << Thread("first") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("soon") << QString();
        const std::size_t before = FDialogs->Messages.size();
        Click("bPost");
        QCOMPARE(FDialogs->Messages.size(), before + 1);
        QVERIFY2(LastMessage().startsWith(QStringLiteral("间隔“soon”有误")),
                 qPrintable(LastMessage()));
    }

    // A page longer than a reply may hold is told with the page size that fits, before
    // anything is asked or sent.
    void aPageTooLongIsRefusedBeforeAnythingIsSent() {
        ShowTab("tabSetting");
        Find<QLineEdit>("ePageSize")->setText("20000");
        Click("bSaveSetting");
        ShowTab("tabEncode");
        Encode(MakeFile("big.bin", RandomBytes(20000, 46)));
        QCOMPARE(Label("lInfo"), QStringLiteral("共2页，当前1页"));
        FDialogs->Threads << Thread("first") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("0.2");
        FDialogs->Confirmations = {true};
        Click("bPost");
        QVERIFY(FDialogs->Confirmed.isEmpty());
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QVERIFY2(QRegularExpression(QStringLiteral("^没有发帖：第 1 页有 \\d+ 字节，超过回复可"
                                                   "容纳的 10000 字节；请把分页设为 \\d+ 或更小"
                                                   "再发。$"))
                     .match(LastMessage())
                     .hasMatch(),
                 qPrintable(LastMessage()));
    }

    // Without the login the forum shows its login page: told, nothing posted. Then the pages
    // shown are posted and cancelled once a page is in the thread; the same post goes on with
    // the rest alone, and the thread walks back to the same bytes.
    void aStopIsToldAndACancelledPostGoesOn() {
        const std::string content = RandomBytes(16000, 45);
        const std::string path = MakeFile("again.bin", content);
        Encode(path);
        QCOMPARE(Label("lInfo"), QStringLiteral("共3页，当前1页"));
        FDialogs->Threads << Thread("again") + "|";
        FDialogs->Texts << QStringLiteral("2");
        Click("bPost");
        QCOMPARE(FDialogs->Messages.size(), size_t(1));
        QCOMPARE(FDialogs->Messages[0].Icon, QMessageBox::Warning);
        QVERIFY2(LastMessage().contains(QStringLiteral("没有发出新的页")) &&
                     LastMessage().contains(QStringLiteral("登录")) &&
                     LastMessage().contains(QStringLiteral("还剩第 1-3 页")),
                 qPrintable(LastMessage()));

        QStringList told;
        QString button;
        int most = 0; // of the box's bar: a share of the pages, not a busy bar
        SetProgressWatcher(0, [&told, &button, &most](QProgressDialog& dialog) {
            button = dialog.findChild<QPushButton*>()->text();
            most = dialog.maximum();
            auto* timer = new QTimer(&dialog);
            QObject::connect(timer, &QTimer::timeout, &dialog, [&told, &dialog] {
                const QString label = dialog.labelText();
                if (told.isEmpty() || told.last() != label)
                    told << label;
                // Escape, as 取消 does; the box made the active window, as the window
                // manager would.
                if (label.startsWith(QStringLiteral("已发 1/3 页"))) {
                    QApplication::setActiveWindow(&dialog);
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                }
            });
            timer->start(20);
        });
        FDialogs->Threads << Thread("again") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("2");
        Click("bPost");
        SetProgressWatcher(0, nullptr);
        QCOMPARE(button, QStringLiteral("取消"));
        QCOMPARE(most, 100);
        QVERIFY2(told.first().startsWith(QStringLiteral("发“again.bin”的页（")),
                 qPrintable(told.join('\n')));
        QVERIFY2(told.filter(QRegularExpression(QStringLiteral("^已发 1/3 页，下一页 \\d 秒后$")))
                         .size() > 0,
                 qPrintable(told.join('\n')));
        QVERIFY2(
            LastMessage().contains(QStringLiteral("）：已取消，本次要发的 3 页中，帖子里已确认 "
                                                  "1 页，已记下；")),
            qPrintable(LastMessage()));

        FDialogs->Threads << Thread("again") + "|" + Cookies();
        FDialogs->Texts << QStringLiteral("0.2");
        Click("bPost");
        QVERIFY2(LastMessage().contains(QStringLiteral("）：已发第 2-3 页（第 1 页此前已发）")) &&
                     LastMessage().contains(QStringLiteral("所有页都已在帖子中")),
                 qPrintable(LastMessage()));
        QVERIFY(FDialogs->Confirmed.isEmpty()); // three replies or fewer are not asked about
        QVERIFY(WalksBackTo(Thread("again"), "again.bin", content));
    }
};

int RunEncodePostTest(int argc, char** argv) {
    EncodePostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EncodePostTest.moc"
