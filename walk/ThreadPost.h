// Posting pages as replies to a forum thread, one reply a page, through the thread page's
// own reply form (ReplyForm.h) with the person's login (the client's cookies): before each
// reply the thread's last page is fetched again (forums change their tokens after every
// post) and its form sent a few seconds later (some refuse a younger one); after it, the
// thread's last page is read for the page's block (by file id and index, however the forum
// placed or merged it). A reply not found is tried again after a longer wait, never sooner
// than the forum's refusals name; a captcha, a login page, moderation or a text too long
// stops the post with what it is. Replies go to the thread's own host alone (as the form
// finder and the client keep them), at most one a page. Every text is given in English for
// the command line and in Chinese for the window and names no option of either; the
// caller's thread runs it, and another may cancel it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "ReplyForm.h"

struct TPostPage {
    int Number = 0;   // as the person counts the file's pages, from 1
    std::string Text; // what the reply says: the page's text
    std::string FileId;
    std::size_t Count = 0, Index = 0; // the file's data pages, and this one's index from 0
    // The digest of the chunk its block carries (TPagesSeen::ChunkDigest): a page is in the
    // thread only as its own block, never as another sealed under its id and index. Empty:
    // any block of that id and index.
    std::string ChunkDigest;
};

struct TPostNews {
    int Confirmed = 0, Total = 0; // of the pages to post, those in the thread
    int Page = 0;                 // the page at hand (0 when none)
    long WaitSeconds = 0;         // before the next reply is sent
    // "posted 12/40 pages, page 13 in 25 s" and "已发 12/40 页，下一页 25 秒后".
    std::string Text, ChineseText;
};

struct TPostOptions {
    double Interval = 30;       // seconds between one reply and the next, at least
    double FormWait = 3;        // seconds between fetching a form and sending it
    int MostTries = 4;          // of one page, before the post stops
    int MostThreadPages = 1000; // walked to find the thread's last page
    std::function<void(const TPostNews&)> Progress;
    // Each page found in the thread (those there before the post included), with the thread's
    // last page then: what a post that goes on later starts from.
    std::function<void(int page, const std::string& lastPage)> Confirmed;
    const std::atomic<bool>* Cancel = nullptr; // raised: the post throws TCancelled
};

enum class TPostStop {
    None,       // every page confirmed
    NoForm,     // the thread page holds no reply form
    Login,      // the forum shows a login page
    Captcha,    // the forum asks for a captcha
    Moderation, // the reply is held for moderation
    TooLong,    // the forum refused the text as too long
    NotFound,   // the reply was not found after every try
    Refused,    // the forum answered an error
    Failed,     // a page could not be fetched, or the form not sent
};

struct TPostOutcome {
    TPostStop Stop = TPostStop::None;
    std::vector<int> Confirmed; // pages in the thread, by number, in page order
    std::vector<int> Held;      // of them, those the thread held before this post
    std::vector<int> Left;      // pages not confirmed
    int Replies = 0;            // sent
    // What stopped it, naming its cause ("page 13: the forum holds the reply for
    // moderation ("...")"); empty when every page was confirmed.
    std::string Why, ChineseWhy;
    std::string LastPage; // the thread's last page as last read
};

// What the thread shows before anything is posted: its reply form (or why none), the pages
// it holds already and its last page.
struct TThreadSurvey {
    TFormSearch Search;
    bool Captcha = false; // the form asks for a captcha
    std::string FormPage; // the page the form was read on
    std::vector<int> Held;
    std::string LastPage;
    TPostStop Stop = TPostStop::None;
    std::string Why, ChineseWhy;
};

// Reads the thread from lastPage (its last page as a post before found it; the first when
// empty) to its end, noting which of pages it holds, and its reply form.
TThreadSurvey SurveyThread(const std::string& threadUrl, const std::vector<TPostPage>& pages,
                           THttpClient& client, const TPostOptions& options,
                           const std::string& lastPage = "");

// Posts each of pages that the thread does not hold yet, in order, as its own reply, after a
// survey (SurveyThread from lastPage). Throws TCancelled when cancelled; everything else is
// told in the outcome.
TPostOutcome PostPages(const std::string& threadUrl, const std::vector<TPostPage>& pages,
                       THttpClient& client, const TPostOptions& options,
                       const std::string& lastPage = "");
