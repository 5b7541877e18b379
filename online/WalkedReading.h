// Reading forum threads from their addresses, the same for the command line and the window:
// each thread walked from its first page (walk/), then the pages fetched read, with any other
// inputs, into a reading session as one thread (app/). Every line it tells is given in
// English for the command line and in Chinese for the window. Native builds only, as the walk
// is; it runs on whatever thread its front end gives it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/ReadingSession.h"
#include "walk/ThreadWalk.h"

// The threads to walk: their first pages' addresses, walked in turn by one client.
struct TThreadAddresses {
    std::vector<std::string> Urls;
    TFetchOptions Fetch;
    TWalkOptions Walk; // its Progress is the call's own: see TWalkWatch
};

// A walk's progress as its front end shows it.
struct TWalkNews {
    std::string Url;
    std::string Progress, ChineseProgress;
    int Pages = 0; // of this thread, fetched so far
};

// The end of one thread's walk, told before the next one is walked.
struct TThreadWalked {
    std::string Url;
    int Pages = 0;
    // Why the walk ended: "ADDRESS": 12 pages read; the thread ends at page 12" and "已读取
    // 12 页：帖子到第 12 页为止"; empty when a page could not be fetched before the end.
    std::string Closing, ChineseClosing;
    // A page could not be fetched: why, in both forms (the pages before it are read).
    std::string Failure, ChineseFailure;
    // The walk ended on what looks like a login page: which, and what to give (TWalkOutcome).
    std::string Login, ChineseLogin;
};

struct TWalkWatch {
    std::function<void(const TWalkNews&)> Progress;
    std::function<void(const TThreadWalked&)> Walked;
};

// What came of walking and reading.
struct TWalkedReading {
    // The reading's outcome; AllRead is false also when a page could not be fetched, and
    // AnyRead true when a page was.
    TReadOutcome Read;
    // Whether the reading ran: it does not when nothing was fetched and no other input given,
    // and the session then stays as it was.
    bool Ran = false;
    int Pages = 0; // fetched, over every thread
    // What the window says when the pages fetched held no attachment page: "帖子的 12 页中没有
    // 附件页。", and after it why a walk that ended on a login page did so.
    std::string ChineseNothingFound;
};

// What the window says when the person cancelled a walk (or the reading after it) once pages
// pages were fetched: "已取消：取消前已读取帖子的 3 页，没有解码，列表未变。".
std::string ChineseWalkCancelled(int pages);

// Walks each thread of threads, telling watch how each goes and how it ended, then reads
// what was fetched after the inputs (files, standard input) into the session, as
// TReadingSession::Read does with options. A cancelled walk throws TCancelled and reads
// nothing.
TWalkedReading ReadWalkedThreads(TReadingSession& session, const TThreadAddresses& threads,
                                 std::vector<TThreadInput> inputs, const TReadOptions& options,
                                 const TWalkWatch& watch = {});

// What the walk's dialog was given, checked before the walk, the same in every window: empty
// when the address is a web address and the cookies file, when one is given, reads as the
// walk would read it; else the message to show before the dialog is shown again ("“abc”不是
// 网址：...", or the cookies file named with what to export instead).
std::string ChineseThreadAskedFault(const std::string& address, const std::string& cookiesFile);

// One thread walked and read as a window does it, the same in every window: the walk and the
// reading on the window's worker thread (Run), what its progress box says meanwhile (Status,
// from any thread), and what came of it once Run has returned. Cancel, raised from the
// window's thread, ends the walk (Run throws TCancelled and reads nothing).
class TWindowWalk {
public:
    // What the progress box says before the first page, and once the pages are read.
    static constexpr const char* kChineseReading = "正在读取帖子 ...";
    static constexpr const char* kChineseDecoding = "正在解码 ...";

    TWindowWalk(const std::string& address, const std::string& cookiesFile);
    void Run(TReadingSession& session);
    std::string Status() const;
    // What the window says when the walk was cancelled (ChineseWalkCancelled).
    std::string ChineseCancelled() const;
    const TWalkedReading& Read() const { return FRead; }
    const TThreadWalked& Walked() const { return FWalked; }

    std::atomic<bool> Cancel{false};

private:
    TThreadAddresses FThreads;
    TReadOptions FOptions;
    mutable std::mutex FLock; // over FStatus, FFetched and FWalked while Run runs
    std::string FStatus = kChineseReading;
    int FFetched = 0; // pages, so far
    TThreadWalked FWalked;
    TWalkedReading FRead;
};
