// Threads written to hurt the receiver: blocks sealed with valid digests whose fields lie,
// and sources that fail while they are read. Each case once crashed, ran out of memory,
// took time growing with the square of its size or saved what it should not have; the
// suite also runs under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "BlockBuilder.h"
#include "encoding/EncoderSeam.h"
#include "platform/TError.h"
#include "TestFiles.h"

namespace {

// A sealed block whose body is given field by field as text, with the length field L
// written as claimed (not computed), so that every field can disagree with it.
std::string SealedWithLength(std::int32_t length, const std::string& rest) {
    return Seal(FormatHex(length, 8) + rest);
}

std::string Fields(std::int32_t count, std::int32_t index) {
    return "01" + kAbcFileId + FormatHex(count, 8) + FormatHex(index, 8);
}

bool Passes(const std::string& block) {
    std::string fileId;
    std::int32_t length = 0;
    return TFileFormat::CheckBlock("forum text " + block + " more text", 12, fileId, length);
}

TEST(HostileBlocks, FieldsThatDisagreeWithTheLengthFailTheCheck) {
    struct TCase {
        const char* What;
        std::string Block;
    };
    const std::string block0 = Fields(1, 0) + "00" + "07YS50eHQ";
    const TCase cases[] = {
        {"chunk length far beyond the block", SealedWithLength(98, Fields(2, 1) + "7FFFFFFF")},
        {"chunk length one more than the chunk",
         SealedWithLength(98 + 4, Fields(2, 1) + "00000005YWJj")},
        {"chunk length one less than the chunk",
         SealedWithLength(98 + 4, Fields(2, 1) + "00000003YWJj")},
        {"negative chunk length", SealedWithLength(98, Fields(2, 1) + "FFFFFFFF")},
        {"name longer than the block", SealedWithLength(102 + 4, Fields(1, 0) + "00FF" + "YWJj")},
        {"extra field flagged but missing",
         SealedWithLength(113, Fields(1, 0) + "02" + "07YS50eHQ00000004YWJj")},
        {"original size flagged but missing",
         SealedWithLength(113, Fields(1, 0) + "01" + "07YS50eHQ00000004YWJj")},
        {"index equal to the count", SealedWithLength(102, Fields(2, 2) + "00000004YWJj")},
        {"index above the count", SealedWithLength(102, Fields(2, 7) + "00000004YWJj")},
        {"negative index", SealedWithLength(102, Fields(2, -1) + "00000004YWJj")},
        {"count of zero", SealedWithLength(113, Fields(0, 0) + "0007YS50eHQ00000004YWJj")},
        {"unreadable count",
         SealedWithLength(102, "01" + kAbcFileId + "0000000G" + FormatHex(1, 8) + "00000004YWJj")},
        {"unreadable flags", SealedWithLength(113, Fields(1, 0) + "ZZ07YS50eHQ00000004YWJj")},
    };
    for (const TCase& c : cases)
        EXPECT_FALSE(Passes(c.Block)) << c.What;
    // The same fields in agreement pass: the worked example.
    EXPECT_TRUE(Passes(SealedWithLength(113, block0 + "00000004YWJj")));
}

// A file id is the digest of the content, written by every encoder as 32 upper-case hex
// digits; anything else there (a path, terminal controls) makes no block, whatever its
// digest, so that no id ever reaches a path or a terminal.
TEST(HostileBlocks, FileIdsThatAreNoDigestFailTheCheck) {
    const std::string ids[] = {
        "../outside/0123456789ABCDEF01234",
        "\x1B]0;title\x07" + std::string(22, 'A'),
        "900150983cd24fb0d6963f7d28e17f72",
        std::string(31, 'A') + " ",
    };
    for (const std::string& id : ids) {
        TBlockSpec block;
        block.FileId = id;
        EXPECT_FALSE(Passes(block.Build())) << id;
        TFoundFiles found;
        EXPECT_TRUE(DecodeText(block.Build(), found).empty());
        EXPECT_TRUE(found.empty());
    }
    EXPECT_TRUE(Passes(TBlockSpec().Build()));
}

TEST(HostileBlocks, ChunkLengthClaimsCostNoMemory) {
    // Thousands of blocks whose chunk length claims the rest of the text; each used to copy
    // all of it.
    std::string forged = SealedWithLength(98, Fields(2, 1) + "7FFFFFFF");
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += forged;
    TFoundFiles found;
    TFoundFiles incomplete = DecodeText(text, found);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(incomplete.empty());
}

TEST(HostileBlocks, CountsThatKeepChangingAreNotRebuiltWithoutEnd) {
    // One file id whose blocks claim K and K-1 pages in turn: every block would rebuild the
    // record's K entries. The collector stops rebuilding once eight times what the text
    // could fill has been made, and ends with nothing complete.
    constexpr std::int32_t kCount = 20000;
    std::string text;
    for (std::int32_t i = 0; text.size() < (size_t(5) << 20); ++i) {
        TBlockSpec block;
        block.Count = kCount - (i % 2);
        block.Index = 1 + i % 100;
        text += block.Build();
    }
    TFoundFiles found;
    TFoundFiles incomplete = DecodeText(text, found);
    EXPECT_TRUE(found.empty());
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_LE(incomplete[0]->FBlocks.size(), size_t(kCount));
}

TEST(HostileBlocks, ACountBeyondWhatTheTextCouldHoldIsPassedOver) {
    // A text of 20 shortest blocks' length could hold 20 pages at most: a sealed block of
    // that many is held as an incomplete file, one page more is passed over.
    constexpr std::int32_t kBudget = 20;
    const std::pair<std::int32_t, size_t> cases[] = {{kBudget, 1}, {kBudget + 1, 0}};
    for (const auto& [count, incompleteFiles] : cases) {
        TBlockSpec block;
        block.Count = count;
        std::string text = block.Build();
        text += std::string(kBudget * kMinBlockCharacters - text.size(), '.');
        TFoundFiles found;
        TFoundFiles incomplete = DecodeText(text, found);
        EXPECT_TRUE(found.empty()) << count;
        EXPECT_EQ(incomplete.size(), incompleteFiles) << count;
    }
}

TEST(HostileBlocks, AForgedCountBesideAFollowedFileCostsNothing) {
    // Both blocks of an uncompressed 2 MiB file in order, so that the collector digests the
    // file as it loads it; then a forged block 0 of the same id claiming one page, then
    // block 1 again. Its position among the chunks once outlived the chunks, and the forged
    // count once started the file over.
    TTempFolder folder;
    std::string content = RandomBytes(size_t(2) << 20);
    WriteTestFile(folder.Path("big.bin"), content);
    TFileFormat source;
    source.FFileName = folder.Path("big.bin");
    source.EncodeFile(1500000);
    ASSERT_EQ(source.BlockCount(), 2);
    TBlockSpec forged;
    forged.FileId = source.FFileId;
    std::string text = source.FBlocks[0].Text() + "\r\n" + source.FBlocks[1].Text() + "\r\n" +
                       forged.Build() + "\r\n" + source.FBlocks[1].Text();
    TFoundFiles found;
    std::unique_ptr<TContentDigest> digest;
    TFoundFiles incomplete = CollectWorkingText(RemoveCrLf(text), found, digest);
    EXPECT_TRUE(incomplete.empty());
    EXPECT_EQ(digest, nullptr); // what was digested on the way competed
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(RecordContent(*found[0]), content);
}

// One block claiming as many pages as the whole text could hold, before a true file: the
// claim makes no entries until its pages bear it out, so it keeps no file from its own.
TEST(HostileBlocks, AClaimOfManyPagesKeepsNoFileFromItsEntries) {
    TTempFolder folder;
    std::string content = RandomBytes(3000);
    WriteTestFile(folder.Path("true.bin"), content);
    TFileFormat source;
    source.FFileName = folder.Path("true.bin");
    source.EncodeFile(100);
    std::string pages;
    for (const TChunk& block : source.FBlocks)
        pages += block.Text() + "\r\n";
    TBlockSpec claim; // its fields have fixed widths: the text's length is known beforehand
    claim.FileId = std::string(32, 'C');
    const size_t working = RemoveCrLf(claim.Build() + "\r\n" + pages).size();
    claim.Count = static_cast<std::int32_t>(working / kMinBlockCharacters);
    claim.Index = claim.Count - 1;
    TFoundFiles found;
    TFoundFiles incomplete = DecodeText(claim.Build() + "\r\n" + pages, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(RecordContent(*found[0]), content);
    EXPECT_TRUE(incomplete.empty()); // the claim is more than what the rest leaves
}

// The first plain file is followed from its block 0; when it claims the whole text's
// worth of pages, a complete file after it leaves no room to tell it, and the digest made
// on the way must not outlive its record.
TEST(HostileBlocks, AFollowedFileLeftUntoldLeavesNoDigest) {
    TTempFolder folder;
    WriteTestFile(folder.Path("true.bin"), "the true file");
    TFileFormat source;
    source.FFileName = folder.Path("true.bin");
    source.EncodeFile(7600);
    TBlockSpec claim;
    claim.FileId = std::string(32, 'C');
    const std::string text = claim.Build() + source.FBlocks[0].Text();
    claim.Count = static_cast<std::int32_t>(text.size() / kMinBlockCharacters);
    TFoundFiles found;
    std::unique_ptr<TContentDigest> digest;
    TFoundFiles incomplete =
        CollectWorkingText(claim.Build() + source.FBlocks[0].Text(), found, digest);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(RecordContent(*found[0]), "the true file");
    EXPECT_TRUE(incomplete.empty());
    EXPECT_EQ(digest, nullptr);
}

// Pages a stranger seals with a true file's id (read off any of its posted pages) and
// posts before, among or after the true ones: another count, other content for a place,
// another name. Whenever every true page stands in the text, the true file is found, and
// the reading says that its pages competed. A page 1 that carries the true chunk under
// another name gives the same content: of such pages the first in the text names the
// file, and a stranger's copy can only follow the page it copied.
TEST(HostileBlocks, AForgedPageNeverCostsATrueFile) {
    TTempFolder folder;
    std::string content = RandomBytes(3000) + std::string(3000, 'z');
    WriteTestFile(folder.Path("report.pdf"), content);
    for (bool compress : {false, true}) {
        TFileFormat source;
        source.FFileName = folder.Path("report.pdf");
        source.SetCompressed(compress);
        source.EncodeFile(compress ? 1200 : 2100);
        const std::int32_t count = source.BlockCount();
        ASSERT_GE(count, 3);
        std::vector<std::string> pages;
        for (const TChunk& block : source.FBlocks)
            pages.push_back(block.Text() + "\r\n回复：谢谢\r\n");
        auto truePages = [&](size_t from = 0) {
            std::string text;
            for (size_t i = from; i < pages.size(); ++i)
                text += pages[i];
            return text;
        };
        // A forged block of the true id: count and index as given, its own chunk.
        auto forged = [&](std::int32_t forgedCount, std::int32_t index, char fill = 'Q') {
            TBlockSpec block;
            block.FileId = source.FFileId;
            block.Count = forgedCount;
            block.Index = index;
            block.Name = Base64Encode("report.pdf");
            block.Chunk = std::string(40, fill);
            return block.Build() + "\r\n";
        };
        TBlockSpec renamed; // block 0 as the true one, but another name
        renamed.FileId = source.FFileId;
        renamed.Count = count;
        renamed.Flags = source.FFlags;
        renamed.OriginalSize = static_cast<std::int32_t>(content.size());
        renamed.Name = Base64Encode("invoice.exe");
        renamed.Chunk = TFileFormat::ReadOffer(source.GetBlock(0), 1).Chunk.Text();
        const std::pair<const char*, std::string> cases[] = {
            {"one page of another count after", truePages() + forged(1, 0)},
            {"one page of another count before", forged(1, 0) + truePages()},
            {"pages of another count among", pages[0] + forged(6, 1) + forged(6, 0) + truePages(1)},
            {"other content for a place after", truePages() + forged(count, 1)},
            {"other content for a place before", forged(count, 1) + truePages()},
            {"other content for three places",
             forged(count, 2) + forged(count, 1) + truePages() + forged(count, 0)},
            {"three offers for one place before",
             forged(count, 1, 'A') + forged(count, 1, 'B') + forged(count, 1, 'C') + truePages()},
            {"another name for page 1 after", truePages() + renamed.Build()},
            {"everything at once", forged(1, 0) + forged(count, 1) + truePages() + renamed.Build() +
                                       forged(count + 1, 2) + forged(count, 2)},
        };
        for (const auto& [what, text] : cases) {
            SCOPED_TRACE(std::string(what) + (compress ? ", compressed" : ""));
            TThreadReader reader;
            reader.Add(text);
            TReading reading;
            reader.Finish(reading);
            ASSERT_EQ(reading.Found.size(), 1u);
            EXPECT_TRUE(reading.Incomplete.empty());
            EXPECT_EQ(RecordContent(*reading.Found[0]), content);
            EXPECT_EQ(DisplayName(*reading.Found[0]), "report.pdf");
            EXPECT_TRUE(reading.Competed(source.FFileId));
        }
    }
}

// Thousands of forged offers for the places of one file: a few are kept a place, and the
// tries on them are bounded, so the reading ends soon; the true pages, first in the text,
// still give the file.
TEST(HostileBlocks, ManyForgedOffersAreBounded) {
    TTempFolder folder;
    std::string content = RandomBytes(20000);
    WriteTestFile(folder.Path("f.bin"), content);
    TFileFormat source;
    source.FFileName = folder.Path("f.bin");
    source.EncodeFile(2000);
    std::string text;
    for (const TChunk& block : source.FBlocks)
        text += block.Text();
    for (std::int32_t i = 0; i < 20000; ++i) {
        TBlockSpec block;
        block.FileId = source.FFileId;
        block.Count = source.BlockCount();
        block.Index = i % source.BlockCount();
        block.Chunk = FormatHex(i, 8);
        text += block.Build();
    }
    TFoundFiles found;
    TFoundFiles incomplete = DecodeText(text, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(RecordContent(*found[0]), content);
    EXPECT_TRUE(incomplete.empty());
}

// ---- Saving what the blocks claim ----------------------------------------------------

class HostileSaveTest : public ::testing::Test {
protected:
    TTempFolder FFolder;

    // The one complete file of the text.
    std::unique_ptr<TFileFormat> Collected(const std::string& text) {
        TFoundFiles found;
        DecodeText(text, found);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : std::move(found[0]);
    }
    std::string SaveError(const TFileFormat& record) {
        try {
            record.SaveToFile(FFolder.Path("target"));
            return "saved";
        } catch (const TError& error) {
            return error.Chinese(); // as the window shows it
        }
    }
};

TEST_F(HostileSaveTest, ContentThatCannotBeAFileIsRefusedBeforeAnythingIsWritten) {
    struct TCase {
        const char* What;
        TBlockSpec Block;
        const char* Message;
    };
    TBlockSpec emptyPlain;
    emptyPlain.FileId = std::string(32, '0'); // the digest of nothing
    emptyPlain.Chunk = "A";                   // six bits: no byte
    TBlockSpec sizeZero = emptyPlain;
    sizeZero.Flags = 1;
    sizeZero.OriginalSize = 0;
    sizeZero.Chunk = Base64Encode(TFileFormat::CompressText(""));
    TBlockSpec sizeMinusOne = sizeZero;
    sizeMinusOne.OriginalSize = -1;
    TBlockSpec sizeTooLarge = sizeZero;
    sizeTooLarge.OriginalSize = 104857601;
    TBlockSpec sizeBeyondTheStream = sizeZero;
    sizeBeyondTheStream.OriginalSize = 104857600; // no stream of a few bytes gives that much
    // Whole files whose content is not the one their id names: a forged thread must never
    // save them, compressed or not.
    TBlockSpec plainMismatch;
    plainMismatch.Chunk = Base64Encode("abd");
    TBlockSpec compressedMismatch = plainMismatch;
    compressedMismatch.Flags = 1;
    compressedMismatch.OriginalSize = 3;
    compressedMismatch.Chunk = Base64Encode(TFileFormat::CompressText("abd"));
    const TCase cases[] = {
        {"plain content that is not the file id's", plainMismatch,
         "文件校验失败，内容与文件标识不符：a.txt"},
        {"compressed content that is not the file id's", compressedMismatch,
         "文件校验失败，内容与文件标识不符：a.txt"},
        {"empty plain content", emptyPlain, "文件不能为空！"},
        {"compressed, original size 0", sizeZero, "文件不能为空！"},
        {"compressed, original size -1", sizeMinusOne, "文件不能为空！"},
        {"compressed, original size above 100 MiB", sizeTooLarge, "文件太大了，不能超过100M"},
        {"compressed, more than the stream can hold", sizeBeyondTheStream, "Error"},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TFileFormat> record = Collected(c.Block.Build());
        ASSERT_NE(record, nullptr) << c.What;
        EXPECT_EQ(SaveError(*record), c.Message) << c.What;
        EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path())) << c.What;
    }
}

TEST_F(HostileSaveTest, PlainContentAbove100MiBIsRefused) {
    // 4 characters give 3 bytes: 139,810,134 characters are exactly 100 MiB.
    TFileFormat record;
    record.FFileId = std::string(32, 'E');
    record.FBlocks = OwnChunks({std::string(139810134, 'A')});
    EXPECT_NO_THROW(CheckContentSize(record));
    record.FBlocks.emplace_back(std::string("AAA"));
    EXPECT_EQ(SaveError(record), "文件太大了，不能超过100M");
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path()));
    // A character outside the alphabet after them has the characters counted one by one:
    // exactly 100 MiB still passes, a byte more does not.
    record.FBlocks[1] = "=";
    EXPECT_NO_THROW(CheckContentSize(record));
    record.FBlocks[1] = "A=";
    EXPECT_EQ(SaveError(record), "文件太大了，不能超过100M");
    // A character outside the alphabet ends the content there, so this is no file at all.
    record.FBlocks = OwnChunks({"=" + std::string(139810200, 'A')});
    EXPECT_EQ(SaveError(record), "文件不能为空！");
}

#ifndef __EMSCRIPTEN__ // the page saves into no folder
// A file refused as too large is refused before anything of it is written: what the reading
// writes ahead into the folder the files are saved in stops short of the largest file, and
// the other file of the text is still saved.
TEST_F(HostileSaveTest, AFileAbove100MiBIsNeverWrittenAndTheOthersAreSaved) {
    TReading reading;
    {
        TThreadReader reader;
        reader.SetWriteFolder(FFolder.Path());
        reader.Add(TooLargeBesideSmall());
        reader.Finish(reading);
    }
    ASSERT_EQ(reading.Found.size(), 2u);
#ifdef _WIN32 // the new files have names there
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(FFolder.Path())))
        EXPECT_LE(entry.file_size(), static_cast<std::uintmax_t>(kMaxFileSize));
#else
    for (const struct stat& file : OpenFilesIn(FFolder.Path()))
        EXPECT_LE(file.st_size, kMaxFileSize);
#endif
    const std::pair<std::string, std::string> saves[] = {{"big.bin", "文件太大了，不能超过100M"},
                                                         {"small.txt", "saved"}};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string outcome = "saved";
        try {
            reading.Save(*reading.Found[i], FFolder.Path(saves[i].first), TSaveMode::KeepExisting);
        } catch (const TError& error) {
            outcome = error.Chinese();
        }
        EXPECT_EQ(outcome, saves[i].second) << saves[i].first;
    }
    EXPECT_EQ(ReadTestFile(FFolder.Path("small.txt")), "abc");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}
#endif

TEST(HostileNames, ReceivedNamesNeverMakeHiddenFiles) {
    const std::pair<std::string, std::string> cases[] = {
        {".bashrc", "_bashrc"},     {"..profile", "__profile"}, {"a.txt", "a.txt"},
        {"dir/.hidden", "_hidden"}, {".", kAbcFileId},          {"..", kAbcFileId},
        {"x..y", "x..y"},
    };
    for (const auto& [name, shown] : cases) {
        TFileFormat record;
        record.FFileId = kAbcFileId;
        record.FFileName = name;
        EXPECT_EQ(DisplayName(record), shown) << name;
    }
}

// ---- Sources that fail while they are encoded ----------------------------------------

enum TSourceFault { kShorter, kFailed, kOutOfMemory };
TSourceFault gSourceFault;
int gReads;

// The first read goes through, the second meets the fault: the background digest is then
// running over the first piece.
ssize_t FailingRead(int fd, void* buffer, std::size_t size) {
    if (gReads++ == 0)
        return read(fd, buffer, size);
    if (gSourceFault == kOutOfMemory)
        throw std::bad_alloc();
    if (gSourceFault == kFailed) {
        errno = EIO;
        return -1;
    }
    return 0;
}

TEST(HostileSources, FailuresAfterReadingHasStartedEndCleanly) {
    TTempFolder folder;
    WriteTestFile(folder.Path("earlier.txt"), "earlier");
    WriteTestFile(folder.Path("big.bin"), RandomBytes(size_t(5) << 20));
    struct TCase {
        TSourceFault Fault;
        bool Pages; // handing each page over as it is sealed
        std::string Message;
    };
    const std::string prefix = "Cannot open file \"" + folder.Path("big.bin") + "\". ";
    const TCase cases[] = {
        {kShorter, false, prefix + "The file became shorter while it was read"},
        {kShorter, true, prefix + "The file became shorter while it was read"},
        {kFailed, false, prefix + std::strerror(EIO)}, // the C library's own words
        {kOutOfMemory, false, "out of memory"},
        {kOutOfMemory, true, "out of memory"},
    };
    for (const TCase& c : cases) {
        TFileFormat record;
        record.FFileName = folder.Path("earlier.txt");
        record.EncodeFile(7600);
        const std::vector<std::string> earlier = ChunkTexts(record.FBlocks);
        record.FFileName = folder.Path("big.bin");
        gSourceFault = c.Fault;
        gReads = 0;
        TSourceReader before = SetSourceReader(FailingRead);
        std::string message;
        try {
            if (c.Pages)
                EncodeRecord(record, 7600, [](const std::string&) {});
            else
                record.EncodeFile(7600);
        } catch (const TError& error) {
            message = error.what();
        } catch (const std::bad_alloc&) {
            message = "out of memory";
        }
        SetSourceReader(before);
        EXPECT_EQ(message, c.Message);
        EXPECT_EQ(ChunkTexts(record.FBlocks), earlier);
    }
}

TEST(HostileSources, APageTakerThatFailsEndsTheEncodingCleanly) {
    TTempFolder folder;
    WriteTestFile(folder.Path("big.bin"), RandomBytes(size_t(3) << 20));
    TFileFormat record;
    record.FFileName = folder.Path("big.bin");
    int pages = 0;
    auto failAtTheThird = [&](const std::string&) {
        if (++pages == 3)
            throw TError("the pages cannot be written");
    };
    EXPECT_THROW(EncodeRecord(record, 1000, failAtTheThird), TError);
    EXPECT_TRUE(record.FBlocks.empty());
}

} // namespace
