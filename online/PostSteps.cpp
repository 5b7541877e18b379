#include "PostSteps.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "app/StoredSettings.h"

#include "platform/ShownText.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "walk/WebAddress.h"

namespace {

constexpr double kMostInterval = 86400;

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "发“a.bin”的页（...）", and on a line of its own "到帖子 ADDRESS".
std::string Heading(const TEncodedFile& encoded, const TFilePost& post) {
    return "发" + ChinesePagesOf(encoded) + "\n到帖子 " + ShownUrl(post.ThreadUrl);
}

} // namespace

double ReadPostInterval(const std::string& text) {
    const std::string number = Trimmed(text);
    double value = -1;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        !(value >= 0) || value > kMostInterval)
        throw TError("invalid interval: " + ShownText(text) + " (seconds, 0 to 86400)",
                     "间隔“" + ShownText(text) + "”有误：应为 0 到 86400 之间的秒数，例如 30。");
    return value;
}

void TakeFormWait(TPostOptions& options) {
    if (const char* wait = std::getenv("ZOLKATTACH_FORM_WAIT"))
        options.FormWait = ReadPostInterval(wait);
}

bool PostAsksFirst(const TPostPlan& plan) {
    return static_cast<int>(plan.Pages.size()) > kRepliesAsked;
}

std::string ChinesePostPlan(const TEncodedFile& encoded, const TPostPlan& plan,
                            const TFilePost& post) {
    const bool recovery = encoded.PageCount() > encoded.DataPageCount();
    return Heading(encoded, post) + "\n" + plan.ChineseText + (recovery ? "（恢复页不发）" : "");
}

std::string ChineseNotPosted(const TPostPlan& plan) {
    return plan.ChineseTooLong.empty() ? std::string() : "没有发帖：" + plan.ChineseTooLong + "。";
}

std::string ChinesePostPlanQuestion(const TEncodedFile& encoded, const TPostPlan& plan,
                                    const TFilePost& post) {
    const bool recovery = encoded.PageCount() > encoded.DataPageCount();
    return Heading(encoded, post) + (recovery ? "（恢复页不发）" : "") + "\n\n" +
           ChinesePostQuestion(plan);
}

std::string ChinesePostEnded(const TEncodedFile& encoded, const TFilePosted& posted) {
    return ChinesePagesOf(encoded) + "：" + posted.ChineseText;
}

std::string ChinesePostCancelled(const TEncodedFile& encoded, const TPostPlan& plan,
                                 const TPostNews* last) {
    const int total = static_cast<int>(plan.Pages.size());
    const int confirmed = last ? last->Confirmed : 0;
    return ChinesePagesOf(encoded) + "：已取消，本次要发的 " + std::to_string(total) +
           " 页中，帖子里已确认 " + std::to_string(confirmed) + " 页，已记下" +
           (confirmed < total ? "；再把同一文件发到同一帖子，会接着发其余的页。"
                              : "，所有页都已在帖子中。");
}

void PostFromWindow(const TEncodedFile& encoded, TPostWindow& window, std::string& lastThread,
                    TWalkSettings& walk) {
    std::string address = lastThread, cookiesFile = walk.FCookiesFile;
    if (!window.AskThread(kChinesePostThreadLabel, address, cookiesFile))
        return;
    TFilePost post;
    post.ThreadUrl = address;
    post.Fetch.CookiesFile = cookiesFile;
    // Kept in memory alone, and in the store the walk's way: without a password.
    lastThread = UrlWithoutPassword(post.ThreadUrl);
    walk.FCookiesFile = post.Fetch.CookiesFile;
    SaveRemembered(walk);
    std::string interval = kProposedInterval;
    while (true) {
        interval = window.AskText(kChinesePostIntervalLabel, interval);
        if (interval.empty())
            return;
        try {
            post.Post.Interval = ReadPostInterval(interval);
            break;
        } catch (const TError& error) {
            window.ShowError(error.Chinese());
        }
    }
    TakeFormWait(post.Post);
    const TPostPlan plan = PlanFilePost(encoded, post);
    if (const std::string why = ChineseNotPosted(plan); !why.empty()) {
        window.ShowError(why);
        return;
    }
    if (PostAsksFirst(plan) && !window.Confirm(ChinesePostPlanQuestion(encoded, plan, post)))
        return;

    std::atomic<bool> cancel{false};
    post.Fetch.Cancel = &cancel;
    post.Post.Cancel = &cancel;
    std::mutex lock;
    const std::string start = ChinesePostPlan(encoded, plan, post) + " ...";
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
        window.RunLong(
            start, [&] { posted = PostFile(encoded, plan, post); }, cancel, percent,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        window.Tell(ChinesePostCancelled(encoded, plan, last ? &*last : nullptr), false);
        return;
    }
    window.Tell(ChinesePostEnded(encoded, posted), !posted.Done);
}
