// The report of a reading as every front end shows it: one table of threads (complete,
// pages missing, a page damaged, pages rebuilt, recovery pages short, a file without its
// first page), each read once and told in Chinese (the window and the page) and in the
// command line's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadingReport.h"
#include "RecoveryPages.h"
#include "TestFiles.h"

namespace {

TReading ReadThread(const std::string& text) {
    TThreadReader reader;
    reader.Add(text);
    TReading reading;
    reader.Finish(reading);
    return reading;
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
        std::string Chinese, CommandLine; // the line of an incomplete file, or of a rebuilt one
    };
    const TCase cases[] = {
        {"complete", d[0] + d[1] + d[2] + d[3], "a.bin: 4/4 页\n", ""},
        {"a page missing", d[0] + d[2] + d[3], "a.bin: 3/4 页\n  缺第 2 页\n",
         "incomplete file \"a.bin\": missing pages 2"},
        {"a page damaged", d[0] + DamagedPage(d[1]) + d[2] + d[3],
         "a.bin: 3/4 页\n  第 2 页已损坏（校验不符）\n",
         "incomplete file \"a.bin\": damaged page 2"},
        {"a page rebuilt", d[0] + d[2] + d[3] + r, "a.bin: 4/4 页\n  第 2 页由恢复页重建\n",
         "\"a.bin\": pages 2 rebuilt from recovery pages"},
        {"recovery pages short", d[0] + d[3] + r,
         "a.bin: 2/4 页\n  缺第 2-3 页\n  恢复组 1 还差 1 页\n",
         "incomplete file \"a.bin\": missing pages 2-3; 1 more page of recovery group 1 "
         "(missing 2-3) would rebuild the file"},
        {"the first page missing", d[1] + d[2] + d[3],
         "(文件名未知，标识 " + id8 + "): 3/4 页\n  缺第 1 页\n",
         "incomplete file (id " + file.FileId + "): missing pages 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReading reading = ReadThread(c.Thread);
        TReadingReport report = ReportReading(reading);
        ASSERT_EQ(report.Found.size() + report.Incomplete.size(), 1u);
        EXPECT_EQ(ChineseReport(report), c.Chinese);
        if (report.Incomplete.empty()) {
            EXPECT_EQ(RebuiltLine(report.Found[0]), c.CommandLine);
            EXPECT_EQ(ChineseFileText(report.Found[0]), c.Chinese);
        } else {
            EXPECT_EQ(IncompleteLine(report.Incomplete[0]), c.CommandLine);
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
    EXPECT_EQ(ChineseReport(ReportReading(reading, incomplete)), "b.bin: 1/4 页\n  缺第 2-4 页\n");
}

} // namespace
