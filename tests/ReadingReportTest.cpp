// The report of a reading as every front end shows it: one table of threads (complete,
// pages missing, a page damaged, pages rebuilt, recovery pages short, a file without its
// first page), each read once and told in Chinese (the window and the page) and in the
// command line's words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/ReadingReport.h"
#include "app/ReadingSession.h"
#include "BlockBuilder.h"
#include "RecoveryPages.h"
#include "ReportThreads.h"
#include "TestFiles.h"

namespace {

TReading ReadThread(const std::string& text) {
    TThreadReader reader;
    reader.Add(text);
    TReading reading;
    reader.Finish(reading);
    return reading;
}

// Sizes in the units a person reads, one decimal past a kilobyte, rounded.
TEST(ReadingReport, SizesReadAsBytesKilobytesOrMegabytes) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 字节"},       {29, "29 字节"},         {1023, "1023 字节"},
        {1024, "1.0 KB"},    {2900, "2.8 KB"},        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {104857600, "100.0 MB"}, {1572864, "1.5 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ChineseSizeText(bytes), text) << bytes;
}

// A panel line wraps anywhere but between a figure and its unit or its word: the blanks
// beside a figure are no-break spaces, those of the indent and after a list's commas stay.
TEST(ReadingReport, PanelLinesKeepTheirFiguresWhole) {
    const std::string nb = "\u00A0";
    const std::pair<const char*, std::string> cases[] = {
        {"  4/4 页，100.0 MB", "  4/4" + nb + "页，100.0" + nb + "MB"},
        {"  缺第 2, 5-9 页", "  缺第" + nb + "2," + " 5-9" + nb + "页"},
        {"  恢复组 1 缺第 4-6 页，再有 1 页即可重建", "  恢复组" + nb + "1" + nb + "缺第" + nb +
                                                          "4-6" + nb + "页，再有" + nb + "1" + nb +
                                                          "页即可重建"},
        {"还有 80 个不完整的文件", "还有" + nb + "80" + nb + "个不完整的文件"},
        {"  同一标识另有别的页", "  同一标识另有别的页"},
        {"", ""},
        {" 7 ", " 7 "},
    };
    for (const auto& [line, kept] : cases)
        EXPECT_EQ(KeepFiguresWhole(line), kept) << line;
}

// Incomplete files of one name are told apart by their ids; a name of its own stays bare.
TEST(ReadingReport, IncompleteFilesOfOneNameAreToldApart) {
    TReadingReport report;
    for (const auto& [name, id] : {std::pair{"a.bin", "11111111aaaa"},
                                   {"a.bin", "22222222bbbb"},
                                   {"b.bin", "33333333cccc"}}) {
        TFileReport file;
        file.Name = name;
        file.FileId = id;
        file.Pages = 2;
        file.Missing = {2};
        report.Incomplete.push_back(file);
    }
    const std::vector<std::string> expected = {"a.bin（标识 11111111）", "a.bin（标识 22222222）",
                                               "b.bin"};
    EXPECT_EQ(ChineseIncompleteLabels(report), expected);
}

// Two sizes side by side differ where the lengths do: in bytes where the units round alike.
TEST(ReadingReport, SizesSideBySideDifferWhereTheLengthsDo) {
    struct TCase {
        std::int64_t First, Second;
        const char *FirstText, *SecondText;
    };
    const TCase cases[] = {
        {104857601, 104857600, "104,857,601 字节", "104,857,600 字节"},
        {209715200, 104857600, "200.0 MB", "100.0 MB"},
        {104857600, 104857600, "100.0 MB", "100.0 MB"},
        {1025, 1024, "1,025 字节", "1,024 字节"},
        {1023, 1024, "1023 字节", "1.0 KB"},
        {999, 1000, "999 字节", "1000 字节"},
    };
    for (const TCase& c : cases) {
        const auto [first, second] = ChineseSizesApart(c.First, c.Second);
        EXPECT_EQ(first, c.FirstText) << c.First;
        EXPECT_EQ(second, c.SecondText) << c.Second;
    }
}

// A compressed file's size is its original size; a plain one's what its Base64 gives,
// padding off, for every length of the last group.
TEST(ReadingReport, ACompleteFilesSizeComesFromItsBlocks) {
    TTempFolder folder;
    for (std::size_t length : {1u, 2u, 3u, 4u, 2900u}) {
        for (bool compressed : {false, true}) {
            TPostedFile file(folder.Path(), "s.bin", RandomBytes(length, 7), 1000, 0, compressed);
            std::string text;
            for (const std::string& page : file.DataPages)
                text += page;
            TReading reading = ReadThread(text);
            TReadingReport report = ReportReading(reading);
            ASSERT_EQ(report.Found.size(), 1u);
            EXPECT_EQ(report.Found[0].Size, static_cast<std::int64_t>(length))
                << length << (compressed ? " compressed" : " plain");
        }
    }
}

// What an incomplete file lacks, in the command line's words: pages never seen apart from
// damaged ones.
TEST(ReadingReport, TellsDamagedPagesFromMissingOnes) {
    struct TCase {
        std::vector<std::int32_t> Missing, Damaged;
        const char* Text;
    };
    const TCase cases[] = {
        {{2, 5, 6, 7}, {}, "missing pages 2, 5-7"},
        {{10}, {10}, "damaged page 10"},
        {{2, 10, 11}, {10, 11}, "missing pages 2; damaged pages 10-11"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LackingText(c.Missing, c.Damaged), c.Text);
}

// A recovery block of a couple of hundred characters that claims a page and a group for
// every 16 characters of the text around it: what the recovery pages lack is told in a
// screenful, whatever the block claims.
TEST(ReadingReport, TellsTheShortfallInAScreenfulWhateverABlockClaims) {
    const std::int32_t claimed = 200000;
    TReading reading = ReadThread(std::string(claimed * 16, ' ') + ClaimingRecoveryBlock(claimed));
    const TRecoveryReport* report = reading.RecoveryOf(std::string(32, 'C'));
    ASSERT_NE(report, nullptr);
    std::string text = ShortfallText(report->Shortfall);
    EXPECT_LT(text.size(), 2000u);
    EXPECT_NE(text.find("... and 199979 more groups"), std::string::npos) << text;
}

// What the window says once a save plan is through.
TEST(ReadingReport, ASavePlanTellsWhatItDid) {
    EXPECT_EQ(ChineseSaveTally({3, 0, 0}, "/d"), "已保存 3 个文件到 /d");
    EXPECT_EQ(ChineseSaveTally({3, 1, 0}, "/d"), "已保存 3 个文件到 /d，跳过 1 个");
    EXPECT_EQ(ChineseSaveTally({0, 1, 2}, "/d"), "已保存 0 个文件到 /d，跳过 1 个，2 个未能保存");
    EXPECT_EQ(ChineseSavedTo("/d/a.bin"), "已保存到 /d/a.bin");
    EXPECT_EQ(ChineseNotSavedMessage("/d/a.bin").Whole(), "未能保存到 /d/a.bin，原因见左侧。");
}

TEST(ReadingReport, IsToldAlikeByEveryFrontEnd) {
    TTempFolder folder;
    TPostedFile file(folder.Path(), "a.bin", RandomBytes(2900, 31), 1000, 1);
    ASSERT_EQ(file.DataPages.size(), 4u);
    const std::vector<std::string>& d = file.DataPages;
    const std::string& r = file.RecoveryPages.at(0);
    const std::string id8 = file.FileId.substr(0, 8);
    struct TCase {
        const char* Name;
        std::string Thread;
        // The file's text (the page's), the window's panel, and the command line's line of
        // an incomplete file or of a rebuilt one.
        std::string Chinese, Panel, CommandLine;
    };
    const TCase cases[] = {
        {"complete", d[0] + d[1] + d[2] + d[3], "a.bin: 4/4 页\n", "a.bin\n  4/4 页，2.8 KB\n", ""},
        {"a page missing", d[0] + d[2] + d[3], "a.bin: 3/4 页\n  缺第 2 页\n",
         "a.bin\n  3/4 页\n  缺第 2 页\n", "incomplete file \"a.bin\": missing pages 2"},
        {"a page damaged", d[0] + DamagedPage(d[1]) + d[2] + d[3],
         "a.bin: 3/4 页\n  第 2 页已损坏（校验不符）\n",
         "a.bin\n  3/4 页\n  第 2 页已损坏（校验不符）\n",
         "incomplete file \"a.bin\": damaged page 2"},
        {"a page rebuilt", d[0] + d[2] + d[3] + r, "a.bin: 4/4 页\n  第 2 页由恢复页重建\n",
         "a.bin\n  4/4 页，2.8 KB\n  第 2 页由恢复页重建\n",
         "\"a.bin\": pages 2 rebuilt from recovery pages"},
        {"recovery pages short", d[0] + d[3] + r,
         "a.bin: 2/4 页\n  缺第 2-3 页\n  恢复组 1 缺第 2-3 页，再有 1 页即可重建\n",
         "a.bin\n  2/4 页\n  缺第 2-3 页\n  恢复组 1 缺第 2-3 页，再有 1 页即可重建\n",
         "incomplete file \"a.bin\": missing pages 2-3; 1 more page of recovery group 1 "
         "(missing 2-3) would rebuild the file"},
        {"the first page missing", d[1] + d[2] + d[3],
         "(文件名未知，标识 " + id8 + "): 3/4 页\n  缺第 1 页\n",
         "(文件名未知，标识 " + id8 + ")\n  3/4 页\n  缺第 1 页\n",
         "incomplete file (id " + file.FileId + "): missing pages 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReading reading = ReadThread(c.Thread);
        TReadingReport report = ReportReading(reading);
        ASSERT_EQ(report.Found.size() + report.Incomplete.size(), 1u);
        EXPECT_EQ(ChineseReport(report), c.Panel);
        if (report.Incomplete.empty()) {
            EXPECT_EQ(RebuiltLine(report.Found[0]), c.CommandLine);
            EXPECT_EQ(ChineseFileText(report.Found[0]), c.Chinese);
        } else {
            EXPECT_EQ(IncompleteLine(report.Incomplete[0]), c.CommandLine);
            EXPECT_EQ(ChineseFileText(report.Incomplete[0]), c.Chinese);
        }
    }
}

// A reading cut short gives its incomplete files apart from the reading: those are told.
TEST(ReadingReport, TellsTheIncompleteFilesItIsGiven) {
    TTempFolder folder;
    TPostedFile file(folder.Path(), "b.bin", RandomBytes(2900, 32), 1000, 0);
    TReading reading = ReadThread(file.DataPages[0]);
    TFoundFiles incomplete = std::move(reading.Incomplete);
    reading.Incomplete.clear();
    EXPECT_TRUE(ReportReading(reading).Incomplete.empty());
    EXPECT_EQ(ChineseReport(ReportReading(reading, incomplete)),
              "b.bin\n  1/4 页\n  缺第 2-4 页\n");
}

// Blocks that each open a file of their own, of pages pages: sealed, with ids of their own,
// and content that is not their id's.
std::string ForgedFiles(std::size_t count, std::int32_t pages) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        TBlockSpec block;
        block.FileId = DigestHex("forged " + std::to_string(i));
        block.Count = pages;
        text += block.Build() + "\r\n";
    }
    return text;
}

// A forged thread claims as many files as it has blocks: the window and the page list a
// screenful of the files that cannot be taken, and tell the rest in one line.
TEST(ReadingReport, ListsAScreenfulOfTheFilesThatCannotBeTaken) {
    TTempFolder folder;
    TPostedFile file(folder.Path(), "a.bin", RandomBytes(2900, 31), 1000, 0);
    std::string whole;
    for (const std::string& page : file.DataPages)
        whole += page;
    struct TCase {
        std::size_t Count;
        std::int32_t Pages;
        std::size_t Listed;
        std::string Unlisted, UnlistedFailures;
    };
    const TCase cases[] = {
        {kListedAtMost, 2, kListedAtMost, "", ""},
        {kListedAtMost + 3, 2, kListedAtMost, "还有 3 个不完整的文件", ""},
        {kListedAtMost, 1, 0, "", ""},
        {kListedAtMost + 3, 1, 0, "", "还有 3 个不能保存的文件"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + " files of " + std::to_string(c.Pages));
        std::string text = ForgedFiles(c.Count, c.Pages) + whole;
        TReadingSession session;
        session.Read({TThreadInput::Given(text.data(), text.size())}, {});
        for (std::size_t i = 0; i < session.FoundCount(); ++i)
            try {
                session.Content(i);
            } catch (const TError&) {
            }
        const TReadingReport& report = session.Report();
        EXPECT_EQ(ListedIncomplete(report), c.Listed);
        EXPECT_EQ(ChineseUnlistedIncomplete(report), c.Unlisted);
        EXPECT_EQ(ChineseUnlistedFailures(report), c.UnlistedFailures);
        if (c.Pages == 1)
            continue;
        // The window's panel: the incomplete files listed, the line, then the complete file.
        std::string expected;
        for (std::size_t i = 0; i < c.Listed; ++i)
            expected += "a.txt\n  1/2 页\n  缺第 2 页\n";
        if (!c.Unlisted.empty())
            expected += c.Unlisted + "\n";
        EXPECT_EQ(ChineseReport(report), expected + "a.bin\n  4/4 页，2.8 KB\n");
        // As entries: a label for each file listed, none for the line on the others.
        std::vector<TPanelEntry> entries = ChinesePanelEntries(report);
        ASSERT_EQ(entries.size(), c.Listed + (c.Unlisted.empty() ? 1 : 2));
        EXPECT_EQ(entries[0].Label, "a.txt");
        EXPECT_EQ(entries[0].Lines, "  1/2 页\n  缺第 2 页\n");
        if (!c.Unlisted.empty()) {
            EXPECT_EQ(entries[c.Listed].Label, "");
            EXPECT_EQ(entries[c.Listed].Lines, c.Unlisted + "\n");
        }
        EXPECT_EQ(entries.back().Label, "a.bin");
    }
}

// The threads that every front end's tests read, through the application layer: a session
// reads each, a save plan saves its files into one folder, and the report tells it the same
// in Chinese (the window; the page, less the save failures) and in English (the command line).
TEST(ReadingSession, TellsWhatEveryFrontEndShows) {
    TTempFolder scratch;
    for (const TReportThread& thread : ReportThreads(scratch.Path())) {
        SCOPED_TRACE(thread.Name);
        TTempFolder folder;
        std::string text = thread.Text;
        TReadingSession session;
        session.Read({TThreadInput::Given(text.data(), text.size())}, {});
        // The page takes every content at once, and names what fails.
        for (std::size_t i = 0; i < session.FoundCount(); ++i)
            try {
                session.Content(i);
            } catch (const TError&) {
            }
        std::string page;
        for (const TFileReport& file : session.Report().Incomplete)
            page += ChineseFileText(file);
        for (const TFileReport& file : session.Report().Found)
            page += ChineseFileText(file);
        std::string expected;
        for (const std::string& file : thread.Page)
            expected += file;
        EXPECT_EQ(page, expected);

        TSavePlan plan(session, folder.Path());
        for (std::size_t i = 0; i < session.FoundCount(); ++i)
            plan.Save(i, [](std::size_t, const std::string&) { return TExisting::KeepSame; });
        expected.clear();
        for (const std::string& file : thread.Saved)
            expected += InFolder(file, folder.Path());
        EXPECT_EQ(ChineseReport(session.Report()), expected);

        std::vector<std::string> lines;
        for (const TFileReport& file : session.Report().Incomplete)
            for (const std::string& line : {IncompleteLine(file), CompetedLine(file)})
                if (!line.empty())
                    lines.push_back(line);
        for (const TFileReport& file : session.Report().Found)
            for (const std::string& line :
                 {CompetedLine(file), RebuiltLine(file), FailureLine(file)})
                if (!line.empty())
                    lines.push_back(line);
        std::vector<std::string> table;
        for (const std::string& line : thread.CommandLine)
            if (line != "no complete file found")
                table.push_back(InFolder(line, folder.Path()));
        EXPECT_EQ(lines, table);
    }
}

// A content's length is told without holding the content, and only for a content that
// matches its id, as the content itself would be.
TEST(ReadingSession, TellsAContentsLengthAsItsContent) {
    TTempFolder scratch;
    TBlockSpec forged;
    forged.FileId = std::string(32, 'E');
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        TPostedFile file(scratch.Path(), "s.bin", RandomBytes(9000, 36), 1000, 0, compressed);
        std::string text;
        for (const std::string& page : file.DataPages)
            text += page;
        text += forged.Build();
        TReadingSession session;
        session.Read({TThreadInput::Given(text.data(), text.size())}, {});
        ASSERT_EQ(session.FoundCount(), 2u);
        EXPECT_EQ(session.ContentSize(0), 9000);
        EXPECT_EQ(session.Content(0), file.Content);
        EXPECT_THROW(session.ContentSize(1), TError);
        EXPECT_EQ(session.Report().Found[1].ChineseFailure.rfind("文件校验失败", 0), 0u);
    }
}

// A file saved, then refused, then saved again: the report holds what the last try met.
TEST(ReadingSession, ForgetsAFailureOnceTheFileIsSaved) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "c.bin", RandomBytes(1500, 33), 1000, 0);
    std::string text = file.DataPages[0] + file.DataPages[1];
    TReadingSession session;
    session.Read({TThreadInput::Given(text.data(), text.size())}, {});
    ASSERT_EQ(session.FoundCount(), 1u);
    const std::string into = scratch.Path() + "/missing-folder/c.bin";
    EXPECT_THROW(session.SaveAs(0, into, TSaveMode::Replace), TError);
    EXPECT_FALSE(session.Report().Found[0].Failure.empty());
    EXPECT_EQ(ChineseSaveFailures(session.Report()).rfind("以下文件未能保存：\nc.bin：", 0), 0u);
    session.SaveAs(0, scratch.Path() + "/c.bin", TSaveMode::Replace);
    EXPECT_TRUE(session.Report().Found[0].Failure.empty());
    EXPECT_EQ(ChineseSaveFailures(session.Report()), "");
}

// Whatever keeps a file from being saved is its failure in the report too: its name taken,
// or the question about the file already there failing.
TEST(ReadingSession, NotesWhatKeptAFileFromTheSavePlan) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "p.bin", RandomBytes(1500, 37), 1000, 0);
    std::string text = file.DataPages[0] + file.DataPages[1];
    TReadingSession session;
    session.Read({TThreadInput::Given(text.data(), text.size())}, {});
    ASSERT_EQ(session.FoundCount(), 1u);
    WriteTestFile(scratch.Path() + "/p.bin", "there before");
    TSavePlan plan(session, scratch.Path());
    TSavePlan::TResult result = plan.Save(
        0, [](std::size_t, const std::string&) -> TExisting { throw TError("cannot compare"); });
    EXPECT_FALSE(result.Saved);
    EXPECT_EQ(result.Failure, "cannot compare");
    EXPECT_EQ(session.Report().Found[0].Failure, "cannot compare");
    EXPECT_EQ(ReadTestFile(scratch.Path() + "/p.bin"), "there before");
}

// Gathering reads every text kept so far with the new one, each kept once; ending it or
// starting over forgets them.
TEST(ReadingSession, GathersAcrossCopies) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "g.bin", RandomBytes(2900, 34), 1000, 0);
    const std::vector<std::string>& d = file.DataPages;
    TReadingSession session;
    session.SetGathering(true);
    auto read = [&](std::string text) {
        session.Read({TThreadInput::Given(text.data(), text.size())}, {});
    };
    read(d[0] + d[1]);
    read(d[0] + d[1]); // the same copy again
    EXPECT_EQ(session.Report().Incomplete.at(0).AtHand(), 2);
    read(d[2]);
    read(d[3]);
    EXPECT_EQ(session.FoundCount(), 1u);
    EXPECT_EQ(session.Content(0), file.Content);
    session.StartOver();
    EXPECT_EQ(session.FoundCount(), 0u);
    read(d[3]);
    EXPECT_EQ(session.Report().Incomplete.at(0).AtHand(), 1);
    session.SetGathering(false);
    read(d[0]);
    EXPECT_EQ(session.Report().Incomplete.at(0).AtHand(), 1);
}

// A thread gathered in pieces: each reading tells the pages it added to the one before, by
// file id (the name comes with the first page), the files found forgotten between readings
// while the texts stay gathered.
TEST(ReadingSession, TellsWhatEachGatheredPieceAdded) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "g.bin", RandomBytes(2900, 36), 1000, 0);
    const std::vector<std::string>& d = file.DataPages;
    TReadingSession session;
    session.SetGathering(true);
    TReadingReport before;
    auto read = [&](std::string text) {
        session.Read({TThreadInput::Given(text.data(), text.size())}, {});
        std::string added = ChineseAddedText(before, session.Report());
        before = session.Report();
        session.ForgetFound();
        return added;
    };
    const std::string firstPieces = read(d[2] + d[3]);
    ASSERT_EQ(before.Incomplete.size(), 1u);
    const std::string unnamed =
        "(文件名未知，标识 " + before.Incomplete[0].FileId.substr(0, 8) + ")";
    EXPECT_EQ(firstPieces, "新加了：" + unnamed + " 第 3-4 页\n");
    EXPECT_EQ(session.FoundCount(), 0u);
    EXPECT_EQ(read(d[0]), "新加了：g.bin 第 1 页\n");
    EXPECT_EQ(read(d[0] + d[2]), "这次没有新的页（读到的页都已经有了）\n");
    EXPECT_EQ(read(d[1]), "新加了：g.bin 第 2 页，已完整\n");
    ASSERT_EQ(before.Found.size(), 1u);
    EXPECT_TRUE(before.Incomplete.empty());
}

// Files and streams are read as one thread; one that cannot be read is told and the others
// are read, or it ends the reading when no one listens.
TEST(ReadingSession, ReadsFilesAndStreamsAndTellsTheUnreadable) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "f.bin", RandomBytes(1500, 35), 1000, 0);
    WriteTestFile(scratch.Path() + "/first.txt", file.DataPages[0]);
    std::istringstream rest(file.DataPages[1]);
    const std::string missing = scratch.Path() + "/none.txt";
    std::vector<std::string> told;
    TReadOptions options;
    options.Unreadable = [&](const std::string& message) { told.push_back(message); };
    TReadingSession session;
    TReadOutcome outcome =
        session.Read({TThreadInput::File(scratch.Path() + "/first.txt"),
                      TThreadInput::File(missing), TThreadInput::Stream("stdin", rest)},
                     options);
    EXPECT_FALSE(outcome.AllRead);
    EXPECT_TRUE(outcome.AnyRead);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(missing), std::string::npos);
    ASSERT_EQ(session.FoundCount(), 1u);
    EXPECT_EQ(session.Content(0), file.Content);
    EXPECT_THROW(session.Read({TThreadInput::File(missing)}, {}), TError);
    EXPECT_EQ(session.FoundCount(), 1u); // a reading that failed before collecting changes nothing
}

} // namespace
