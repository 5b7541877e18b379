// What a front end that asks its person step by step (the window) needs beside FilePost.h:
// the pace read as the person types it, the form's wait as the tests shorten it, the plan
// told with the file whose pages go out, whether it is asked about first, and what a
// cancelled post kept. The same rules and words for every such front end.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "FilePost.h"

class TWalkSettings;

// What a window asks for, over the thread's address (with the cookies file) and over the
// seconds between replies, and the seconds it proposes.
inline constexpr char kChinesePostThreadLabel[] =
    "要回复的帖子的网址（文件的每一页发成一个回复；cookies 文件带上您在论坛的登录）：";
inline constexpr char kChinesePostIntervalLabel[] =
    "两个回复之间的秒数（论坛常限制发帖速度，默认 30 秒）：";
inline constexpr char kProposedInterval[] = "30";
// The encode tab's button that starts a post, and its tip.
inline constexpr char kChinesePostButton[] = "发到帖子 (&T)...";
inline constexpr char kChinesePostButtonTip[] =
    "把文件的每一页作为一个回复发到帖子（用您的登录），可随时取消，之后再发会接着发";

// The seconds between one reply and the next as typed ("30", "0.5", blanks around): a
// decimal number from 0 to 86400; throws TError naming what does not read.
double ReadPostInterval(const std::string& text);

// The few seconds between fetching a form and sending it, shortened by the tests alone
// through ZOLKATTACH_FORM_WAIT, as the command line reads it; throws TError when it does not
// read.
void TakeFormWait(TPostOptions& options);

// Whether the plan is asked about before it is posted (more than kRepliesAsked replies).
bool PostAsksFirst(const TPostPlan& plan);

// The plan with the file whose pages go out and the thread, one line each: "发“a.bin”的页
// （12.0 KB，分页 7600，未压缩）", "到帖子 ADDRESS", "将发 4 页回复，每 30 秒一页，约需 90 秒",
// the recovery pages said to stay behind when there are any.
std::string ChinesePostPlan(const TEncodedFile& encoded, const TPostPlan& plan,
                            const TFilePost& post);
// Why nothing is posted when a page is longer than a reply may hold: "没有发帖：第 3 页有
// ... 字节，超过回复可容纳的 ... 字节；请把分页设为 ... 或更小再发。"; empty when every page fits.
std::string ChineseNotPosted(const TPostPlan& plan);
// The same as the question asked once before posting (PostAsksFirst).
std::string ChinesePostPlanQuestion(const TEncodedFile& encoded, const TPostPlan& plan,
                                    const TFilePost& post);

// How a post ended, after whose pages it posted: "“a.bin”的页（...）：已发第 1-4 页……".
std::string ChinesePostEnded(const TEncodedFile& encoded, const TFilePosted& posted);
// A post cancelled after the news last told (none: nothing told yet), after whose pages it
// posted: what the thread holds of the plan's pages, that it is kept, and how to go on.
std::string ChinesePostCancelled(const TEncodedFile& encoded, const TPostPlan& plan,
                                 const TPostNews* last);

// What a window gives the post's steps: its dialogs, its boxes and its long work.
class TPostWindow {
public:
    virtual ~TPostWindow() = default;
    // The walk's dialog under label for the thread's address and the cookies file (empty:
    // none), asked again until both read; false when the person cancels.
    virtual bool AskThread(const std::string& label, std::string& address,
                           std::string& cookiesFile) = 0;
    // A line typed under label, proposing initial; empty when cancelled.
    virtual std::string AskText(const std::string& label, const std::string& initial) = 0;
    // A question answered with yes or no.
    virtual bool Confirm(const std::string& question) = 0;
    // A refusal in the error display.
    virtual void ShowError(const std::string& text) = 0;
    // How the post ended: a box that informs, or warns.
    virtual void Tell(const std::string& text, bool warning) = 0;
    // Runs work on the worker thread in the progress box (its 取消 raising cancel), the box's
    // label then what status says and its bar at percent; TCancelled and the work's errors
    // are raised again.
    virtual void RunLong(const std::string& label, const std::function<void()>& work,
                         std::atomic<bool>& cancel, const std::atomic<int>& percent,
                         const std::function<std::string()>& status) = 0;
};

// A window's post of the encoded file, step by step: the thread and the cookies file asked
// (proposing lastThread and the walk's cookies file), both kept (the thread without its
// password, in memory alone; the cookies file in the walk's settings, saved), the pace asked
// until it reads (kProposedInterval proposed), the form's wait as the tests set it, a page
// too long refused, the plan asked about before more than kRepliesAsked replies, the post
// run as the window runs long work (the plan, then each news, the share of the pages in the
// thread), and its end or its cancel told.
void PostFromWindow(const TEncodedFile& encoded, TPostWindow& window, std::string& lastThread,
                    TWalkSettings& walk);
