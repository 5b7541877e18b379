// A file's post planned before anything is sent: the pages a person lists, each page
// against the length a reply may hold with a page size that fits, and the plan's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlockBuilder.h"
#include "online/FilePost.h"
#include "platform/TError.h"
#include "walk/PagesSeen.h"

namespace {

TEncodedFile Encoded(std::size_t size, std::int32_t pageSize) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7919 % 251);
    TMemorySource source("a.bin", content);
    TSetting setting;
    return EncodeAsSettings(source, setting, {0, pageSize, TRecoveryPages{0, false}});
}

TFilePost Asked(std::size_t mostReply = kDefaultMostReply) {
    TFilePost post;
    post.ThreadUrl = "https://bbs.example/thread-1-1.html";
    post.MostReply = mostReply;
    post.Keep = false;
    post.Post.Interval = 30;
    return post;
}

TEST(PageList, ReadsRunsAndSinglePagesInOrderOnce) {
    EXPECT_EQ(ReadPageList("12,1-3,2,10", 12), (std::vector<int>{1, 2, 3, 10, 12}));
    EXPECT_EQ(ReadPageList("5", 5), (std::vector<int>{5}));
}

TEST(PageList, RefusesWhatDoesNotRead) {
    for (const char* list : {"", "0", "13", "1,,2", "a", "3-", "-3", "1-2-3", " 1", "99999999999"})
        EXPECT_THROW(ReadPageList(list, 12), TError) << list;
}

TEST(FilePlan, PostsEveryDataPageWithItsIdAndIndex) {
    TEncodedFile encoded = Encoded(3000, 400);
    TPostPlan plan = PlanFilePost(encoded, Asked());
    ASSERT_EQ(plan.Pages.size(), 10u);
    EXPECT_EQ(plan.DataPages, 10);
    for (std::size_t i = 0; i < plan.Pages.size(); ++i) {
        EXPECT_EQ(plan.Pages[i].Number, static_cast<int>(i) + 1);
        EXPECT_EQ(plan.Pages[i].Index, i);
        EXPECT_EQ(plan.Pages[i].Count, 10u);
        EXPECT_EQ(plan.Pages[i].FileId, encoded.Record->FFileId);
        EXPECT_EQ(plan.Pages[i].Text, PageText(encoded.BlockOfPage(static_cast<int>(i) + 1)));
    }
    EXPECT_TRUE(plan.TooLong.empty());
    EXPECT_EQ(plan.Text,
              "10 replies to \"https://bbs.example/thread-1-1.html\", about 5 minutes at "
              "one every 30 s");
    EXPECT_EQ(plan.ChineseText, "将发 10 页回复，每 30 秒一页，约需 5 分钟");
}

// A stranger who saw the first reply can seal a block of the same id, count and index with
// other content before the true page is posted: the thread holds the page only as its own
// block, so that the poster posts it all the same.
TEST(FilePlan, APageIsInTheThreadOnlyAsItsOwnBlock) {
    TEncodedFile encoded = Encoded(3000, 400);
    TPostPlan plan = PlanFilePost(encoded, Asked());
    const TPostPage& page = plan.Pages[1];
    ASSERT_FALSE(page.ChunkDigest.empty());
    TBlockSpec forged;
    forged.FileId = page.FileId;
    forged.Count = static_cast<std::int32_t>(page.Count);
    forged.Index = static_cast<std::int32_t>(page.Index);
    forged.Chunk = "Zm9yZ2Vk";
    const std::string chatter = "\r\n谢谢楼主\r\n";

    TPagesSeen seen(true);
    seen.Add(chatter + forged.Build() + chatter);
    EXPECT_TRUE(seen.Holds(page.FileId, page.Count, page.Index));
    EXPECT_FALSE(seen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest));
    seen.Add(chatter + page.Text + chatter);
    EXPECT_TRUE(seen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest));

    // A block of the same id claiming another count, after the true page, takes nothing.
    TBlockSpec recount = forged;
    recount.Count = forged.Count + 5;
    seen.Add(recount.Build());
    EXPECT_TRUE(seen.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest));

    // The true block beside the forged one in one merged post, either first.
    for (const std::string& merged :
         {forged.Build() + chatter + page.Text, page.Text + chatter + forged.Build()}) {
        TPagesSeen thread(true);
        thread.Add(merged);
        EXPECT_TRUE(thread.Holds(page.FileId, page.Count, page.Index, page.ChunkDigest));
    }
}

TEST(FilePlan, PostsTheListedPagesAlone) {
    TFilePost post = Asked();
    post.Pages = {2, 4};
    TPostPlan plan = PlanFilePost(Encoded(3000, 400), post);
    ASSERT_EQ(plan.Pages.size(), 2u);
    EXPECT_EQ(plan.Pages[0].Number, 2);
    EXPECT_EQ(plan.Pages[1].Index, 3u);
}

TEST(FilePlan, APageTooLongNamesAPageSizeThatFits) {
    TEncodedFile encoded = Encoded(30000, 4000);
    TPostPlan plan = PlanFilePost(encoded, Asked(2000));
    ASSERT_FALSE(plan.TooLong.empty());
    EXPECT_NE(plan.TooLong.find("more than the 2000 bytes a reply may hold"), std::string::npos);
    ASSERT_GT(plan.PageSizeThatFits, 0);
    EXPECT_EQ(plan.PageSizeThatFits % 100, 0);
    // The size named fits, and a hundred more does not.
    for (std::int32_t size : {plan.PageSizeThatFits, plan.PageSizeThatFits + 100}) {
        TEncodedFile again = Encoded(30000, size);
        std::size_t longest = 0;
        for (int page = 1; page <= again.DataPageCount(); ++page)
            longest = std::max(longest, PageTextSize(again.BlockOfPage(page)));
        EXPECT_EQ(longest <= 2000, size == plan.PageSizeThatFits) << size;
    }
}

} // namespace
