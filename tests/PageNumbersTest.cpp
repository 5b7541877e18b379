#include <gtest/gtest.h>

#include "reading/PageNumbers.h"

namespace {

TEST(PageNumbers, PageRunsOfTwoOrMoreBecomeFirstDashLast) {
    const std::pair<std::vector<std::int32_t>, std::string> cases[] = {
        {{}, ""},
        {{7}, "7"},
        {{1, 2}, "1-2"},
        {{3, 4, 5, 6}, "3-6"},
        {{1, 3}, "1, 3"},
        {{2, 5, 6, 7, 8, 9, 12}, "2, 5-9, 12"},
        {{1, 2, 4, 6, 7}, "1-2, 4, 6-7"},
    };
    for (const auto& [pages, text] : cases)
        EXPECT_EQ(PageRanges(pages), text) << text;
}

TEST(PageNumbers, OnlyALoadedBlockZeroMakesTheNameKnown) {
    TFileFormat record;
    EXPECT_FALSE(HasName(record));
    record.FBlocks = OwnChunks({"", "chunk"});
    EXPECT_FALSE(HasName(record));
    record.FBlocks[0] = "chunk";
    EXPECT_TRUE(HasName(record));
}

} // namespace
