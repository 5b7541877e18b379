// Reading threads from their addresses, as the command line and the window both do: each
// thread walked from its first page on a local forum, then read with the other inputs into
// one reading session, each walk's progress and end told in English and Chinese.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Encoding.h"
#include "app/ReadingSession.h"
#include "LocalServer.h"
#include "online/WalkedReading.h"
#include "TestFiles.h"

namespace {

// The pages of a file of three pages, as they are posted.
std::vector<std::string> ThreePages() {
    TSetting stored;
    const std::string bytes = RandomBytes(2000, 3);
    TMemorySource source("a.bin", bytes);
    TEncodedFile encoded = EncodeAsSettings(source, stored, {0, 1000, TRecoveryPages{}});
    std::vector<std::string> pages;
    for (std::string_view block : encoded.Pages())
        pages.push_back(PageText(block));
    return pages;
}

// A forum post of one page, with a link to the next one when there is one.
std::string Post(const std::string& page, const std::string& next) {
    const std::string link = next.empty() ? "" : "<a href=\"" + next + "\">下一页</a>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><pre>" + page +
           "</pre>" + link + "</body></html>";
}

TThreadAddresses Threads(const std::string& url) {
    TThreadAddresses threads;
    threads.Urls = {url};
    threads.Fetch.Rate = 0; // no pause between requests
    threads.Fetch.TimeoutSeconds = 5;
    return threads;
}

// What a call told its watch.
struct TTold {
    std::vector<TWalkNews> News;
    std::vector<TThreadWalked> Walked;

    TWalkWatch Watch() {
        return {[this](const TWalkNews& news) { News.push_back(news); },
                [this](const TThreadWalked& walked) { Walked.push_back(walked); }};
    }
};

} // namespace

// The thread's pages are read after the inputs given, as one thread: a file whose first page
// came from elsewhere and whose other pages were fetched is found complete.
TEST(WalkedReading, AThreadIsReadWithTheOtherInputsAsOne) {
    std::vector<std::string> pages = ThreePages();
    ASSERT_EQ(pages.size(), 3u);
    TLocalServer server([&](const TLocalRequest& request) {
        if (request.Path == "/t?page=2")
            return TLocalServer::Answer(200, Post(pages[1], "/t?page=3"));
        if (request.Path == "/t?page=3")
            return TLocalServer::Answer(200, Post(pages[2], ""));
        return TLocalServer::Answer(404, "no such page");
    });
    const std::string url = server.Url("/t?page=2");
    TReadingSession session;
    std::string first = pages[0];
    std::vector<TThreadInput> inputs{TThreadInput::Given(first.data(), first.size())};
    TTold told;
    TWalkedReading read =
        ReadWalkedThreads(session, Threads(url), std::move(inputs), {}, told.Watch());
    EXPECT_TRUE(read.Ran);
    EXPECT_TRUE(read.Read.AllRead);
    EXPECT_TRUE(read.Read.AnyRead);
    EXPECT_EQ(read.Pages, 2);
    EXPECT_EQ(read.ChineseNothingFound, "帖子的 2 页中没有附件页。");
    ASSERT_EQ(session.FoundCount(), 1u);
    EXPECT_EQ(session.Name(0), "a.bin");

    ASSERT_EQ(told.News.size(), 2u);
    EXPECT_EQ(told.News[1].Url, url);
    EXPECT_EQ(told.News[1].Progress, "fetching " + url + ": 2 pages, 0 of 1 files complete");
    EXPECT_EQ(told.News[1].ChineseProgress, "正在读取帖子：已读 2 页，1 个文件中 0 个已完整");
    ASSERT_EQ(told.Walked.size(), 1u);
    EXPECT_EQ(told.Walked[0].Pages, 2);
    EXPECT_EQ(told.Walked[0].Closing, "\"" + url + "\": 2 pages read; the thread ends at page 2");
    EXPECT_EQ(told.Walked[0].ChineseClosing, "已读取 2 页：帖子到第 2 页为止");
    EXPECT_TRUE(told.Walked[0].Failure.empty());
}

// A page that cannot be fetched is told in both languages and makes the reading one that did
// not read everything; the pages before it are still read, and a walk that fetched nothing
// with nothing else given leaves the session as it was.
TEST(WalkedReading, APageThatCannotBeFetchedIsToldAndThePagesBeforeItRead) {
    std::vector<std::string> pages = ThreePages();
    TLocalServer server([&](const TLocalRequest& request) {
        if (request.Path == "/t?page=1")
            return TLocalServer::Answer(200, Post(pages[0] + pages[1] + pages[2], "/t?page=2"));
        return TLocalServer::Answer(404, "no such page");
    });
    const struct {
        const char* Name;
        std::string Path;
        int Pages;
        bool Ran;
        std::size_t Found;
    } cases[] = {
        {"the second page", "/t?page=1", 1, true, 1},
        {"the first page", "/gone", 0, false, 1},
    };
    TReadingSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTold told;
        const std::uint64_t before = session.Generation();
        TWalkedReading read =
            ReadWalkedThreads(session, Threads(server.Url(c.Path)), {}, {}, told.Watch());
        EXPECT_EQ(read.Ran, c.Ran);
        EXPECT_EQ(read.Pages, c.Pages);
        EXPECT_FALSE(read.Read.AllRead);
        EXPECT_EQ(read.Read.AnyRead, c.Pages > 0);
        EXPECT_EQ(session.FoundCount(), c.Found);
        EXPECT_EQ(session.Generation() != before, c.Ran);
        ASSERT_EQ(told.Walked.size(), 1u);
        EXPECT_NE(told.Walked[0].Failure.find("404"), std::string::npos) << told.Walked[0].Failure;
        EXPECT_NE(told.Walked[0].ChineseFailure.find("404"), std::string::npos)
            << told.Walked[0].ChineseFailure;
        EXPECT_NE(told.Walked[0].ChineseFailure, told.Walked[0].Failure);
        EXPECT_TRUE(told.Walked[0].Closing.empty());
        EXPECT_TRUE(told.Walked[0].ChineseClosing.empty());
    }
}
