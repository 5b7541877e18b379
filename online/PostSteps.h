// What a front end that asks its person step by step (the window) needs beside FilePost.h:
// the pace read as the person types it, the form's wait as the tests shorten it, the plan
// told with the file whose pages go out, whether it is asked about first, and what a
// cancelled post kept. The same rules and words for every such front end.
#pragma once

#include <string>

#include "FilePost.h"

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
