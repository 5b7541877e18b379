#include <gtest/gtest.h>

#include "BlockBuilder.h"
#include "platform/TError.h"

namespace {

bool Check(const std::string& text, std::int64_t position) {
    std::string fileId;
    std::int32_t length = 0;
    return TFileFormat::CheckBlock(text, position, fileId, length);
}

TEST(CheckBlock, FindsABlockOnlyAtItsMagic) {
    std::string block = TBlockSpec().Build();
    std::string text = "post text before " + block + " and after";
    // Positions count from 1: the words before the block take 17 characters, so its magic starts
    // at 18.
    std::int64_t magic = 18;
    std::string fileId;
    std::int32_t length = 0;
    ASSERT_TRUE(TFileFormat::CheckBlock(text, magic, fileId, length));
    EXPECT_EQ(fileId, kAbcFileId);
    // The length runs from its own field to the end of the digest and leaves out the 8 characters
    // of magic: 113 (hex 71) for this block of 121.
    EXPECT_EQ(length + 8, static_cast<std::int32_t>(block.size()));
    for (std::int64_t position : {std::int64_t(1), magic - 1, magic + 1, std::int64_t(text.size())})
        EXPECT_FALSE(Check(text, position)) << position;
}

TEST(CheckBlock, RefusesDamagedBlocks) {
    std::string block = TBlockSpec().Build();
    std::string lowerDigest = block;
    for (size_t i = block.size() - 32; i < block.size(); ++i)
        lowerDigest[i] = static_cast<char>(std::tolower(lowerDigest[i]));
    // A digest made of decimal digits alone has no lower case, and the case below would then hold
    // an undamaged block.
    ASSERT_NE(lowerDigest, block);
    TBlockSpec version2;
    version2.Version = "02";
    std::string changedChunk = block;
    // The last chunk character stands just before the 32 digits of the digest, which is not
    // computed again.
    changedChunk[block.size() - 33] = 'k';

    // The length cases are sealed anew over the 73 characters between length and digest, so only
    // the reading of the length can refuse them.
    const std::pair<const char*, std::string> cases[] = {
        {"last character missing", block.substr(0, block.size() - 1)},
        {"digest in lower case", lowerDigest},
        {"magic in another case", "ZOLKATTM" + block.substr(8)},
        {"version 02 with a matching digest", version2.Build()},
        {"a changed chunk character", changedChunk},
        {"length with a blank", Seal(" 0000071" + block.substr(16, 73))},
        {"length with a sign", Seal("+0000071" + block.substr(16, 73))},
        {"length not hex", Seal("0000007G" + block.substr(16, 73))},
        {"length FFFFFFFF", Seal("FFFFFFFF" + block.substr(16, 73))},
    };
    for (const auto& [what, text] : cases)
        EXPECT_FALSE(Check(text, 1)) << what;
}

TEST(CheckBlock, RefusesLengthsThatDescribeNoBlock) {
    // Digest and version match, but the length is below the shortest block.
    std::string shortBody = "0000003A010123456789ABCDEF";
    // Hex 3A is 58, the 26 characters of this body and the 32 of its digest, so the length agrees
    // with the text and is merely too small.
    EXPECT_FALSE(Check(Seal(shortBody), 1));
    // A negative length whose digest field falls before the text: 32 zeros there equal
    // the digest of nothing. Accepting it would move a scan backwards.
    std::string negative = std::string(32, '0') + "ZOLKAttM" + "8000000001" + kAbcFileId;
    EXPECT_FALSE(Check(negative, 33));
}

TEST(LoadBlock, FillsTheEntryOfItsIndex) {
    TBlockSpec first, second;
    first.Count = second.Count = 2;
    first.Flags = 1;
    first.OriginalSize = 3;
    first.Chunk = "AB";
    second.Index = 1;
    second.Chunk = "CD";

    TFileFormat record;
    record.LoadBlock(second.Build(), 1);
    // Only the block with index 0 carries the name, so it is still empty here, while the count of
    // 2 has already sized the list.
    EXPECT_EQ(ChunkTexts(record.FBlocks), (std::vector<std::string>{"", "CD"}));
    EXPECT_EQ(record.FFileId, kAbcFileId);
    EXPECT_EQ(record.FFileName, "");
    EXPECT_FALSE(record.IsComplete());

    record.LoadBlock("forum text " + first.Build(), 12);
    EXPECT_EQ(ChunkTexts(record.FBlocks), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(record.FFlags, 1);
    EXPECT_EQ(record.FFileName, "a.txt");
    EXPECT_EQ(record.FOriginalSize, 3);
    EXPECT_TRUE(record.IsComplete());
}

TEST(LoadBlock, AnotherCountStartsTheRecordOver) {
    TFileFormat record;
    record.FBlocks = OwnChunks({"AB", "CD"});
    TBlockSpec block;
    block.Count = 3;
    block.Index = 2;
    block.Chunk = "EF";
    record.LoadBlock(block.Build(), 1);
    EXPECT_EQ(ChunkTexts(record.FBlocks), (std::vector<std::string>{"", "", "EF"}));
}

TEST(LoadBlock, IndexOutsideItsCountRaises) {
    TBlockSpec block;
    // Indexes start at 0, so 2 is the first that a count of 2 does not allow.
    block.Count = 2;
    block.Index = 2;
    TFileFormat record;
    record.FBlocks = OwnChunks({"AB"});
    try {
        record.LoadBlock(block.Build(), 1);
        FAIL();
    } catch (const TError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (2)");
    }
    // What the block set before the index was checked stays.
    EXPECT_EQ(ChunkTexts(record.FBlocks), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(record.FFileId, kAbcFileId);
}

TEST(LoadBlock, ExtraFieldStandsBetweenFlagsAndName) {
    TBlockSpec plain, extra;
    extra.Flags = 3;
    plain.Flags = 1;
    plain.OriginalSize = extra.OriginalSize = 0x1234;
    extra.Extra = std::string(32, 'X');
    std::string withExtra = extra.Build();
    EXPECT_EQ(withExtra.size(), plain.Build().size() + 32);
    // Before the flags stand 66 characters: magic 8, length 8, version 2, file id 32, count 8 and
    // index 8. The 07 is the length of the Base64 name.
    EXPECT_EQ(withExtra.substr(66, 2 + 32 + 2), "03" + std::string(32, 'X') + "07");
    ASSERT_TRUE(Check(withExtra, 1));

    TFileFormat record;
    record.LoadBlock(withExtra, 1);
    EXPECT_TRUE(record.HasExtraField());
    EXPECT_EQ(record.FExtraField, std::string(32, 'X'));
    EXPECT_EQ(record.FFileName, "a.txt");
    EXPECT_EQ(record.FOriginalSize, 0x1234);
    EXPECT_EQ(ChunkTexts(record.FBlocks), (std::vector<std::string>{"YWJj"}));
}

TEST(LoadBlock, GbkNameComesBackAsTheSameBytes) {
    std::string gbkName = "\xD6\xD0\xCE\xC4\x5C.txt"; // 中文 followed by a backslash byte
    TBlockSpec block;
    block.Name = Base64Encode(gbkName);
    TFileFormat record;
    record.LoadBlock(block.Build(), 1);
    EXPECT_EQ(record.FFileName, gbkName);
}

TEST(FileFormat, CompressedFlagKeepsTheOtherBits) {
    TFileFormat record;
    record.FFlags = 0xF2;
    record.SetCompressed(true);
    // F2 has bit 0 clear, and setting it gives F3. Bit 1, which tells of the extra field, stays
    // set throughout.
    EXPECT_EQ(record.FFlags, 0xF3);
    EXPECT_TRUE(record.IsCompressed());
    record.SetCompressed(false);
    EXPECT_EQ(record.FFlags, 0xF2);
    EXPECT_TRUE(record.HasExtraField());
}

} // namespace
