// The steps a front end asks its person for around a post: the pace as typed, the plan and
// its question naming the file and the thread, and what a cancelled post kept.
#include <gtest/gtest.h>

#include <string>

#include "online/PostSteps.h"
#include "platform/TError.h"

namespace {

TEncodedFile Encoded(std::size_t size, std::int32_t pageSize, TRecoveryPages recovery) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7919 % 251);
    TMemorySource source("a.bin", content);
    TSetting setting;
    return EncodeAsSettings(source, setting, {0, pageSize, recovery});
}

TFilePost Asked() {
    TFilePost post;
    post.ThreadUrl = "https://member:secret@bbs.example/thread-1-1.html";
    post.Keep = false;
    post.Post.Interval = 30;
    return post;
}

TEST(PostInterval, ReadsSecondsAsTyped) {
    const std::pair<const char*, double> cases[] = {
        {"30", 30}, {" 0.5 ", 0.5}, {"0", 0}, {"86400", 86400}, {"\t2\t", 2}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ReadPostInterval(text), seconds) << text;
}

TEST(PostInterval, RefusesWhatDoesNotRead) {
    for (const char* text : {"", " ", "-1", "86401", "soon", "30s", "1e9", "nan", "inf", "3,5"}) {
        try {
            ReadPostInterval(text);
            ADD_FAILURE() << text;
        } catch (const TError& error) {
            EXPECT_NE(error.Chinese().find("有误：应为 0 到 86400 之间的秒数"), std::string::npos)
                << error.Chinese();
        }
    }
}

TEST(PostSteps, ThePlanNamesTheFileAndTheThreadItsPasswordMasked) {
    TEncodedFile encoded = Encoded(3000, 400, TRecoveryPages{0, false});
    TFilePost post = Asked();
    TPostPlan plan = PlanFilePost(encoded, post);
    EXPECT_TRUE(PostAsksFirst(plan));
    const std::string heading = "发" + ChinesePagesOf(encoded) + "\n到帖子 " +
                                "https://member:***@bbs.example/thread-1-1.html";
    EXPECT_EQ(ChinesePostPlan(encoded, plan, post), heading + "\n" + plan.ChineseText);
    EXPECT_EQ(ChinesePostPlanQuestion(encoded, plan, post),
              heading + "\n\n" + ChinesePostQuestion(plan));
    EXPECT_EQ(ChinesePagesOf(encoded).rfind("“a.bin”的页（", 0), 0u);
}

TEST(PostSteps, RecoveryPagesAreSaidToStayBehind) {
    TEncodedFile encoded = Encoded(3000, 400, TRecoveryPages{2, false});
    ASSERT_EQ(encoded.PageCount(), encoded.DataPageCount() + 2);
    TFilePost post = Asked();
    TPostPlan plan = PlanFilePost(encoded, post);
    EXPECT_EQ(static_cast<int>(plan.Pages.size()), encoded.DataPageCount());
    EXPECT_TRUE(ChinesePostPlan(encoded, plan, post).ends_with("（恢复页不发）"));
}

TEST(PostSteps, APageTooLongIsWhyNothingIsPosted) {
    TEncodedFile encoded = Encoded(3000, 400, TRecoveryPages{0, false});
    TFilePost post = Asked();
    EXPECT_EQ(ChineseNotPosted(PlanFilePost(encoded, post)), "");
    post.MostReply = 500;
    TPostPlan plan = PlanFilePost(encoded, post);
    ASSERT_FALSE(plan.ChineseTooLong.empty());
    EXPECT_EQ(ChineseNotPosted(plan), "没有发帖：" + plan.ChineseTooLong + "。");
}

TEST(PostSteps, AFewRepliesAreNotAskedAbout) {
    TFilePost post = Asked();
    post.Pages = {1, 2, 3};
    EXPECT_FALSE(PostAsksFirst(PlanFilePost(Encoded(3000, 400, TRecoveryPages{0, false}), post)));
    post.Pages = {1, 2, 3, 4};
    EXPECT_TRUE(PostAsksFirst(PlanFilePost(Encoded(3000, 400, TRecoveryPages{0, false}), post)));
}

TEST(PostSteps, ACancelledPostSaysWhatTheThreadHolds) {
    TEncodedFile encoded = Encoded(3000, 400, TRecoveryPages{0, false});
    TPostPlan plan = PlanFilePost(encoded, Asked());
    const std::string whose =
        ChinesePagesOf(encoded) + "：已取消，本次要发的 10 页中，帖子里已确认 ";
    EXPECT_EQ(ChinesePostCancelled(encoded, plan, nullptr),
              whose + "0 页，已记下；再把同一文件发到同一帖子，会接着发其余的页。");
    TPostNews news;
    news.Confirmed = 4;
    news.Total = 10;
    EXPECT_EQ(ChinesePostCancelled(encoded, plan, &news),
              whose + "4 页，已记下；再把同一文件发到同一帖子，会接着发其余的页。");
    news.Confirmed = 10;
    EXPECT_EQ(ChinesePostCancelled(encoded, plan, &news),
              whose + "10 页，已记下，所有页都已在帖子中。");
}

} // namespace
