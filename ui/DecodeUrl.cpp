// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other by the thread walk, with a progress box and 取消, then read as a copy of them would be
// (gathered with what was gathered before, when the person gathers).
#include <mutex>

#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "Dialogs.h"
#include "ReadingSession.h"
#include "TApplication.h"
#include "TError.h"
#include "ThreadWalk.h"
#include "uMain.h"
#include "uSetting.h"
#include "WebAddress.h"

void TForm1::bDecodeUrlClick() {
    QString address = Dialogs().AskText(
        this, TApplication::Title(),
        QStringLiteral("帖子第一页的网址（会依次读取它的下一页，直到帖子结束）："),
        QString::fromStdString(FWalk->FLastThread));
    if (address.isEmpty())
        return;
    if (!IsWebAddress(address.toStdString())) {
        ShowError(QStringLiteral("网址应以 http:// 或 https:// 开头"));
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
    TFetchOptions fetch;
    fetch.CookiesFile = FWalk->FCookiesFile;
    fetch.Cancel = &cancel;
    std::mutex lock;
    QString status = QStringLiteral("正在读取帖子 ...");
    TWalkOptions options;
    options.Cancel = &cancel;
    options.Progress = [&](const TWalkProgress& at) {
        std::lock_guard<std::mutex> hold(lock);
        status = QStringLiteral("正在读取帖子：已读 %1 页，%2 个文件中 %3 个已完整")
                     .arg(at.Pages)
                     .arg(at.Files)
                     .arg(at.Complete);
    };
    TWalkOutcome walked;
    try {
        RunLong(
            QStringLiteral("正在读取帖子 ..."),
            [&] {
                THttpClient client(fetch);
                walked = WalkThread(address.toStdString(), client, options);
            },
            &cancel, nullptr,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        return; // nothing fetched is read, as a cancelled reading leaves the list
    }
    if (!walked.Texts.empty()) {
        FNothingFound = QStringLiteral("帖子的 %1 页中没有附件页。").arg(walked.Pages);
        std::vector<TThreadInput> inputs;
        for (std::string& text : walked.Texts)
            inputs.push_back(TThreadInput::Given(text.data(), text.size()));
        if (!ReadThread(std::move(inputs)))
            return;
    }
    if (!walked.ChineseEnd.empty())
        lSaved->setText(QStringLiteral("已读取 %1 页：%2")
                            .arg(walked.Pages)
                            .arg(QString::fromStdString(walked.ChineseEnd)));
    if (!walked.ChineseFailure.empty())
        ShowError(QString::fromStdString(walked.ChineseFailure));
}
