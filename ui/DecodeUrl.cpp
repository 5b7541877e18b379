// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other and then read as a copy of them would be (gathered with what was gathered before,
// when the person gathers), by the reading of threads from their addresses, in one progress
// box with 取消.
#include <mutex>

#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "app/ReadingSession.h"
#include "desktop/Dialogs.h"
#include "online/WalkedReading.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"
#include "walk/WebAddress.h"

void TForm1::bDecodeUrlClick() {
    QString address = Dialogs().AskText(
        this, TApplication::Title(),
        QStringLiteral("帖子第一页的网址（会依次读取它的下一页，直到帖子结束）："),
        QString::fromStdString(FWalk->FLastThread));
    if (address.isEmpty())
        return;
    if (!IsWebAddress(address.toStdString())) {
        ShowError(QStringLiteral("“%1”不是网址：网址应以 http:// 或 https:// 开头。")
                      .arg(QString::fromStdString(ShownText(address.toStdString()))));
        return;
    }
    // The first time only: a thread behind a login needs the person's cookies.
    if (FWalk->FCookiesAsked == 0) {
        QString cookies = Dialogs().OpenCookiesFile(
            this, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        FWalk->FCookiesFile = cookies.toStdString();
        FWalk->FCookiesAsked = 1;
    }
    // Kept in the settings store, which is no place for a password.
    FWalk->FLastThread = UrlWithoutPassword(address.toStdString());
    FWalk->Save();

    std::atomic<bool> cancel{false};
    TThreadAddresses threads;
    threads.Urls = {address.toStdString()};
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
}
