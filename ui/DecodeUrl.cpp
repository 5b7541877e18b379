// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other and then read as a copy of them would be (gathered with what was gathered before,
// when the person gathers), by the reading of threads from their addresses, in one progress
// box with 取消.
#include <mutex>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "online/WalkedReading.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"
#include "walk/WebAddress.h"

namespace {

// Where the cookies file dialog opens when no file is in use: the person's download folder,
// else the desktop, whichever is there, else the home folder.
QString CookiesFolder() {
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

} // namespace

bool TForm1::AskThreadAndCookies(const QString& label, TDialogs::TThreadAsked& asked) {
    // Each time the cookies file in use is shown, to keep, change or drop; asked again until
    // the address is one and the cookies file reads, or the person cancels.
    while (true) {
        if (!Dialogs().AskThread(this, TApplication::Title(), label, asked, CookiesFolder()) ||
            asked.Address.isEmpty())
            return false;
        const std::string fault =
            ChineseThreadAskedFault(asked.Address.toStdString(), asked.CookiesFile.toStdString());
        if (!fault.empty()) {
            ShowError(QString::fromStdString(fault));
            continue;
        }
        return true;
    }
}

void TForm1::bDecodeUrlClick() {
    TDialogs::TThreadAsked asked{QString::fromStdString(FWalk->FLastThread),
                                 QString::fromStdString(FWalk->FCookiesFile)};
    if (!AskThreadAndCookies(QString::fromUtf8(kChineseThreadAddress), asked))
        return;
    const std::string address = asked.Address.toStdString();
    FWalk->FCookiesFile = asked.CookiesFile.toStdString();
    // Kept in the settings store, which is no place for a password.
    FWalk->FLastThread = UrlWithoutPassword(address);
    SaveRemembered(*FWalk);

    std::atomic<bool> cancel{false};
    TThreadAddresses threads;
    threads.Urls = {address};
    threads.Fetch.CookiesFile = FWalk->FCookiesFile;
    threads.Fetch.Cancel = &cancel;
    threads.Walk.Cancel = &cancel;
    TReadOptions options;
    options.Cancel = &cancel;
    std::mutex lock;
    QString status = QStringLiteral("正在读取帖子 ...");
    int fetched = 0; // pages, so far
    TWalkWatch watch;
    watch.Progress = [&](const TWalkNews& news) {
        std::lock_guard<std::mutex> hold(lock);
        status = QString::fromStdString(news.ChineseProgress);
        fetched = news.Pages;
    };
    TThreadWalked walked;
    watch.Walked = [&](const TThreadWalked& ended) {
        std::lock_guard<std::mutex> hold(lock);
        walked = ended;
        fetched = ended.Pages;
        status = QStringLiteral("正在解码 ...");
    };
    TWalkedReading read;
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            QStringLiteral("正在读取帖子 ..."),
            [&] { read = ReadWalkedThreads(*FSession, threads, {}, options, watch); }, &cancel,
            nullptr,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        // Nothing fetched is read, as a cancelled reading leaves the list; said beside it.
        lSaved->setText(QString::fromStdString(ChineseWalkCancelled(fetched)));
        lSaved->setToolTip(QString());
        return;
    } catch (...) {
        // A reading cut short while collecting lists the complete files it met.
        if (FSession->Generation() != before)
            RefreshFoundFiles();
        throw;
    }
    if (read.Ran) {
        FNothingFound = QString::fromStdString(read.ChineseNothingFound);
        RefreshFoundFiles();
    }
    if (!walked.ChineseClosing.empty())
        lSaved->setText(QString::fromStdString(walked.ChineseClosing));
    if (!walked.ChineseFailure.empty())
        ShowError(QString::fromStdString(walked.ChineseFailure));
    // A thread behind a login, walked without the person's (or with old) cookies.
    if (!walked.ChineseLogin.empty())
        Dialogs().Message(this, TApplication::Title(), QString::fromStdString(walked.ChineseLogin),
                          QMessageBox::Warning);
}
