#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "BlockBuilder.h"
#include "platform/CodePage.h"
#include "platform/TError.h"
#include "TestFiles.h"

namespace {

class EncoderTest : public ::testing::Test {
protected:
    TTempFolder FFolder;

    // Encodes a file of that name and content into FRecord.
    void Encode(const std::string& name, const std::string& content, std::int32_t pageSize,
                bool compress = false) {
        // The compression flag is set on every call, so an earlier compressed run does not carry
        // over. A failed ASSERT_TRUE leaves just this helper, and the calling test goes on.
        std::string path = FFolder.Path(name);
        WriteTestFile(path, content);
        FRecord.FFileName = path;
        FRecord.SetCompressed(compress);
        ASSERT_TRUE(FRecord.EncodeFile(pageSize));
    }

    std::string ErrorOf(const std::string& path, std::int32_t pageSize = 7600) {
        FRecord.FFileName = path;
        try {
            FRecord.EncodeFile(pageSize);
        } catch (const TError& error) {
            EXPECT_NE(std::string(error.what()), error.Chinese()); // both languages
            return error.Chinese();
        }
        return "no error";
    }

    TFileFormat FRecord;
};

TEST_F(EncoderTest, WorkedExampleByteForByte) {
    Encode("a.txt", "abc", 7600);
    // The length field 00000071 is 113 and counts everything after the eight letters ZOLKAttM,
    // itself included, so the block has 121 characters. After the id, the block count 00000001 and
    // the index 00000000 come flags 00, name length 07, the Base64 name without padding, payload
    // length 00000004 and payload YWJj; 32 hex digits close the block.
    EXPECT_EQ(
        ChunkTexts(FRecord.FBlocks),
        std::vector<std::string>{"ZOLKAttM0000007101900150983CD24FB0D6963F7D28E17F72000000010000"
                                 "00000007YS50eHQ00000004YWJj542E15702D0AF739C60F8320E13CD007"});
    EXPECT_EQ(FRecord.FFileId, kAbcFileId);

    // The page size counts Base64 characters, not file bytes: YWJj is cut into YW and Jj. Block 1
    // has no flags or name, so its length is 0x64, or 98 + 2, against 0x6F, or 102 + 7 + 2, for
    // block 0.
    Encode("a.txt", "abc", 2);
    EXPECT_EQ(ChunkTexts(FRecord.FBlocks),
              (std::vector<std::string>{
                  "ZOLKAttM0000006F01900150983CD24FB0D6963F7D28E17F720000000200000000"
                  "0007YS50eHQ00000002YW3B48068E68EF1F8A028A010DCAB0AF73",
                  "ZOLKAttM0000006401900150983CD24FB0D6963F7D28E17F720000000200000001"
                  "00000002JjB017C827EB359A7420A3C0ADD06B45C3"}));
}

TEST_F(EncoderTest, ChunksFollowThePageSize) {
    struct TCase {
        size_t Bytes;
        std::int32_t PageSize;
        std::vector<size_t> Chunks;
    };
    // Payloads are unpadded Base64: 1 byte gives 2 characters, 9 give 12 and 10 give 14. The cases
    // cover an exact fit, a last chunk of one character and chunks of one character throughout.
    const TCase cases[] = {
        {1, 7600, {2}},  {9, 4, {4, 4, 4}}, // 12 payload characters
        {10, 7, {7, 7}}, {10, 13, {13, 1}}, // 14 payload characters
        {10, 14, {14}},  {10, 1, std::vector<size_t>(14, 1)},
    };
    for (const TCase& test : cases) {
        Encode("f", std::string(test.Bytes, 'q'), test.PageSize);
        ASSERT_EQ(FRecord.FBlocks.size(), test.Chunks.size()) << test.Bytes << "/" << test.PageSize;
        for (size_t i = 0; i < test.Chunks.size(); ++i) {
            std::string_view block = FRecord.FBlocks[i];
            // The fixed 98 is 8 for this field, 2 + 32 + 8 + 8 up to position 66, 8 for the chunk
            // length and 32 for the closing digest. Block 0 adds 4 for the flags and the name
            // length.
            std::int32_t length = HexToInt(block.substr(8, 8));
            EXPECT_EQ(block.size(), static_cast<size_t>(length) + 8);
            // Block 0 of "f" carries the 2-character name field "Zg".
            EXPECT_EQ(static_cast<size_t>(length), (i == 0 ? 102 + 2 : 98) + test.Chunks[i]);
        }
    }
}

TEST_F(EncoderTest, CompressedBlockZeroCarriesTheOriginalSize) {
    std::string content(5000, 'z');
    Encode("z.txt", content, 7600, true);
    std::string_view block = FRecord.FBlocks.at(0);
    std::string name = Base64Encode("z.txt");
    // The name is 7 characters in Base64, so the original size starts at 66 + 2 + 2 + 7 = 77. It
    // is a field that uncompressed blocks lack, hence the extra 8 in the length checked below.
    std::size_t sizeField = 66 + 2 + 2 + name.size();
    EXPECT_EQ(block.substr(66, 4), "0107" /* flags, n */);
    EXPECT_EQ(block.substr(sizeField, 8), FormatHex(5000, 8));
    std::int32_t chunk = HexToInt(block.substr(sizeField + 8, 8));
    EXPECT_EQ(HexToInt(block.substr(8, 8)), 102 + 7 + chunk + 8);
    EXPECT_EQ(FRecord.FOriginalSize, 5000);
    // The id is the digest of the original content, so switching compression off must not change
    // it.
    std::string compressedId = FRecord.FFileId;

    Encode("z.txt", content, 7600, false);
    EXPECT_EQ(FRecord.FFileId, compressedId);
    EXPECT_EQ(FRecord.FFileId, DigestHex(content));
}

TEST_F(EncoderTest, BlocksReadBackInAnyOrder) {
    for (bool compress : {false, true}) {
        std::string content = RandomBytes(20000, compress ? 2 : 3) + std::string(30000, 'r');
        Encode("data.bin", content, 997, compress);
        std::vector<std::string> blocks = ChunkTexts(FRecord.FBlocks);
        std::reverse(blocks.begin(), blocks.end());
        std::swap(blocks[1], blocks[blocks.size() / 2]);
        TFileFormat copy;
        for (const std::string& block : blocks) {
            std::string fileId;
            std::int32_t length = 0;
            ASSERT_TRUE(TFileFormat::CheckBlock(block, 1, fileId, length));
            copy.LoadBlock(block, 1);
        }
        EXPECT_EQ(copy.FFileName, "data.bin");
        EXPECT_EQ(copy.IsCompressed(), compress);
        EXPECT_EQ(RecordContent(copy), content);
    }
}

#ifdef _WIN32
const std::string kNoSuchFile = Win32Reason(2); // ERROR_FILE_NOT_FOUND
#else
const std::string kNoSuchFile = "No such file or directory";
#endif

TEST_F(EncoderTest, RefusalsLeaveThePreviousBlocks) {
    Encode("first.txt", "first file", 4);
    std::vector<std::string> previous = ChunkTexts(FRecord.FBlocks);
    std::string previousId = FRecord.FFileId;

    WriteTestFile(FFolder.Path("empty"), "");
    std::string tooLarge = FFolder.Path("large");
    WriteTestFile(tooLarge, "");
    ASSERT_EQ(truncate(tooLarge.c_str(), kMaxFileSize + 1), 0);
    const std::pair<std::string, std::string> cases[] = {
        {FFolder.Path("empty"), "文件不能为空！"},
        {tooLarge, "文件太大了，不能超过100M"},
        {FFolder.Path("missing"), "不能打开文件“" + FFolder.Path("missing") + "”：" + kNoSuchFile},
        {FFolder.Path(), "不能打开文件“" + FFolder.Path() + "”：Is a directory"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(ErrorOf(path), message);
        EXPECT_EQ(ChunkTexts(FRecord.FBlocks), previous);
        EXPECT_EQ(FRecord.FFileId, previousId);
    }
    for (std::int32_t pageSize : {0, -1, -7600}) {
        EXPECT_EQ(ErrorOf(FFolder.Path("first.txt"), pageSize), "分页大小设置错误");
        EXPECT_EQ(ChunkTexts(FRecord.FBlocks), previous);
    }
}

// The watch hears the encoding go up to 100 percent; a raised flag stops it, wherever it
// is, with the record as it was.
TEST_F(EncoderTest, WatchHearsProgressAndStopsWithTheRecordAsItWas) {
    Encode("first.txt", "first file", 4, true);
    const TFileFormat before = FRecord;
    WriteTestFile(FFolder.Path("big.bin"), RandomBytes(3 << 20));
    FRecord.FFileName = FFolder.Path("big.bin");
    std::vector<int> heard;
    std::atomic<bool> cancel{false};
    TEncodeWatch watch{[&](int percent) { heard.push_back(percent); }, &cancel};
    TFileFormat whole = FRecord;
    EncodeRecord(whole, 7600, nullptr, watch);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), 100);
    const std::size_t steps = heard.size();
    // Raised on hearing a step (all but the last, which the encoding's end follows).
    for (std::size_t stop = 0; stop + 1 < steps; stop += 3) {
        SCOPED_TRACE(stop);
        heard.clear();
        cancel = false;
        watch.Progress = [&](int percent) {
            heard.push_back(percent);
            cancel = heard.size() > stop;
        };
        TFileFormat record = FRecord;
        EXPECT_THROW(EncodeRecord(record, 7600, nullptr, watch), TCancelled);
        EXPECT_TRUE(record.FBlocks == before.FBlocks);
        EXPECT_EQ(record.FFileId, before.FFileId);
        EXPECT_EQ(record.FOriginalSize, before.FOriginalSize);
    }
}

// A file whose size the system gives as 0 is read to its end; what is no regular file is
// refused before anything is read, a pipe or a device by name. Linux only: /proc and /dev.
#ifndef _WIN32
TEST_F(EncoderTest, SpecialFilesAreReadToTheirEndOrRefused) {
    FRecord.FFileName = "/proc/self/status";
    FRecord.SetCompressed(false);
    ASSERT_TRUE(FRecord.EncodeFile(7600));
    std::string pages;
    for (const TChunk& block : FRecord.FBlocks)
        pages += PageText(block);
    TThreadReader reader;
    reader.Add(pages);
    TReading reading;
    reader.Finish(reading);
    ASSERT_EQ(reading.Found.size(), 1u);
    EXPECT_EQ(RecordContent(*reading.Found[0]).rfind("Name:", 0), 0u);

    const std::pair<std::string, std::string> cases[] = {
        {FFolder.Path("missing"), "文件未找到"},
        {FFolder.Path(), "文件未找到"},
        {"/dev/null", "“null”不是普通文件，不能编码"},
        {"/proc/self/status", ""},
    };
    for (const auto& [path, message] : cases) {
        std::string error;
        try {
            CheckSourceFile(path);
        } catch (const TError& refused) {
            error = refused.Chinese();
            EXPECT_NE(std::string(refused.what()), error) << path; // both languages
        }
        EXPECT_EQ(error, message) << path;
    }
}
#endif

TEST_F(EncoderTest, AcceptsExactly100MiB) {
    std::string path = FFolder.Path("large");
    WriteTestFile(path, "");
    // Exactly at the limit, the other side of the refusal tested above.
    ASSERT_EQ(truncate(path.c_str(), kMaxFileSize), 0);
    FRecord.FFileName = path;
    // 104857600 bytes become 139810134 Base64 characters, well under a page of 1 << 30, so one
    // block takes them all.
    ASSERT_TRUE(FRecord.EncodeFile(1 << 30));
    EXPECT_EQ(FRecord.BlockCount(), 1);
}

TEST_F(EncoderTest, GetBlockRefusesIndexesOutsideTheList) {
    Encode("a.txt", "abc", 2);
    EXPECT_EQ(FRecord.GetBlock(1), FRecord.FBlocks[1]);
    for (std::int32_t index : {-1, 2}) {
        try {
            FRecord.GetBlock(index);
            ADD_FAILURE() << index;
        } catch (const TError& error) {
            EXPECT_EQ(error.Chinese(), "错误的请求块");
            EXPECT_EQ(std::string(error.what()).rfind("No block ", 0), 0u);
        }
    }
}

// The name field carries the GBK form of the bare name; a character whose second GBK
// byte is a backslash stays whole.
TEST_F(EncoderTest, NameFieldIsTheGbkBareName) {
    struct TCase {
        std::string Name;
        std::string NameField; // the bytes the name field decodes to
    };
    const TCase cases[] = {
        {"乗.txt", "\x81\x5C.txt"},
        {"中文.txt", "\xD6\xD0\xCE\xC4.txt"},
        {"plain name.tar.gz", "plain name.tar.gz"},
        {"😀.txt", Utf8ToGbk("😀.txt")}, // GBK has no emoji: GB18030 writes it
    };
    for (const TCase& test : cases) {
        Encode(test.Name, "x", 7600);
        TFileFormat copy;
        // FFileName changes meaning on the way: for encoding it is the path in UTF-8, and after
        // loading it holds the bare name as GBK bytes.
        copy.LoadBlock(FRecord.FBlocks[0], 1);
        EXPECT_EQ(copy.FFileName, test.NameField) << test.Name;
        EXPECT_EQ(GbkToUtf8(copy.FFileName), test.Name);
    }
}

// Repeats a whole string, which the std::string constructor does for single bytes only; a Chinese
// character takes several in UTF-8. Zero or fewer times gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST_F(EncoderTest, LongNameIsShortenedKeepingItsExtension) {
    // The name's length field has two hex digits, so its Base64 form may have 255 characters at
    // most. 191 bytes give exactly 255 and 192 would give 256. Here 187 + 4 and 95 + 46 * 2 + 4
    // both come to 191, the extension kept.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(240, 'n') + ".txt", std::string(187, 'n') + ".txt"},
        // 199 GBK bytes: four two-byte characters go, never half of one.
        {std::string(95, 'a') + Repeat("字", 50) + ".txt",
         std::string(95, 'a') + Repeat("字", 46) + ".txt"},
    };
    for (const auto& [name, shortened] : cases) {
        Encode(name, "x", 7600);
        std::string fileId;
        std::int32_t length = 0;
        ASSERT_TRUE(TFileFormat::CheckBlock(FRecord.FBlocks[0], 1, fileId, length));
        TFileFormat copy;
        copy.LoadBlock(FRecord.FBlocks[0], 1);
        EXPECT_EQ(copy.FFileName.size(), 191u);
        EXPECT_EQ(GbkToUtf8(copy.FFileName), shortened);
    }
}

// A file, a stream and bytes in memory of the same name and content give the same blocks,
// compressed or not; each refuses what cannot be a file, in the encoder's words. The file is
// large enough for the encoder to give its content back behind the pages, which the bytes
// in memory never are.
TEST_F(EncoderTest, EverySourceGivesTheSameBlocks) {
    const std::string content = RandomBytes(std::size_t(6) << 20, 41);
    const std::string path = FFolder.Path("same.bin");
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        Encode("same.bin", content, 1000, compress);
        std::istringstream in(content);
        TStreamSource stream(path, "standard input", in);
        TMemorySource memory("same.bin", content);
        for (TByteSource* source : std::initializer_list<TByteSource*>{&stream, &memory}) {
            TFileFormat record;
            record.SetCompressed(compress);
            EncodeSource(record, *source, 1000, nullptr);
            EXPECT_EQ(record.FBlocks, FRecord.FBlocks) << source->Name();
            EXPECT_EQ(record.FOriginalSize, FRecord.FOriginalSize);
        }
        // What a front end made its own way (the web page's workers): the stream from halves
        // compressed apart, the id digested as the file was read.
        const std::size_t half = SecondHalfStart(content.size());
        const THalfPart first = FirstHalfPart(std::string_view(content).substr(0, half));
        const THalfPart second = SecondHalfPart(std::string_view(content).substr(half));
        TMadeElsewhere made;
        made.FileId = DigestHex(content);
        made.Compress = [&](std::string_view data) { return JoinHalves(first, second, data); };
        TMemorySource given("same.bin", content);
        TFileFormat record;
        record.SetCompressed(compress);
        EncodeSource(record, given, 1000, nullptr, {}, made);
        EXPECT_EQ(record.FBlocks, FRecord.FBlocks) << "made elsewhere";
    }
    struct TCase {
        const char* What;
        std::string Content;
        std::string Message;
    };
    const TCase cases[] = {
        {"empty", "", "文件不能为空！"},
        {"over 100 MiB", std::string(static_cast<std::size_t>(kMaxFileSize) + 1, 'x'),
         "文件太大了，不能超过100M"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::istringstream in(c.Content);
        TStreamSource stream("stdin", "standard input", in);
        TMemorySource memory("x", c.Content);
        for (TByteSource* source : std::initializer_list<TByteSource*>{&stream, &memory}) {
            TFileFormat record;
            try {
                EncodeSource(record, *source, 1000, nullptr);
                ADD_FAILURE() << "no error";
            } catch (const TError& error) {
                EXPECT_EQ(error.Chinese(), c.Message);
                EXPECT_NE(std::string(error.what()), c.Message);
            }
            EXPECT_TRUE(record.FBlocks.empty());
        }
    }
    std::istringstream broken("abc");
    broken.setstate(std::ios::badbit);
    TStreamSource stream("stdin", "standard input", broken);
    TFileFormat record;
    EXPECT_THROW(EncodeSource(record, stream, 1000, nullptr), TError);
}

TEST(PageText, BannerLinesOf80AndClosingLine) {
    // 160 characters fill two lines exactly, so no empty line may appear before the closing one.
    std::string block(160, 'B');
    std::string page = PageText(block);
    std::string banner = "========= ZOLK 附件，由 ZOLK附件工具(请到";
    EXPECT_EQ(page.substr(0, banner.size()), banner);
    size_t firstBreak = page.find("\r\n");
    std::string bannerEnd = "下载)创建 =========";
    // Checks the banner's end by stepping back from its line break; the text between the two
    // checked pieces is left open.
    EXPECT_EQ(page.substr(firstBreak - bannerEnd.size(), bannerEnd.size()), bannerEnd);
    std::string rest = page.substr(firstBreak + 2);
    EXPECT_EQ(rest, std::string(80, 'B') + "\r\n" + std::string(80, 'B') + "\r\n" +
                        std::string(80, '=') + "\r\n");
    std::string shortPage = PageText("ABC");
    EXPECT_EQ(shortPage.substr(shortPage.find("\r\n") + 2),
              "ABC\r\n" + std::string(80, '=') + "\r\n");
    // Pages written one after the other into one text, as the web page takes them.
    std::string joined = "before";
    // The empty view still yields a banner and a closing line, and the text already in the result
    // must stay in front.
    for (std::string_view each :
         {std::string_view(block), std::string_view("ABC"), std::string_view()})
        AppendPageText(each, joined);
    EXPECT_EQ(joined, "before" + page + shortPage + PageText(""));
    EXPECT_EQ(PageTextSize(block), page.size());
}

} // namespace

namespace {

// Handing blocks over while sealing gives the same blocks, each once and in order, for a
// count on one thread (under 16) and for counts split into many batches.
TEST_F(EncoderTest, SealedBlocksAreHandedOverInOrder) {
    // 3000 bytes are 4000 Base64 characters, so these sizes give 1, 100 and 572 blocks.
    for (std::int32_t pageSize : {7600, 40, 7}) {
        std::string path = FFolder.Path("s.bin");
        WriteTestFile(path, RandomBytes(3000));
        TFileFormat streamed;
        streamed.FFileName = path;
        std::vector<std::string> handed;
        EncodeRecord(streamed, pageSize,
                     [&](const std::string& block) { handed.push_back(block); });
        // Writes the same bytes under the same name again, so both records encode an identical
        // source. The streamed record keeps its blocks as well as handing them over.
        Encode("s.bin", ReadTestFile(path), pageSize);
        EXPECT_EQ(handed, ChunkTexts(FRecord.FBlocks)) << pageSize;
        EXPECT_EQ(streamed.FBlocks, FRecord.FBlocks) << pageSize;
    }
}

TEST_F(EncoderTest, WhatTheReceiverRaisesEndsTheEncoding) {
    std::string path = FFolder.Path("s.bin");
    WriteTestFile(path, RandomBytes(3000));
    FRecord.FFileName = path;
    // Of the 572 blocks, these are the first, one in the middle and the last but one.
    for (int failAt : {0, 100, 570}) {
        int handed = 0;
        try {
            EncodeRecord(FRecord, 7, [&](const std::string&) {
                // The count goes up before the throw, so the failing call is included. A total of
                // failAt + 1 proves that no block was handed over after the error.
                if (handed++ == failAt)
                    throw TError("Cannot write");
            });
            FAIL() << failAt;
        } catch (const TError& error) {
            EXPECT_STREQ(error.what(), "Cannot write");
        }
        EXPECT_EQ(handed, failAt + 1);
    }
}

} // namespace

namespace {

// The in-order handing over waits for batches the second core seals; a wake-up lost there
// hangs the encoder now and then, so the same encoding is made many times over, with its
// recovery blocks, and must give the same blocks each time.
TEST_F(EncoderTest, EncodingOverAndOverGivesTheSameBlocks) {
    std::string path = FFolder.Path("loop.bin");
    WriteTestFile(path, RandomBytes(5000));
    std::vector<std::string> first;
    std::vector<std::string> firstRecovery;
    for (int round = 0; round < 60; ++round) {
        TFileFormat record;
        record.FFileName = path;
        std::vector<std::string> handed;
        EncodeRecord(record, 9, [&](const std::string& block) { handed.push_back(block); });
        std::vector<std::string> recovery = RecoveryBlocksOf(record, 3);
        if (round == 0) {
            first = handed;
            firstRecovery = recovery;
            ASSERT_GT(first.size(), 4 * 64u); // several batches to wait for
            continue;
        }
        ASSERT_EQ(handed, first) << round;
        ASSERT_EQ(recovery, firstRecovery) << round;
    }
}

} // namespace
