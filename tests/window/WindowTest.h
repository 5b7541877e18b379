// What the window's tests share: the window on real widgets (offscreen platform), with a
// real clipboard and the dialogs answered by a script, and the ways a test finds its
// controls, clicks them and makes files. One test class per part of the window, each in a
// unit of its own, run one after the other by main.cpp.
#pragma once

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
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QToolTip>
#include <QtTest>

#include "BlockBuilder.h"
#include "codec/uCodes.h"
#include "desktop/Utility.h"
#include "FakeDialogs.h"
#include "RecoveryPages.h"
#include "ReportThreads.h"
#include "settings/uSetting.h"
#include "TestFiles.h"
#include "ui/Progress.h"
#include "ui/TApplication.h"
#include "ui/uMain.h"
#include "WebForms.h"

inline QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

inline QString FromPage(const std::string& page) {
    return QString::fromStdString(page);
}

inline QString ToDisplay(const std::string& page) {
    return QString::fromStdString(page).replace("\r\n", "\n");
}

class FormTestBase : public QObject {
protected:
    std::unique_ptr<TTempFolder> FFolder;
    std::unique_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TForm1> FForm;

    template <class T>
    T* Find(const char* name) const {
        T* widget = FForm->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    void ShowTab(const char* name) {
        Find<QTabWidget>("Pages")->setCurrentWidget(Find<QWidget>(name));
    }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
    QString PageShown() const { return Find<QPlainTextEdit>("mText")->toPlainText(); }
    // The decode tab's panel as the application layer words it: a line the panel wrapped
    // (its parts after the first behind a hanging indent of four blanks) joined again.
    QString PanelText() const {
        return Find<QPlainTextEdit>("mMissing")->toPlainText().replace("\n    ", "");
    }
    // The names the decode tab lists.
    QStringList Items() const {
        QStringList items;
        auto* list = Find<QListWidget>("lbFiles");
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    std::string MakeFile(const std::string& name, const std::string& content) {
        WriteTestFile(FFolder->Path(name), content);
        return FFolder->Path(name);
    }
    // The pages that the encoder makes of the file with the default settings.
    std::vector<std::string> PagesOf(const std::string& path) {
        TFileFormat record;
        record.FFileName = path;
        record.SetCompressed(TSetting().ShouldCompress(path));
        record.EncodeFile(kDefaultPageSize);
        std::vector<std::string> pages;
        for (const TChunk& block : record.FBlocks)
            pages.push_back(PageText(block));
        return pages;
    }
    void Encode(const std::string& path) {
        Find<QLineEdit>("eFileName")->setText(QString::fromStdString(path));
        Click("bEncode");
    }
    void StartForm() {
        FForm = std::make_unique<TForm1>();
        FForm->FormCreate();
        FForm->show();
    }
    // A fresh config folder, scripted dialogs, and the window started.
    void Start() {
        if (!FFolder) {
            FFolder = std::make_unique<TTempFolder>();
            qputenv("XDG_CONFIG_HOME", FFolder->Path("config").c_str());
            // The person's download folder, where saving starts the first time.
            std::filesystem::create_directories(Downloads().toStdString());
            std::filesystem::create_directories(FFolder->Path("config"));
            WriteTestFile(FFolder->Path("config/user-dirs.dirs"),
                          "XDG_DOWNLOAD_DIR=\"" + Downloads().toStdString() + "\"\n");
            FDialogs = std::make_unique<TFakeDialogs>();
            SetDialogs(FDialogs.get());
            QGuiApplication::clipboard()->setText("clipboard before the test");
        }
        StartForm();
    }
    QString Downloads() const { return QString::fromStdString(FFolder->Path("下载")); }
    // Closes the window; FFolder and the dialogs stay for a later Start until Finish.
    void Stop() { FForm.reset(); }
    void Finish() {
        FForm.reset();
        SetDialogs(nullptr);
        FDialogs.reset();
        FFolder.reset();
    }
};

// Each test class, run with the program's arguments; the number of its failed tests.
int RunWholeWindowTest(int argc, char** argv);
int RunEncodeTabTest(int argc, char** argv);
int RunEncodePostTest(int argc, char** argv);
int RunDecodeTabTest(int argc, char** argv);
int RunDecodeInputsTest(int argc, char** argv);
int RunSettingTabTest(int argc, char** argv);
