// The encode tab's post: the file's pages sent as replies to a thread, one reply a page, by
// the posting flow that the command line and the Linux window use too (online/PostSteps.h),
// on the worker thread in one progress box with 取消.
#include <mutex>
#include <optional>

#include "app/StoredSettings.h"
#include "Dialogs.h"
#include "online/PostSteps.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "uMain.h"
#include "walk/WebAddress.h"

void TForm1::bPostClick() {
    const std::string path = Text(eFileName);
    // The pages shown when they are of the file in the field, else its pages made first.
    if (!PagesAreOf(FEncoded, path)) {
        bEncodeClick();
        if (!PagesAreOf(FEncoded, path))
            return; // refused, failed or cancelled: said already
    }
    TDialogs::TThreadAsked asked{FLastPostThread, FWalk->FCookiesFile};
    if (!AskThreadAndCookies(kChinesePostThreadLabel, asked))
        return;
    TFilePost post;
    post.ThreadUrl = asked.Address;
    post.Fetch.CookiesFile = asked.CookiesFile;
    // Kept in memory alone, and in the store the walk's way: without a password.
    FLastPostThread = UrlWithoutPassword(post.ThreadUrl);
    FWalk->FCookiesFile = post.Fetch.CookiesFile;
    SaveRemembered(*FWalk);
    std::string interval = kProposedInterval;
    while (true) {
        interval = Dialogs().AskText(FHandle, Title(), kChinesePostIntervalLabel, interval);
        if (interval.empty())
            return;
        try {
            post.Post.Interval = ReadPostInterval(interval);
            break;
        } catch (const TError& error) {
            ShowError(error.Chinese());
        }
    }
    TakeFormWait(post.Post);
    const TPostPlan plan = PlanFilePost(FEncoded, post);
    if (const std::string why = ChineseNotPosted(plan); !why.empty()) {
        ShowError(why);
        return;
    }
    if (PostAsksFirst(plan) &&
        !Dialogs().Confirm(FHandle, Title(), ChinesePostPlanQuestion(FEncoded, plan, post)))
        return;

    std::atomic<bool> cancel{false};
    post.Fetch.Cancel = &cancel;
    post.Post.Cancel = &cancel;
    std::mutex lock;
    const std::string start = ChinesePostPlan(FEncoded, plan, post) + " ...";
    std::string status = start;
    std::optional<TPostNews> last;
    std::atomic<int> percent{0}; // of the pages to post, those in the thread
    post.Post.Progress = [&](const TPostNews& news) {
        std::lock_guard<std::mutex> hold(lock);
        last = news;
        status = news.ChineseText;
        if (news.Total > 0)
            percent = news.Confirmed * 100 / news.Total;
    };
    TFilePosted posted;
    try {
        RunLong(
            start, [&] { posted = PostFile(FEncoded, plan, post); }, &cancel, &percent,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        Dialogs().Message(FHandle, Title(),
                          ChinesePostCancelled(FEncoded, plan, last ? &*last : nullptr),
                          MB_ICONINFORMATION);
        return;
    }
    Dialogs().Message(FHandle, Title(), ChinesePostEnded(FEncoded, posted),
                      posted.Done ? MB_ICONINFORMATION : MB_ICONWARNING);
}
