// Encoding a file as the settings say, through the application layer every front end
// calls: what the options give takes the place of the stored settings, and what they leave
// open, the settings decide.
#include <gtest/gtest.h>

#include <string>

#include "app/Encoding.h"
#include "platform/TError.h"
#include "TestFiles.h"

namespace {

// Each case encodes the same 3000 random bytes, which Base64 turns into 4000 characters. The
// stored page size of 1000 therefore gives 4 pages, and an option of 500 gives 8.
TEST(EncodeAsSettings, OptionsTakeThePlaceOfTheStoredSettings) {
    TTempFolder folder;
    const std::string path = folder.Path("notes.txt");
    WriteTestFile(path, RandomBytes(3000, 41));
    TSetting stored; // compress by extension, 7600 a page, no recovery pages
    stored.FPageSize = 1000;
    stored.FRecoveryPages = "2";
    struct TCase {
        const char* Name;
        TEncodeOptions Options;
        bool Compressed;
        std::int32_t DataPages, RecoveryPages;
    };
    // An option left as {} falls back to the stored setting, while a 0 in the first place is a
    // real choice that switches compression off. A recovery value paired with true is a
    // percentage: 50 of 8 data pages makes 4 recovery pages. DataPages 0 marks the compressed
    // case, whose page count is not checked.
    const TCase cases[] = {
        {"the settings alone", {}, true, 0, 2},
        {"never compress", {0, {}, {}}, false, 4, 2},
        {"a page size", {0, 500, {}}, false, 8, 2},
        {"recovery pages as a share", {0, 500, TRecoveryPages{50, true}}, false, 8, 4},
        {"no recovery pages", {0, {}, TRecoveryPages{0, false}}, false, 4, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> sealed;
        TEncodedFile encoded = EncodeAsSettings(path, stored, c.Options,
                                                [&](const std::string& b) { sealed.push_back(b); });
        EXPECT_EQ(encoded.Record->IsCompressed(), c.Compressed);
        if (c.DataPages > 0) {
            EXPECT_EQ(encoded.Record->BlockCount(), c.DataPages);
        }
        EXPECT_EQ(static_cast<std::int32_t>(encoded.RecoveryBlocks.size()), c.RecoveryPages);
        // The callback receives the sealed data pages in order, and recovery pages do not pass
        // through it.
        EXPECT_EQ(sealed, ChunkTexts(encoded.Record->FBlocks));
        EXPECT_EQ(encoded.PageCount(), encoded.Record->BlockCount() + c.RecoveryPages);
        // Pages count from 1, data pages first and recovery pages after them, so the last number
        // reaches the last recovery block, or the last data block when there are none.
        EXPECT_EQ(encoded.BlockOfPage(encoded.PageCount()),
                  c.RecoveryPages ? std::string_view(encoded.RecoveryBlocks.back())
                                  : encoded.Record->FBlocks.back().View());
    }
}

// The pages in page order, the recovery pages after the data pages, as every front end
// takes them: as views, or given up one by one.
TEST(EncodedFile, GivesItsPagesDataPagesFirst) {
    TSetting stored;
    const std::string bytes = RandomBytes(3000, 7);
    TMemorySource source("a.txt", bytes); // a view of the bytes
    TEncodedFile encoded = EncodeAsSettings(source, stored, {0, 1000, TRecoveryPages{2, false}});
    ASSERT_EQ(encoded.DataPageCount(), 4);
    std::vector<std::string> expected = ChunkTexts(encoded.Record->FBlocks);
    expected.insert(expected.end(), encoded.RecoveryBlocks.begin(), encoded.RecoveryBlocks.end());
    const std::vector<std::string_view> pages = encoded.Pages();
    EXPECT_EQ(std::vector<std::string>(pages.begin(), pages.end()), expected);
    const std::vector<std::string_view> recovery = encoded.Pages(5);
    EXPECT_EQ(std::vector<std::string>(recovery.begin(), recovery.end()),
              std::vector<std::string>(expected.begin() + 4, expected.end()));
    EXPECT_TRUE(encoded.Pages(7).empty());
    std::vector<std::string> given;
    encoded.GiveUpPages([&](std::string_view block) { given.emplace_back(block); });
    EXPECT_EQ(given, expected);
    EXPECT_EQ(encoded.PageCount(), 0);
    EXPECT_EQ(TEncodedFile().PageCount(), 0);
}

TEST(EncodeAsSettings, AStoredRecoveryShareThatDoesNotReadIsRefusedUnlessGiven) {
    TTempFolder folder;
    const std::string path = folder.Path("a.bin");
    WriteTestFile(path, "abc");
    TSetting stored;
    stored.FRecoveryPages = "abc";
    // The message has to name the setting at fault. If nothing is thrown, ADD_FAILURE records it
    // and the test goes on.
    try {
        EncodeAsSettings(path, stored, {});
        ADD_FAILURE() << "not refused";
    } catch (const TError& error) {
        EXPECT_NE(std::string(error.what()).find("'RecoveryPages'"), std::string::npos)
            << error.what();
    }
    // The same unreadable stored value does no harm once the options give a count of their own.
    EXPECT_EQ(
        EncodeAsSettings(path, stored, {{}, {}, TRecoveryPages{1, false}}).RecoveryBlocks.size(),
        1u);
}

} // namespace
