#include "ThreadPost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "ForumAnswer.h"
#include "NextLink.h"
#include "PagesSeen.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "WebAddress.h"

namespace {

using TClock = std::chrono::steady_clock;

// The longest wait after a reply that was not found, however often it was tried.
constexpr double kMostBackOff = 600;

TClock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(std::max(0.0, seconds)));
}

void WaitUntil(TClock::time_point when, const std::atomic<bool>* cancel) {
    while (TClock::now() < when) {
        if (cancel != nullptr && cancel->load())
            throw TCancelled();
        std::this_thread::sleep_until(
            std::min(when, TClock::now() + std::chrono::milliseconds(50)));
    }
    if (cancel != nullptr && cancel->load())
        throw TCancelled();
}

struct TThreadEnd {
    std::string Url;     // the last page read
    std::string Text;    // its text
    std::string Charset; // as its server or markup named it
};

// Reads the thread from its page at from to its end (no next page, one read before, one on
// another host, or most pages read), noting the blocks of every page in seen.
TThreadEnd ReadToEnd(THttpClient& client, const std::string& from, const std::string& origin,
                     int most, TPagesSeen& seen, const std::atomic<bool>* cancel) {
    TThreadEnd end;
    std::set<std::string> read;
    std::string next = from;
    for (int pages = 0; pages < most && !next.empty(); ++pages) {
        if (cancel != nullptr && cancel->load())
            throw TCancelled();
        read.insert(next);
        TFetchedPage page = client.Get(next);
        read.insert(page.Url);
        seen.Add(page.Text);
        std::string link = FindNextLink(page.Text, page.Url);
        end = {page.Url, std::move(page.Text), page.Charset};
        next = !link.empty() && read.count(link) == 0 && OriginOf(link) == origin ? link : "";
    }
    return end;
}

std::string Quoted(const std::string& message) {
    return message.empty() ? "" : " (\"" + message + "\")";
}

std::string ChineseQuoted(const std::string& message) {
    return message.empty() ? "" : "（“" + message + "”）";
}

// Why the thread page holds no reply form, in both languages.
void NoFormWhy(const TFormSearch& search, TPostStop& stop, std::string& why,
               std::string& chineseWhy) {
    if (search.Password) {
        stop = TPostStop::Login;
        why = "the forum shows a login page in place of the thread's reply form: log in with "
              "the browser and export its cookies again";
        chineseWhy = "论坛显示的是登录页面，没有回复表单：请在浏览器中登录后重新导出 cookies";
        return;
    }
    stop = TPostStop::NoForm;
    if (search.Elsewhere > 0) {
        why = "the thread's reply form sends to another host (or from https to http), where "
              "nothing is sent";
        chineseWhy = "帖子的回复表单发往别的网站（或从 https 发往 http），没有发送";
    } else if (search.PreviewOnly > 0) {
        why = "the thread's reply form has only a preview button, which posts nothing";
        chineseWhy = "帖子的回复表单只有预览按钮，不能发帖";
    } else {
        why = "the thread page holds no reply form (a form with a multi-line text field); "
              "a forum that takes replies only through its scripts cannot be posted to";
        chineseWhy =
            "帖子页面没有回复表单（带多行文本框的表单）；只能通过脚本回复的论坛无法自动发帖";
    }
}

bool FormAsksCaptcha(const TReplyForm& form) {
    return std::any_of(form.Fields.begin(), form.Fields.end(),
                       [](const TFormField& field) { return IsCaptchaField(field.Name); });
}

class TPoster {
public:
    TPoster(const std::string& threadUrl, const std::vector<TPostPage>& pages, THttpClient& client,
            const TPostOptions& options)
        : FThread(threadUrl), FOrigin(OriginOf(threadUrl)), FPages(pages), FClient(client),
          FOptions(options), FInterval(std::max(0.0, options.Interval)) {}

    TThreadSurvey Survey(const std::string& lastPage) {
        TThreadSurvey survey;
        if (FOptions.Progress) {
            TPostNews news;
            news.Total = static_cast<int>(FPages.size());
            news.Text = "reading the thread";
            news.ChineseText = "正在读取帖子";
            FOptions.Progress(news);
        }
        try {
            TThreadEnd end = StartedEnd(lastPage);
            survey.LastPage = FLastPage = end.Url;
            for (const TPostPage& page : FPages)
                if (FSeen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest))
                    survey.Held.push_back(page.Number);
            survey.FormPage = end.Url;
            survey.Search = FindReplyForm(end.Text, end.Url, end.Charset);
            if (!survey.Search.Found && end.Url != FThread) {
                TFetchedPage first = FClient.Get(FThread);
                survey.FormPage = first.Url;
                survey.Search = FindReplyForm(first.Text, first.Url, first.Charset);
            }
        } catch (const TCancelled&) {
            throw;
        } catch (const TError& error) {
            survey.Stop = TPostStop::Failed;
            survey.Why = error.what();
            survey.ChineseWhy = error.Chinese();
            return survey;
        }
        if (!survey.Search.Found)
            NoFormWhy(survey.Search, survey.Stop, survey.Why, survey.ChineseWhy);
        else if ((survey.Captcha = FormAsksCaptcha(survey.Search.Form))) {
            survey.Stop = TPostStop::Captcha;
            survey.Why = "the thread's reply form asks for a captcha, which is never answered "
                         "for the person";
            survey.ChineseWhy = "帖子的回复表单要求输入验证码，本工具不代为填写";
        }
        return survey;
    }

    // The thread read to its end from the last page a post before left (the thread's first
    // page when none, or when that page is gone: posts removed shorten a thread).
    TThreadEnd StartedEnd(const std::string& lastPage) {
        if (!lastPage.empty() && lastPage != FThread) {
            try {
                return ReadToEnd(FClient, lastPage, FOrigin, FOptions.MostThreadPages, FSeen,
                                 FOptions.Cancel);
            } catch (const TCancelled&) {
                throw;
            } catch (const TError&) {
                // read from the first page
            }
        }
        return ReadToEnd(FClient, FThread, FOrigin, FOptions.MostThreadPages, FSeen,
                         FOptions.Cancel);
    }

    TPostOutcome Post(const std::string& lastPage) {
        TPostOutcome outcome;
        TThreadSurvey survey = Survey(lastPage);
        outcome.LastPage = survey.LastPage;
        for (const TPostPage& page : FPages) {
            if (FSeen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest)) {
                outcome.Held.push_back(page.Number);
                Confirm(outcome, page);
            }
        }
        if (survey.Stop != TPostStop::None && outcome.Held.size() < FPages.size()) {
            // Told as the stop of the first page that the thread does not hold.
            int first = 0;
            for (const TPostPage& page : FPages)
                if (first == 0 &&
                    !FSeen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest))
                    first = page.Number;
            Stop(outcome, survey.Stop, survey.Why, survey.ChineseWhy, first);
            Leave(outcome);
            return outcome;
        }
        const std::set<int> held(outcome.Held.begin(), outcome.Held.end());
        for (const TPostPage& page : FPages) {
            if (held.count(page.Number) != 0)
                continue;
            if (!PostOne(page, outcome))
                break;
        }
        Leave(outcome);
        return outcome;
    }

private:
    // The pages not confirmed noted as left.
    void Leave(TPostOutcome& outcome) {
        std::sort(outcome.Confirmed.begin(), outcome.Confirmed.end());
        for (const TPostPage& page : FPages)
            if (!std::binary_search(outcome.Confirmed.begin(), outcome.Confirmed.end(),
                                    page.Number))
                outcome.Left.push_back(page.Number);
        outcome.LastPage = FLastPage;
    }

    void Confirm(TPostOutcome& outcome, const TPostPage& page) {
        outcome.Confirmed.push_back(page.Number);
        if (FOptions.Confirmed)
            FOptions.Confirmed(page.Number, FLastPage);
    }

    void Stop(TPostOutcome& outcome, TPostStop stop, const std::string& why,
              const std::string& chineseWhy, int page) {
        outcome.Stop = stop;
        const std::string at = std::to_string(page);
        outcome.Why = page > 0 ? "page " + at + ": " + why : why;
        outcome.ChineseWhy = page > 0 ? "第 " + at + " 页：" + chineseWhy : chineseWhy;
    }

    void Tell(const TPostOutcome& outcome, int page, TClock::time_point when) {
        if (!FOptions.Progress)
            return;
        TPostNews news;
        news.Confirmed = static_cast<int>(outcome.Confirmed.size());
        news.Total = static_cast<int>(FPages.size());
        news.Page = page;
        news.WaitSeconds = static_cast<long>(std::ceil(
            std::chrono::duration<double>(std::max(TClock::duration(0), when - TClock::now()))
                .count()));
        const std::string done = std::to_string(news.Confirmed) + "/" + std::to_string(news.Total);
        const std::string wait = std::to_string(news.WaitSeconds);
        news.Text = "posted " + done + " pages, page " + std::to_string(page) +
                    (news.WaitSeconds > 0 ? " in " + wait + " s" : " now");
        news.ChineseText = "已发 " + done + " 页，下一页" +
                           (news.WaitSeconds > 0 ? " " + wait + " 秒后" : "正在发送");
        FOptions.Progress(news);
    }

    // Waits until when, telling the wait once a second.
    void WaitTelling(const TPostOutcome& outcome, int page, TClock::time_point when) {
        while (TClock::now() < when) {
            Tell(outcome, page, when);
            WaitUntil(std::min(when, TClock::now() + std::chrono::seconds(1)), FOptions.Cancel);
        }
        Tell(outcome, page, when);
    }

    // Fetches the thread's last page and reads its reply form; false (the stop told) when
    // it holds none.
    bool FetchForm(const TPostPage& page, TPostOutcome& outcome, TReplyForm& form,
                   std::string& formPage) {
        TFetchedPage fetched = FClient.Get(FLastPage);
        TFormSearch search = FindReplyForm(fetched.Text, fetched.Url, fetched.Charset);
        if (!search.Found && fetched.Url != FThread) {
            fetched = FClient.Get(FThread);
            search = FindReplyForm(fetched.Text, fetched.Url, fetched.Charset);
        }
        if (!search.Found) {
            TPostStop stop;
            std::string why, chineseWhy;
            NoFormWhy(search, stop, why, chineseWhy);
            Stop(outcome, stop, why, chineseWhy, page.Number);
            return false;
        }
        if (FormAsksCaptcha(search.Form)) {
            Stop(outcome, TPostStop::Captcha,
                 "the thread's reply form asks for a captcha, which is never answered for the "
                 "person",
                 "帖子的回复表单要求输入验证码，本工具不代为填写", page.Number);
            return false;
        }
        form = std::move(search.Form);
        formPage = fetched.Url;
        return true;
    }

    // Reads the answer and the thread's end for the page's block.
    bool Arrived(const TPostPage& page, const TFetchedPage& answer) {
        if (OriginOf(answer.Url) == FOrigin)
            FSeen.Add(answer.Text);
        if (FSeen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest))
            return true;
        TThreadEnd end = ReadToEnd(FClient, FLastPage, FOrigin, FOptions.MostThreadPages, FSeen,
                                   FOptions.Cancel);
        FLastPage = end.Url;
        return FSeen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest);
    }

    // Posts one page until it is found in the thread; false when the post stops.
    bool PostOne(const TPostPage& page, TPostOutcome& outcome) {
        for (int tries = 1;; ++tries) {
            TFetchedPage answer;
            try {
                WaitTelling(outcome, page.Number, FNextSend - Seconds(FOptions.FormWait));
                // A reply the forum showed late is not sent again.
                if (tries > 1 && Arrived(page, {})) {
                    Confirm(outcome, page);
                    return true;
                }
                TReplyForm form;
                std::string formPage;
                if (!FetchForm(page, outcome, form, formPage))
                    return false;
                FNextSend = std::max(FNextSend, TClock::now() + Seconds(FOptions.FormWait));
                WaitTelling(outcome, page.Number, FNextSend);
                TFormRequest request = FormRequest(form, page.Text, formPage);
                if (OriginOf(request.Url) !=
                    FOrigin) // the finder keeps it so; never sent elsewhere
                    throw TError("The reply form sends to another host", "回复表单发往别的网站");
                answer = FClient.Post(request);
                ++outcome.Replies;
                const TClock::time_point sent = TClock::now();
                FNextSend = sent + Seconds(FInterval);
                if (Arrived(page, answer)) {
                    // A wait that a refusal needed is the pace from then on.
                    FInterval = std::max(FInterval, FLastBackOff);
                    FNextSend = sent + Seconds(FInterval);
                    Confirm(outcome, page);
                    return true;
                }
            } catch (const TCancelled&) {
                throw;
            } catch (const TError& error) {
                Stop(outcome, TPostStop::Failed, error.what(), error.Chinese(), page.Number);
                return false;
            }
            if (!Refused(page, answer, tries, outcome))
                return false;
        }
    }

    // What the forum's answer says of a reply not found: a stop (false), or a wait before
    // the next try (true).
    bool Refused(const TPostPage& page, const TFetchedPage& answer, int tries,
                 TPostOutcome& outcome) {
        TForumAnswer said = ReadForumAnswer(
            answer.Text, FindReplyForm(answer.Text, answer.Url, answer.Charset).Password);
        const std::string message = said.Message;
        switch (said.Kind) {
        case TAnswerKind::Captcha:
            Stop(outcome, TPostStop::Captcha,
                 "the forum asks for a captcha" + Quoted(message) +
                     ", which is never answered "
                     "for the person",
                 "论坛要求输入验证码" + ChineseQuoted(message) + "，本工具不代为填写", page.Number);
            return false;
        case TAnswerKind::Login:
            Stop(outcome, TPostStop::Login,
                 "the forum answered with a login page" + Quoted(message) +
                     ": log in with the browser and export its cookies again",
                 "论坛要求登录" + ChineseQuoted(message) + "：请在浏览器中登录后重新导出 cookies",
                 page.Number);
            return false;
        case TAnswerKind::Moderation:
            Stop(outcome, TPostStop::Moderation,
                 "the forum holds the reply for moderation" + Quoted(message) +
                     "; the pages after it wait until it is shown",
                 "论坛将回复交由审核" + ChineseQuoted(message) + "；审核通过前不再发后面的页",
                 page.Number);
            return false;
        case TAnswerKind::TooLong:
            Stop(outcome, TPostStop::TooLong,
                 "the forum refused the text as too long" + Quoted(message) +
                     ": encode with a smaller page size",
                 "论坛认为内容太长" + ChineseQuoted(message) + "：请用更小的分页重新编码",
                 page.Number);
            return false;
        case TAnswerKind::TooSoon:
        case TAnswerKind::Unknown:
            break;
        }
        const bool error = answer.Status < 200 || answer.Status >= 300;
        if (said.Kind == TAnswerKind::Unknown && error && answer.Status != 429 &&
            answer.Status != 503) {
            const std::string status = std::to_string(answer.Status);
            Stop(outcome, TPostStop::Refused,
                 "the forum refused the reply (HTTP " + status + ")" + Quoted(Around(answer.Text)),
                 "论坛拒绝了回复（HTTP " + status + "）" + ChineseQuoted(Around(answer.Text)),
                 page.Number);
            return false;
        }
        if (tries >= FOptions.MostTries) {
            const std::string count = std::to_string(tries);
            Stop(outcome, TPostStop::NotFound,
                 "the reply was not found in the thread after " + count + " tries" +
                     Quoted(message),
                 "试了 " + count + " 次，帖子中仍找不到这一页的回复" + ChineseQuoted(message),
                 page.Number);
            return false;
        }
        // Longer each time; never sooner than the forum said, and no reply after it sooner
        // either.
        double wait = std::min(kMostBackOff, std::max(1.0, FInterval) * std::pow(2.0, tries));
        if (said.WaitSeconds >= 0) {
            FInterval = std::max(FInterval, static_cast<double>(said.WaitSeconds) + 1);
            wait = std::max(wait, static_cast<double>(said.WaitSeconds) + 1);
        }
        FNextSend = TClock::now() + Seconds(wait);
        FLastBackOff = wait;
        return true;
    }

    static std::string Around(const std::string& html) {
        std::string text = VisibleText(html, kMostMessage);
        return text.size() > 1 ? ShownText(text.substr(text[0] == ' ' ? 1 : 0)) : "";
    }

    std::string FThread, FOrigin;
    const std::vector<TPostPage>& FPages;
    THttpClient& FClient;
    const TPostOptions& FOptions;
    double FInterval;
    TPagesSeen FSeen{true};
    std::string FLastPage;
    TClock::time_point FNextSend = TClock::now();
    double FLastBackOff = 0; // the wait before the try at hand, after a refusal
};

} // namespace

TThreadSurvey SurveyThread(const std::string& threadUrl, const std::vector<TPostPage>& pages,
                           THttpClient& client, const TPostOptions& options,
                           const std::string& lastPage) {
    return TPoster(threadUrl, pages, client, options).Survey(lastPage);
}

TPostOutcome PostPages(const std::string& threadUrl, const std::vector<TPostPage>& pages,
                       THttpClient& client, const TPostOptions& options,
                       const std::string& lastPage) {
    return TPoster(threadUrl, pages, client, options).Post(lastPage);
}
