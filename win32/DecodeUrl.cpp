// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other and then read as a copy of them would be (gathered with what was gathered before,
// when the person gathers), in one progress box with 取消.
#include <mutex>

#include "app/ReadingSession.h"
#include "app/WindowTexts.h"
#include "Dialogs.h"
#include "online/WalkedReading.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "uMain.h"
#include "walk/ThreadWalk.h"
#include "walk/WebAddress.h"

void TForm1::bDecodeUrlClick() {
    std::string address =
        Dialogs().AskText(FHandle, Title(), kChineseThreadAddress, FWalk->FLastThread);
    if (address.empty())
        return;
    if (!IsWebAddress(address)) {
        ShowError(kChineseNotWebAddress);
        return;
    }
    // A thread behind a login needs the person's cookies: asked while none is in use.
    if (FWalk->FCookiesFile.empty())
        FWalk->FCookiesFile = Dialogs().OpenCookiesFile(FHandle);
    // Kept in the settings store, which is no place for a password.
    FWalk->FLastThread = UrlWithoutPassword(address);
    FWalk->Save();

    std::atomic<bool> cancel{false};
    TThreadAddresses threads;
    threads.Urls = {address};
    threads.Fetch.CookiesFile = FWalk->FCookiesFile;
    threads.Fetch.Cancel = &cancel;
    threads.Walk.Cancel = &cancel;
    TReadOptions options;
    options.Cancel = &cancel;
    std::mutex lock;
    std::string status = "正在读取帖子 ...";
    int fetched = 0; // pages, so far
    TWalkWatch watch;
    watch.Progress = [&](const TWalkNews& news) {
        std::lock_guard<std::mutex> hold(lock);
        status = news.ChineseProgress;
        fetched = news.Pages;
    };
    TThreadWalked walked;
    watch.Walked = [&](const TThreadWalked& ended) {
        std::lock_guard<std::mutex> hold(lock);
        walked = ended;
        fetched = ended.Pages;
        status = "正在解码 ...";
    };
    TWalkedReading read;
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            "正在读取帖子 ...",
            [&] { read = ReadWalkedThreads(*FSession, threads, {}, options, watch); }, &cancel,
            nullptr,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        // Nothing fetched is read, as a cancelled reading leaves the list; said beside it.
        SetText(lSaved, ChineseWalkCancelled(fetched));
        return;
    } catch (...) {
        if (FSession->Generation() != before)
            RefreshFoundFiles();
        throw;
    }
    if (read.Ran) {
        FNothingFound = read.ChineseNothingFound;
        RefreshFoundFiles();
    }
    if (!walked.ChineseClosing.empty())
        SetText(lSaved, walked.ChineseClosing);
    if (!walked.ChineseFailure.empty())
        ShowError(walked.ChineseFailure);
}
