// Walking a forum thread from its first page: each page fetched, its next page found and
// fetched in turn, until the thread ends (no next page, or one seen before: threads loop back
// to their first page), the next page lies on another host, the pages allowed run out, or
// every file seen is complete and the last page added nothing. The texts fetched are read
// afterwards as one thread (online/WalkedReading). Every text of a walk is given in English
// for the command line and in Chinese for the window, and names no option of either.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "HttpClient.h"

struct TWalkProgress {
    int Pages = 0;    // fetched so far
    int Files = 0;    // seen
    int Complete = 0; // of them, with every data page at hand
};

struct TWalkOptions {
    int MaxPages = 1000;   // 1 or more
    bool AllPages = false; // walks on after every file is complete
    std::function<void(const TWalkProgress&)> Progress;
    const std::atomic<bool>* Cancel = nullptr; // raised: the walk throws TCancelled
};

struct TWalkOutcome {
    std::vector<std::string> Texts; // the pages' texts, in the thread's order
    int Pages = 0;
    // Why the walk ended, for the person: "the thread ends", "page 3's next page is on
    // another host (...)", ...; in Chinese for the window.
    std::string End, ChineseEnd;
    // A page could not be fetched: the message, in both forms; the texts before it are kept.
    std::string Failure, ChineseFailure;
    // The walk ended on a page that looks like a login page (LoginPage.h), holding no
    // attachment page, while files were still to be found: which page, why it looks so,
    // and what to give (the cookies of a browser logged in, or newer ones than those given).
    std::string Login, ChineseLogin;
};

TWalkOutcome WalkThread(const std::string& url, THttpClient& client, const TWalkOptions& options);

// Whether an operand of decode is a forum address (http:// or https://, in any case) rather
// than a file.
bool IsWebAddress(const std::string& operand);

// The lines of a walk in English: its progress ("fetching ADDRESS: 3 pages, 1 of 2 files
// complete") and its closing line ("ADDRESS": 12 pages read; the thread ends at page 12),
// the address shown as ShownUrl shows it.
std::string WalkProgressText(const std::string& url, const TWalkProgress& at);
std::string WalkClosingText(const std::string& url, const TWalkOutcome& outcome);
// The same in Chinese, where the address stands beside them already: "正在读取帖子：已读 3
// 页，2 个文件中 1 个已完整" and "已读取 12 页：帖子到第 12 页为止".
std::string ChineseWalkProgressText(const TWalkProgress& at);
std::string ChineseWalkClosingText(const TWalkOutcome& outcome);
