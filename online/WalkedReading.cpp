#include "WalkedReading.h"

#include <utility>

#include "app/WindowTexts.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "walk/HttpClient.h"
#include "walk/WebAddress.h"

namespace {

TThreadWalked Ending(const std::string& url, const TWalkOutcome& walked) {
    TThreadWalked ending;
    ending.Url = url;
    ending.Pages = walked.Pages;
    if (!walked.End.empty()) {
        ending.Closing = WalkClosingText(url, walked);
        ending.ChineseClosing = ChineseWalkClosingText(walked);
    }
    ending.Failure = walked.Failure;
    ending.ChineseFailure = walked.ChineseFailure;
    ending.Login = walked.Login;
    ending.ChineseLogin = walked.ChineseLogin;
    return ending;
}

} // namespace

TWalkedReading ReadWalkedThreads(TReadingSession& session, const TThreadAddresses& threads,
                                 std::vector<TThreadInput> inputs, const TReadOptions& options,
                                 const TWalkWatch& watch) {
    TWalkedReading result;
    bool allFetched = true;
    // The fetched texts stay here until the reading is over, which reads them in place.
    std::vector<std::string> fetched;
    std::string logins; // the walks' login pages, in Chinese
    if (!threads.Urls.empty()) {
        THttpClient client(threads.Fetch);
        for (const std::string& url : threads.Urls) {
            TWalkOptions walk = threads.Walk;
            walk.Progress = [&](const TWalkProgress& at) {
                if (watch.Progress)
                    watch.Progress(
                        {url, WalkProgressText(url, at), ChineseWalkProgressText(at), at.Pages});
            };
            TWalkOutcome walked = WalkThread(url, client, walk);
            result.Pages += walked.Pages;
            allFetched = allFetched && walked.Failure.empty();
            logins += walked.ChineseLogin;
            if (watch.Walked)
                watch.Walked(Ending(url, walked));
            for (std::string& text : walked.Texts)
                fetched.push_back(std::move(text));
        }
        result.ChineseNothingFound =
            "帖子的 " + std::to_string(result.Pages) + " 页中没有附件页。" + logins;
    }
    for (std::string& text : fetched)
        inputs.push_back(TThreadInput::Given(text.data(), text.size()));
    if (!inputs.empty()) {
        result.Read = session.Read(std::move(inputs), options);
        result.Ran = true;
    }
    result.Read.AllRead = result.Read.AllRead && allFetched;
    result.Read.AnyRead = result.Read.AnyRead || !fetched.empty();
    return result;
}

std::string ChineseWalkCancelled(int pages) {
    return "已取消：取消前已读取帖子的 " + std::to_string(pages) + " 页，没有解码，列表未变。";
}

std::string ChineseThreadAskedFault(const std::string& address, const std::string& cookiesFile) {
    if (!IsWebAddress(address))
        return "“" + ShownText(address) + "”不是网址：" + kChineseNotWebAddress + "。";
    if (cookiesFile.empty())
        return std::string();
    try {
        CheckCookiesFile(cookiesFile, 10);
    } catch (const TError& error) {
        return error.Chinese();
    }
    return std::string();
}

TWindowWalk::TWindowWalk(const std::string& address, const std::string& cookiesFile) {
    FThreads.Urls = {address};
    FThreads.Fetch.CookiesFile = cookiesFile;
    FThreads.Fetch.Cancel = &Cancel;
    FThreads.Walk.Cancel = &Cancel;
    FOptions.Cancel = &Cancel;
}

void TWindowWalk::Run(TReadingSession& session) {
    TWalkWatch watch;
    watch.Progress = [this](const TWalkNews& news) {
        std::lock_guard<std::mutex> hold(FLock);
        FStatus = news.ChineseProgress;
        FFetched = news.Pages;
    };
    watch.Walked = [this](const TThreadWalked& ended) {
        std::lock_guard<std::mutex> hold(FLock);
        FWalked = ended;
        FFetched = ended.Pages;
        FStatus = kChineseDecoding;
    };
    FRead = ReadWalkedThreads(session, FThreads, {}, FOptions, watch);
}

std::string TWindowWalk::Status() const {
    std::lock_guard<std::mutex> hold(FLock);
    return FStatus;
}

std::string TWindowWalk::ChineseCancelled() const {
    std::lock_guard<std::mutex> hold(FLock);
    return ChineseWalkCancelled(FFetched);
}
