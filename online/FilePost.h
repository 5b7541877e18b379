// Posting an encoded file to a forum thread, the same for the command line, the window and
// whatever comes: its data pages checked against the length a reply may hold (with a page
// size that fits when they do not), posted one reply a page by the poster (walk/ThreadPost)
// with its progress told as it comes, what was confirmed kept in the user's cache folder so
// that the same post after an interruption goes on where it stopped, and its end told in
// English for the command line and in Chinese for the window, saying what was done. Native
// builds only, as the walk is; it runs on whatever thread its front end gives it, and
// another thread may cancel it (TCancelled; what was confirmed is kept).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/Encoding.h"
#include "walk/ThreadPost.h"

// What fits the posts of common forum software (10,000 bytes).
inline constexpr std::size_t kDefaultMostReply = 10000;
// More replies than this are asked about before they are posted.
inline constexpr int kRepliesAsked = 3;

struct TFilePost {
    std::string ThreadUrl;
    // The data pages to post, from 1, in order, even those a post before confirmed; empty for
    // every one that the thread does not hold.
    std::vector<int> Pages;
    std::size_t MostReply = kDefaultMostReply; // bytes a reply may hold
    TFetchOptions Fetch;
    // Its Confirmed is the call's own; its Cancel also ends the fetch at hand when
    // Fetch.Cancel is not set.
    TPostOptions Post;
    bool Keep = true; // keeps and reads what was done in the user's cache folder
};

// The replies a post makes, checked before anything is sent.
struct TPostPlan {
    std::vector<TPostPage> Pages; // to post, those a post before confirmed left out
    std::vector<int> Done;        // confirmed by a post before, from its record
    std::string LastPage;         // the thread's last page as that post left it
    int DataPages = 0;            // of the file
    // A page longer than a reply may hold: why, and the page size that fits (0 when fine).
    std::string TooLong, ChineseTooLong;
    std::int32_t PageSizeThatFits = 0;
    // "40 replies to "ADDRESS", about 20 minutes at one every 30 s" and "将发 40 页回复，
    // 每 30 秒一页，约需 20 分钟".
    std::string Text, ChineseText;
};

// Reads the page numbers a person lists ("1-12,15"), each from 1 to pages; throws TError
// naming what does not read.
std::vector<int> ReadPageList(const std::string& list, int pages);

// The plan of posting the encoded file's data pages as post says.
TPostPlan PlanFilePost(const TEncodedFile& encoded, const TFilePost& post);

// What a dry run shows: the thread's reply form (its address, text field, other fields with
// secret values masked), the plan, and what would stop a post; nothing is posted.
struct TDryRun {
    bool Ready = false; // a post could start
    std::string Text, ChineseText;
};
TDryRun DryRunFilePost(const TPostPlan& plan, const TFilePost& post);

struct TFilePosted {
    bool Done = false; // every page of the plan in the thread
    TPostOutcome Outcome;
    // What was done and, when it stopped, why and how to go on: "posted pages 1-12 to
    // "ADDRESS"; stopped at page 13: ...; pages 13-40 are left: the same command goes on
    // with them (or --pages 13-40)", and in Chinese.
    std::string Text, ChineseText;
};

// Posts the plan's pages (PostPages), noting each page confirmed in the record of the file
// and thread in the user's cache folder (when post.Keep), which the record then holds.
TFilePosted PostFile(const TEncodedFile& encoded, const TPostPlan& plan, const TFilePost& post);

// The question asked before more than kRepliesAsked replies are posted.
std::string PostQuestion(const TPostPlan& plan);
std::string ChinesePostQuestion(const TPostPlan& plan);
