#include "ThreadWalk.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_set>

#include "codec/uCodes.h"
#include "LoginPage.h"
#include "NextLink.h"
#include "PagesSeen.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "WebAddress.h"

namespace {

// "1 page", "3 pages".
std::string PagesText(int pages) {
    return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

// The walk's last page asks for a login: why it is taken for a login page, and what helps.
void TellLogin(TWalkOutcome& outcome, TLoginSign sign, const std::string& cookiesFile) {
    const std::string number = std::to_string(outcome.Pages);
    const bool field = sign == TLoginSign::PasswordField;
    outcome.Login = "page " + number + " looks like a login page (" +
                    (field ? "it has a password field" : "it asks to log in") +
                    ") and holds no attachment page: ";
    outcome.ChineseLogin =
        "第 " + number + " 页像是登录页（" + (field ? "有密码框" : "要求登录") + "），没有附件页：";
    if (cookiesFile.empty()) {
        outcome.Login += "a thread behind a login is read with the cookies of a browser "
                         "logged in to the forum";
        outcome.ChineseLogin +=
            "帖子要登录才能看时，请选择从登录了论坛的浏览器导出的 cookies 文件。";
    } else {
        const std::string shown = ShownText(cookiesFile);
        outcome.Login += "the cookies of \"" + shown +
                         "\" did not log in (expired, or of another site?); export them again "
                         "from a browser logged in to the forum";
        outcome.ChineseLogin += "cookies 文件“" + shown +
                                "”没能登录（过期了，或不是这个论坛的？），请从登录了论坛的浏览器"
                                "重新导出。";
    }
}

} // namespace

bool IsWebAddress(const std::string& operand) {
    std::string scheme = operand.substr(0, 8);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme.rfind("http://", 0) == 0 || scheme == "https://";
}

std::string WalkProgressText(const std::string& url, const TWalkProgress& at) {
    return "fetching " + ShownUrl(url) + ": " + PagesText(at.Pages) + ", " +
           std::to_string(at.Complete) + " of " + std::to_string(at.Files) + " files complete";
}

std::string WalkClosingText(const std::string& url, const TWalkOutcome& outcome) {
    return "\"" + ShownUrl(url) + "\": " + PagesText(outcome.Pages) + " read; " + outcome.End;
}

std::string ChineseWalkProgressText(const TWalkProgress& at) {
    return "正在读取帖子：已读 " + std::to_string(at.Pages) + " 页，" + std::to_string(at.Files) +
           " 个文件中 " + std::to_string(at.Complete) + " 个已完整";
}

std::string ChineseWalkClosingText(const TWalkOutcome& outcome) {
    return "已读取 " + std::to_string(outcome.Pages) + " 页：" + outcome.ChineseEnd;
}

TWalkOutcome WalkThread(const std::string& url, THttpClient& client, const TWalkOptions& options) {
    TWalkOutcome outcome;
    const std::string origin = OriginOf(url);
    std::set<std::string> seen;
    TPagesSeen pages;
    std::uint64_t total = 0;
    std::string next = url;
    TLoginSign login = TLoginSign::None; // of the last page fetched
    auto end = [&](std::string english, std::string chinese) {
        outcome.End = std::move(english);
        outcome.ChineseEnd = std::move(chinese);
    };
    while (true) {
        if (options.Cancel && options.Cancel->load())
            throw TCancelled();
        const std::string at = std::to_string(outcome.Pages);
        if (outcome.Pages >= options.MaxPages) {
            end("stopped after " + PagesText(outcome.Pages) + ", the most allowed",
                "读了 " + at + " 页，到了页数上限");
            break;
        }
        seen.insert(next);
        TFetchedPage page;
        try {
            page = client.Get(next);
        } catch (const TCancelled&) {
            throw;
        } catch (const TError& error) {
            outcome.Failure = error.what();
            outcome.ChineseFailure = error.Chinese();
            break;
        }
        ++outcome.Pages;
        const std::string number = std::to_string(outcome.Pages);
        seen.insert(page.Url);
        total += page.Text.size();
        if (total > kMostText) {
            outcome.Failure = "\"" + ShownUrl(url) +
                              "\": the thread's text passed 512 MiB at page " + number +
                              "; a thread is never that long";
            outcome.ChineseFailure = "“" + ShownUrl(url) + "”：读到第 " + number +
                                     " 页时文字已超过 512 MiB，不会是一个帖子";
            break;
        }
        bool anyBlock = false;
        bool added = pages.Add(page.Text, anyBlock);
        login = anyBlock ? TLoginSign::None : LoginSignOf(page.Text);
        const std::string link = FindNextLink(page.Text, page.Url);
        outcome.Texts.push_back(std::move(page.Text));
        if (options.Progress)
            options.Progress({outcome.Pages, pages.Files(), pages.Complete()});
        if (link.empty()) {
            end("the thread ends at page " + number, "帖子到第 " + number + " 页为止");
            break;
        }
        if (seen.count(link) != 0) {
            end("page " + number + " leads back to a page read before: the thread ends there",
                "第 " + number + " 页的下一页已读过：帖子到此为止");
            break;
        }
        if (OriginOf(link) != origin) {
            const std::string host = ShownUrl(OriginOf(link));
            end("page " + number + "'s next page is on another host (" + host +
                    "), which is not followed",
                "第 " + number + " 页的下一页在别的网站（" + host + "），没有跟过去");
            break;
        }
        if (!options.AllPages && !added && pages.Files() > 0 && pages.Complete() == pages.Files()) {
            end("every file is complete and page " + number + " added nothing: stopped there",
                "所有文件都已完整，第 " + number + " 页没有新的附件页：就此停下");
            break;
        }
        next = link;
    }
    // A walk that ended on a login page, with files to find still, says so.
    if (login != TLoginSign::None && !(pages.Files() > 0 && pages.Complete() == pages.Files()))
        TellLogin(outcome, login, client.CookiesFile());
    return outcome;
}
