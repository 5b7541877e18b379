// Recovery blocks: made for an encoding, read back, and rebuilding the data chunks that
// went missing, as long as no group lost more chunks than it has rows; never anything
// from blocks that were changed, forged or made for another encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "format/TextCodec.h"
#include "platform/TError.h"
#include "reading/PageNumbers.h"
#include "recovery/Recovery.h"
#include "RecoveryPages.h"
#include "TestFiles.h"

namespace {

// A payload of size Base64 characters cut into chunks of pageSize, and its source.
struct TEncoding {
    std::string Payload;
    std::int32_t PageSize;
    TRecoverySource Source;

    TEncoding(std::size_t size, std::int32_t pageSize, unsigned seed = 1) : PageSize(pageSize) {
        std::mt19937 random(seed);
        std::string bytes(size * 6 / 8 + 3, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        Payload = Base64Encode(bytes).substr(0, size);
        Source.FileId = std::string(32, 'A');
        Source.Chunks = CutPayload(Payload, pageSize);
        Source.PageSize = pageSize;
        Source.Flags = 1;
        Source.Name = "YS50eHQ"; // a.txt
        Source.OriginalSize = 12345;
    }
    std::vector<TChunk> Chunks() const {
        std::vector<TChunk> chunks;
        for (std::size_t at = 0; at < Payload.size(); at += static_cast<std::size_t>(PageSize))
            chunks.emplace_back(Payload.substr(at, static_cast<std::size_t>(PageSize)));
        return chunks;
    }
    std::vector<TRecoveryBlock> Blocks(const TRecoveryPlan& plan) const {
        std::vector<TRecoveryBlock> blocks;
        for (const std::string& text : MakeRecoveryBlocks(Source, plan)) {
            TRecoveryBlock block;
            EXPECT_TRUE(ReadRecoveryBlock(text, 0, block));
            blocks.push_back(block);
        }
        return blocks;
    }
};

TEST(RecoveryPlan, GivesEveryGroupTheSameRowsWithinAGroupsSymbols) {
    struct TCase {
        std::int32_t DataBlocks, Asked, Groups, Rows;
    };
    const TCase cases[] = {
        {1, 1, 1, 1},      {2, 1, 1, 1},      {10, 0, 0, 0},     {254, 1, 1, 1},
        {255, 1, 2, 1},    {300, 30, 2, 15},  {300, 150, 2, 75}, {18000, 1800, 78, 24},
        {1, 1000, 1, 254}, {3, 1000, 3, 254},
    };
    for (const TCase& c : cases) {
        TRecoveryPlan plan = PlanRecovery(c.DataBlocks, c.Asked);
        EXPECT_EQ(plan.Groups, c.Groups) << c.DataBlocks << " " << c.Asked;
        EXPECT_EQ(plan.Rows, c.Rows) << c.DataBlocks << " " << c.Asked;
        if (plan.Rows > 0) {
            EXPECT_GE(plan.Blocks(), std::min(c.Asked, c.DataBlocks * 254));
            EXPECT_LE((c.DataBlocks + plan.Groups - 1) / plan.Groups + plan.Rows, 255);
        }
    }
}

// Which chunks a case loses, given the plan.
enum class TLoss { None, EveryRowSpread, EveryRowInARun, OneTooMany };

TEST(Recovery, RebuildsWhatTheRowsAllow) {
    struct TCase {
        std::int32_t Pages;
        std::int32_t Asked; // recovery blocks asked for in all
        TLoss Loss;
    };
    const TCase cases[] = {
        {1, 1, TLoss::EveryRowSpread},        {1, 1, TLoss::OneTooMany},
        {2, 1, TLoss::EveryRowInARun},        {2, 1, TLoss::OneTooMany},
        {300, 1, TLoss::EveryRowSpread},      {300, 30, TLoss::EveryRowSpread},
        {300, 30, TLoss::EveryRowInARun},     {300, 150, TLoss::EveryRowInARun},
        {300, 30, TLoss::OneTooMany},         {300, 30, TLoss::None},
        {18000, 1800, TLoss::EveryRowInARun}, {18000, 1800, TLoss::EveryRowSpread},
        {18000, 9000, TLoss::OneTooMany},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Pages) + " pages, " + std::to_string(c.Asked) +
                     " asked, loss " + std::to_string(static_cast<int>(c.Loss)));
        // The last page shorter than the others, so that padding counts.
        const std::int32_t pageSize = c.Pages > 1000 ? 12 : 60;
        TEncoding encoding(static_cast<std::size_t>(pageSize) * c.Pages - 7, pageSize);
        TRecoveryPlan plan = PlanRecovery(c.Pages, c.Asked);
        std::vector<TRecoveryBlock> blocks = encoding.Blocks(plan);
        ASSERT_EQ(static_cast<std::int32_t>(blocks.size()), plan.Blocks());
        // Shuffled and repeated, as a thread has them.
        std::vector<TRecoveryBlock> given = blocks;
        given.insert(given.end(), blocks.begin(), blocks.begin() + (blocks.size() + 1) / 2);
        std::shuffle(given.begin(), given.end(), std::mt19937(5));

        const std::vector<TChunk> whole = encoding.Chunks();
        std::vector<TChunk> chunks = whole;
        std::vector<std::int32_t> lost;
        const std::int32_t all = plan.Blocks();
        if (c.Loss == TLoss::EveryRowInARun)
            for (std::int32_t i = 0; i < all; ++i)
                lost.push_back((c.Pages - all) / 2 + i);
        if (c.Loss == TLoss::EveryRowSpread || c.Loss == TLoss::OneTooMany)
            for (std::int32_t group = 0; group < plan.Groups; ++group)
                for (std::int32_t row = 0; row < plan.Rows; ++row)
                    lost.push_back(group + row * plan.Groups);
        if (c.Loss == TLoss::OneTooMany)
            lost.push_back(plan.Rows * plan.Groups); // group 0 loses one chunk more
        lost.erase(
            std::remove_if(lost.begin(), lost.end(), [&](std::int32_t i) { return i >= c.Pages; }),
            lost.end());
        for (std::int32_t i : lost)
            chunks[static_cast<std::size_t>(i)].clear();

        std::vector<std::int32_t> rebuilt = RebuildChunks(chunks, given);
        if (c.Loss == TLoss::OneTooMany && c.Pages > 1) {
            EXPECT_TRUE(rebuilt.empty());
            for (std::int32_t i : lost)
                EXPECT_TRUE(chunks[static_cast<std::size_t>(i)].empty());
            continue;
        }
        if (c.Loss == TLoss::OneTooMany) { // a one-page file has no chunk more to lose
            EXPECT_EQ(chunks, whole);
            continue;
        }
        std::sort(rebuilt.begin(), rebuilt.end());
        std::sort(lost.begin(), lost.end());
        EXPECT_EQ(rebuilt, lost);
        EXPECT_TRUE(chunks == whole);
    }
}

TEST(Recovery, CarriesBlockZerosFields) {
    TEncoding encoding(50, 60);
    encoding.Source.Flags = 3;
    encoding.Source.ExtraField = std::string(32, 'X');
    std::vector<TRecoveryBlock> blocks = encoding.Blocks(PlanRecovery(1, 1));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Flags, 3);
    EXPECT_EQ(blocks[0].ExtraField, std::string(32, 'X'));
    EXPECT_EQ(blocks[0].Name, "YS50eHQ");
    EXPECT_EQ(blocks[0].OriginalSize, 12345);
    // The digest of the chunks' digests, made one by one here.
    std::string list;
    for (const TChunk& chunk : encoding.Chunks()) {
        TDigest digest;
        DigestString(chunk, digest);
        list.append(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    EXPECT_EQ(blocks[0].PayloadDigest, DigestHex(list));
}

// The text of a block with one field put in place of another, sealed again.
std::string Resealed(std::string block, std::size_t offset, const std::string& field) {
    block.replace(offset, field.size(), field);
    std::string body = block.substr(8, block.size() - 8 - 32);
    return block.substr(0, 8) + body + DigestHex(body);
}

TEST(Recovery, ReadsOnlyBlocksWhoseDigestAndFieldsHold) {
    TEncoding encoding(600, 60);
    std::vector<std::string> texts = MakeRecoveryBlocks(encoding.Source, PlanRecovery(10, 2));
    const std::string block = texts[0];
    // Offsets from the marker: length 8, version 16, file id 18, data count 50, page size
    // 58, payload size 66, groups 74, rows 82, group 84, row 92, payload digest 94.
    struct TCase {
        const char* Name;
        std::string Text;
    };
    std::string changed = block;
    changed[150] = changed[150] == 'A' ? 'B' : 'A';
    const TCase refused[] = {
        {"a changed character", changed},
        {"cut short", block.substr(0, block.size() - 1)},
        {"another marker", "ZOLKAttM" + block.substr(8)},
        {"version 2", Resealed(block, 16, "02")},
        {"a count that the payload does not fill", Resealed(block, 50, "0000000B")},
        {"no pages", Resealed(block, 50, "00000000")},
        {"a group past the groups", Resealed(block, 84, "00000001")},
        {"a row past the rows", Resealed(block, 92, "02")},
        {"more symbols than a group holds", Resealed(block, 82, "FF")},
        {"a file id that is a path", Resealed(block, 18, "../outside/0123456789ABCDEF01234")},
        {"a file id with control bytes",
         Resealed(block, 18, "\x1B]0;x\x07" + std::string(26, 'A'))},
        {"a file id in lower case", Resealed(block, 18, std::string(32, 'a'))},
        {"a payload digest in lower case", Resealed(block, 94, std::string(32, 'f'))},
    };
    TRecoveryBlock read;
    ASSERT_TRUE(ReadRecoveryBlock(block, 0, read));
    ASSERT_TRUE(ReadRecoveryBlock("text before " + block, 12, read));
    for (const TCase& c : refused)
        EXPECT_FALSE(ReadRecoveryBlock(c.Text, 0, read)) << c.Name;
}

TEST(Recovery, RebuildsNothingForAnotherEncodingOrAForgedRow) {
    TEncoding encoding(600, 60);
    std::vector<TChunk> chunks = encoding.Chunks();
    chunks[3].clear();
    const std::vector<TChunk> before = chunks;
    // The same file at another page size.
    TEncoding other(600, 50);
    EXPECT_TRUE(RebuildChunks(chunks, other.Blocks(PlanRecovery(12, 2))).empty());
    // Rows of another payload under this one's file id and geometry.
    TEncoding forged(600, 60, 7);
    EXPECT_TRUE(RebuildChunks(chunks, forged.Blocks(PlanRecovery(10, 2))).empty());
    EXPECT_EQ(chunks, before);
    // The right rows still rebuild after those.
    std::vector<TRecoveryBlock> mixed = forged.Blocks(PlanRecovery(10, 2));
    for (const TRecoveryBlock& block : encoding.Blocks(PlanRecovery(10, 2)))
        mixed.push_back(block);
    EXPECT_EQ(RebuildChunks(chunks, mixed), std::vector<std::int32_t>{3});
    EXPECT_EQ(chunks, encoding.Chunks());
}

} // namespace

namespace {

TReading ReadThread(const std::string& text, bool strict = false) {
    TThreadReader reader(strict);
    reader.Add(text);
    TReading reading;
    reader.Finish(reading);
    return reading;
}

class RecoveryReading : public ::testing::Test {
protected:
    TTempFolder FFolder;
};

// Pages lost from a thread, shuffled and repeated, with another file whole beside it: the
// reading rebuilds the lost ones and says which; the standard reading alone does not.
TEST_F(RecoveryReading, RebuildsLostPagesOfAThread) {
    std::string bytes;
    for (int i = 0; i < 30000; ++i)
        bytes += static_cast<char>(i * 7919 % 253);
    TPostedFile file(FFolder.Path(), "photo.jpg", bytes, 1000, 4);
    TPostedFile other(FFolder.Path(), "notes.txt", "a note that came whole", 1000, 1);
    struct TCase {
        const char* Name;
        std::vector<std::int32_t> Lost;
        bool Rebuilt;
    };
    const TCase cases[] = {
        {"none lost", {}, false},
        {"block 0 and three more", {0, 7, 19, 33}, true},
        {"a run of four", {12, 13, 14, 15}, true},
        {"one too many", {0, 1, 2, 3, 4}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < file.DataPages.size(); ++i)
            if (std::find(c.Lost.begin(), c.Lost.end(), std::int32_t(i)) == c.Lost.end())
                pages.push_back(file.DataPages[i]);
        pages.insert(pages.end(), file.RecoveryPages.begin(), file.RecoveryPages.end());
        pages.push_back(other.DataPages[0]);
        pages.push_back(file.RecoveryPages[0]);
        std::shuffle(pages.begin(), pages.end(), std::mt19937(9));
        std::string thread;
        for (const std::string& page : pages)
            thread += "reply:\r\n" + page;

        TReading reading = ReadThread(thread);
        bool complete = c.Lost.size() <= 4;
        ASSERT_EQ(reading.Found.size(), complete ? 2u : 1u);
        const TFileFormat* photo = FindFoundFile(reading.Found, file.FileId);
        if (complete) {
            ASSERT_NE(photo, nullptr);
            EXPECT_EQ(DisplayName(*photo), "photo.jpg");
            EXPECT_TRUE(RecordContent(*photo) == bytes);
        }
        const TRecoveryReport* report = reading.RecoveryOf(file.FileId);
        if (c.Rebuilt) {
            ASSERT_NE(report, nullptr);
            EXPECT_EQ(report->Rebuilt, c.Lost);
        }
        if (!complete) {
            ASSERT_EQ(reading.Incomplete.size(), 1u);
            ASSERT_NE(report, nullptr);
            // The one group lost five with four rows at hand: one page more would do.
            ASSERT_EQ(report->Shortfall.Groups.size(), 1u);
            EXPECT_EQ(report->Shortfall.Groups[0].More, 1);
        }
        // Quoted in a reply, the thread needs the second reading, which finds them too.
        std::string quoted = "> ";
        for (char ch : thread)
            quoted += ch == '\n' ? std::string("\n> ") : std::string(1, ch);
        EXPECT_EQ(ReadThread(quoted).Found.size(), reading.Found.size());
        // The standard reading alone passes over recovery pages as it always did.
        TReading strict = ReadThread(thread, true);
        EXPECT_EQ(strict.Found.size(), c.Lost.empty() ? 2u : 1u);
        EXPECT_TRUE(strict.Recovery.empty());
    }
}

TEST_F(RecoveryReading, RebuildsAOnePageFileWhoseOnlyPageWasLost) {
    TPostedFile file(FFolder.Path(), "\xE4\xB8\xAD.txt", "one page", 7600, 1, true); // 中.txt
    TPostedFile other(FFolder.Path(), "whole.txt", "a file that came whole", 7600, 0);
    TReading reading = ReadThread(other.DataPages[0] + "text\r\n" + file.RecoveryPages[0]);
    ASSERT_EQ(reading.Found.size(), 2u);
    EXPECT_EQ(DisplayName(*reading.Found[1]), "\xE4\xB8\xAD.txt");
    EXPECT_EQ(RecordContent(*reading.Found[1]), "one page");
    EXPECT_TRUE(reading.Incomplete.empty());
}

// A thread that holds too few of a file's recovery pages and none of its data pages still
// names the file and says what would make it whole; a claimed count the text could never
// fill makes no record at all.
TEST_F(RecoveryReading, ReportsAFileKnownOnlyByItsRecoveryPages) {
    TPostedFile file(FFolder.Path(), "photo.jpg", RandomBytes(4500, 3), 1000, 2);
    ASSERT_EQ(file.DataPages.size(), 6u);
    TReading reading = ReadThread("first\r\n" + file.RecoveryPages[1] + file.RecoveryPages[0] +
                                  file.RecoveryPages[1]);
    EXPECT_TRUE(reading.Found.empty());
    ASSERT_EQ(reading.Incomplete.size(), 1u);
    EXPECT_TRUE(HasName(*reading.Incomplete[0]));
    EXPECT_EQ(DisplayName(*reading.Incomplete[0]), "photo.jpg");
    EXPECT_EQ(MissingPages(*reading.Incomplete[0]), std::vector<std::int32_t>({1, 2, 3, 4, 5, 6}));
    const TRecoveryReport* report = reading.RecoveryOf(file.FileId);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->Shortfall.Groups.size(), 1u);
    EXPECT_EQ(report->Shortfall.Groups[0].More, 4);

    // One character a page: 20,000 pages claimed by a block of a few hundred characters
    // are told only in a text that could hold as many data blocks.
    TEncoding many(20000, 1);
    std::vector<std::string> blocks = MakeRecoveryBlocks(many.Source, PlanRecovery(20000, 1));
    ASSERT_FALSE(blocks.empty());
    TReading forged = ReadThread(blocks[0]);
    EXPECT_TRUE(forged.Incomplete.empty());
    TReading padded = ReadThread(blocks[0] + std::string(20000 * 16, ' '));
    ASSERT_EQ(padded.Incomplete.size(), 1u);
    EXPECT_EQ(padded.Incomplete[0]->BlockCount(), 20000);
    EXPECT_TRUE(forged.Found.empty());
}

// A file of 18,000 pages with a tenth more as recovery pages, posted shuffled and in part
// twice: a run of lost pages as long as all recovery pages is rebuilt byte for byte; one
// page more leaves one group a page short.
TEST_F(RecoveryReading, RebuildsARunOfLostPagesOfAnEighteenThousandPageFile) {
    const std::int32_t pageSize = 100;
    TPostedFile file(FFolder.Path(), "big.bin", RandomBytes(18000 * 75 - 40, 8), pageSize, 1800);
    ASSERT_EQ(file.DataPages.size(), 18000u);
    const std::int32_t all = file.Plan.Blocks();
    for (std::int32_t lost : {all, all + 1}) {
        SCOPED_TRACE(lost);
        std::vector<const std::string*> pages;
        for (std::int32_t i = 0; i < 18000; ++i)
            if (i < 5000 || i >= 5000 + lost)
                pages.push_back(&file.DataPages[static_cast<std::size_t>(i)]);
        for (const std::string& page : file.RecoveryPages)
            pages.push_back(&page);
        pages.insert(pages.end(), pages.begin(), pages.begin() + 3000);
        std::shuffle(pages.begin(), pages.end(), std::mt19937(lost));
        std::string thread;
        for (const std::string* page : pages)
            thread += *page;
        TReading reading = ReadThread(thread);
        const TRecoveryReport* report = reading.RecoveryOf(file.FileId);
        ASSERT_NE(report, nullptr);
        if (lost == all) {
            ASSERT_EQ(reading.Found.size(), 1u);
            EXPECT_TRUE(RecordContent(*reading.Found[0]) == file.Content);
            EXPECT_EQ(report->Rebuilt.size(), static_cast<std::size_t>(all));
            continue;
        }
        EXPECT_TRUE(reading.Found.empty());
        ASSERT_EQ(report->Shortfall.Groups.size(), 1u);
        EXPECT_EQ(report->Shortfall.Groups[0].More, 1);
        EXPECT_EQ(report->Shortfall.Groups[0].Missing.size(),
                  static_cast<std::size_t>(file.Plan.Rows + 1));
    }
}

} // namespace

namespace {

// A thread's text made of pages, each after a line of forum text.
std::string Thread(const std::vector<std::string>& pages) {
    std::string thread;
    for (const std::string& page : pages)
        thread += "reply:\r\n" + page;
    return thread;
}

// A recovery page with its chunk changed and sealed again, the true payload digest kept:
// a row that competes with the true one for the same place.
std::string CompetingRow(const std::string& page) {
    std::string block;
    for (std::size_t at = page.find("\r\n") + 2; at < page.size();) {
        std::size_t end = page.find("\r\n", at);
        std::string line = page.substr(at, end - at);
        if (line.find_first_not_of('=') != std::string::npos)
            block += line;
        at = end + 2;
    }
    block[block.size() - 40] = block[block.size() - 40] == 'A' ? 'B' : 'A';
    std::string body = block.substr(8, block.size() - 8 - 32);
    return PageText(block.substr(0, 8) + body + DigestHex(body));
}

// A page whose block marker a zero-width space cuts in two, as some forums do to long words.
std::string MarkerCut(std::string page) {
    std::size_t at = page.find("ZOLKAttM");
    return page.insert(at + 4, "\xE2\x80\x8B");
}

// Threads built to hide, forge or damage pages of a four-page file that has recovery pages
// beside it: what the reading saves, rebuilds and reports.
TEST_F(RecoveryReading, HostileThreadsAroundRecoveryPages) {
    TPostedFile file(FFolder.Path(), "four.bin", RandomBytes(2900, 21), 1000, 1);
    ASSERT_EQ(file.DataPages.size(), 4u);
    ASSERT_EQ(file.RecoveryPages.size(), 1u);
    TPostedFile other(FFolder.Path(), "other.txt", RandomBytes(1500, 22), 1000, 1);
    const std::vector<std::string>& d = file.DataPages;
    const std::string& r = file.RecoveryPages[0];
    struct TCase {
        const char* Name;
        std::vector<std::string> Pages;
        bool Saved;
        std::vector<std::int32_t> Rebuilt;               // indices
        std::vector<std::int32_t> Missing, DamagedPages; // page numbers, when not saved
    };
    const TCase cases[] = {
        {"a forged recovery page before the true one",
         {d[0], d[2], d[3], ForgedRecoveryPages(file, 1)[0], r},
         true,
         {1},
         {},
         {}},
        {"a competing row before the true one",
         {d[0], d[2], d[3], CompetingRow(r), r},
         true,
         {1},
         {},
         {}},
        {"only a forged recovery page",
         {d[0], d[2], d[3], ForgedRecoveryPages(file, 1)[0]},
         false,
         {},
         {2},
         {}},
        {"a damaged page with every recovery page",
         {d[0], DamagedPage(d[1]), d[2], d[3], r},
         true,
         {1},
         {},
         {}},
        {"a damaged page and no recovery page",
         {d[0], DamagedPage(d[1]), d[2], d[3]},
         false,
         {},
         {2},
         {2}},
        {"a damaged page and a lost one", {d[0], DamagedPage(d[1]), d[3]}, false, {}, {2, 3}, {2}},
        {"a cut marker beside another file's recovery page",
         {d[0], MarkerCut(d[1]), d[2], d[3], other.DataPages[0], other.DataPages[1],
          other.RecoveryPages[0]},
         true,
         {},
         {},
         {}},
        {"a cut marker and a page lost, no recovery page: only the lost one is missing",
         {d[0], MarkerCut(d[1]), d[3]},
         false,
         {},
         {3},
         {}},
        {"a cut marker and a page lost, with too few recovery pages for both",
         {d[0], MarkerCut(d[1]), d[3], r},
         true,
         {2},
         {},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReading reading = ReadThread(Thread(c.Pages));
        const TFileFormat* found = FindFoundFile(reading.Found, file.FileId);
        const TRecoveryReport* report = reading.RecoveryOf(file.FileId);
        if (c.Saved) {
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(RecordContent(*found) == file.Content);
            if (c.Rebuilt.empty()) {
                EXPECT_TRUE(report == nullptr || report->Rebuilt.empty());
            } else {
                ASSERT_NE(report, nullptr);
                EXPECT_EQ(report->Rebuilt, c.Rebuilt);
            }
            continue;
        }
        EXPECT_EQ(found, nullptr);
        const TFileFormat* incomplete = FindFoundFile(reading.Incomplete, file.FileId);
        ASSERT_NE(incomplete, nullptr);
        EXPECT_EQ(MissingPages(*incomplete), c.Missing);
        EXPECT_EQ(reading.DamagedOf(*incomplete), c.DamagedPages);
        EXPECT_TRUE(report == nullptr || report->Rebuilt.empty());
    }
}

// A recovery block of a couple of hundred characters that claims a page and a group for
// every 16 characters of the text around it: the file is named with its pages missing, and
// the report lists a screenful of groups, whatever the block claims.
TEST(RecoveryReport, StaysAScreenfulWhateverABlockClaims) {
    const std::int32_t claimed = 200000;
    const std::string block = ClaimingRecoveryBlock(claimed);
    TRecoveryBlock read;
    ASSERT_TRUE(ReadRecoveryBlock(block, 0, read));
    TReading reading = ReadThread(std::string(claimed * 16, ' ') + block);
    ASSERT_EQ(reading.Incomplete.size(), 1u);
    EXPECT_EQ(reading.Incomplete[0]->BlockCount(), claimed);
    const TRecoveryReport* report = reading.RecoveryOf(std::string(32, 'C'));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Shortfall.Groups.size(), kMostShortfallGroups);
    EXPECT_EQ(report->Shortfall.Groups[0].Group, 1); // group 0 has its row
    EXPECT_EQ(report->Shortfall.MoreGroups,
              claimed - 1 - static_cast<std::int64_t>(kMostShortfallGroups));
}

// Many files known only by a recovery page each, as a forger may post them: every one is
// rebuilt and reported, each report found by its id.
TEST(RecoveryReport, ManyFilesKnownOnlyByRecoveryPages) {
    std::string thread;
    std::vector<std::string> ids;
    for (int i = 0; i < 2000; ++i) {
        TEncoding encoding(8, 8, static_cast<unsigned>(i + 1));
        std::string content = Base64Decode(encoding.Payload);
        encoding.Source.FileId = DigestHex(content);
        encoding.Source.Flags = 0;
        ids.push_back(encoding.Source.FileId);
        thread += MakeRecoveryBlocks(encoding.Source, PlanRecovery(1, 1)).at(0) + "\r\n";
    }
    TReading reading = ReadThread(thread);
    EXPECT_EQ(reading.Found.size(), ids.size());
    EXPECT_TRUE(reading.Incomplete.empty());
    for (const std::string& id : ids) {
        const TRecoveryReport* report = reading.RecoveryOf(id);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->Rebuilt, std::vector<std::int32_t>{0});
    }
}

// Recovery pages that would take more text than the bound are refused before any is made:
// a page size of 1 with hundreds of recovery pages for each data page.
TEST_F(RecoveryReading, RefusesRecoveryPagesBeyondTheirBound) {
    std::string path = FFolder.Path("small.bin");
    WriteTestFile(path, RandomBytes(5000, 24));
    TFileFormat record;
    record.FFileName = path;
    record.EncodeFile(1);
    ASSERT_EQ(record.BlockCount(), 6667);
    EXPECT_GE(RecoveryBlocksOf(record, 100).size(), 100u); // every group as many
    try {
        RecoveryBlocksOf(record, 254 * 6667);
        ADD_FAILURE() << "not refused";
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Too many recovery pages: ", 0), 0u)
            << error.what();
    }
}

// Pages rebuilt from different groups are reported in ascending order, as ranges.
TEST_F(RecoveryReading, ReportsPagesRebuiltFromSeveralGroupsInOrder) {
    TPostedFile file(FFolder.Path(), "groups.bin", RandomBytes(300 * 75, 23), 100, 600);
    ASSERT_GT(file.Plan.Groups, 2);
    const std::int32_t groups = file.Plan.Groups;
    // Pages of group 2, then group 0, then group 1, lost in that order.
    const std::vector<std::int32_t> lost = {2 + groups, 2, 0, 1, groups + 1};
    std::vector<std::string> pages;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(file.DataPages.size()); ++i)
        if (std::find(lost.begin(), lost.end(), i) == lost.end())
            pages.push_back(file.DataPages[static_cast<std::size_t>(i)]);
    pages.insert(pages.end(), file.RecoveryPages.rbegin(), file.RecoveryPages.rend());
    TReading reading = ReadThread(Thread(pages));
    const TRecoveryReport* report = reading.RecoveryOf(file.FileId);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Rebuilt, (std::vector<std::int32_t>{0, 1, 2, groups + 1, groups + 2}));
    EXPECT_EQ(PageRanges(PageNumbers(report->Rebuilt)),
              "1-3, " + std::to_string(groups + 2) + "-" + std::to_string(groups + 3));
}

} // namespace
