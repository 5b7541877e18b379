#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BlockBuilder.h"
#include "cli/Cli.h"
#include "platform/CodePage.h"
#include "RecoveryPages.h"
#include "ReportThreads.h"
#include "settings/uSetting.h"
#include "SettingsFixture.h"
#include "TestFiles.h"
#include "WebForms.h"

namespace {

struct TRun {
    int Status;
    std::string Out, Err;
};

// The arguments leave out the program's name. When no input is given, a command that reads
// standard input finds it empty at once and does not wait for a terminal.
TRun RunProgram(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = RunCli(args, in, out, err);
    return {status, out.str(), err.str()};
}

std::string WithoutCr(std::string text) {
    // std::remove only moves the kept characters forward and returns their new end; erase then
    // cuts off what is left behind it.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The test framework makes a new object of this class for each test, so the files in FFolder are
// not seen by the next test.
class CliTest : public SettingsFixture {
protected:
    TTempFolder FFolder;

    // Writing a name again replaces the content, so a test that needs two files of one name must
    // encode the first before it makes the second.
    std::string MakeFile(const std::string& name, const std::string& content) {
        WriteTestFile(FFolder.Path(name), content);
        return FFolder.Path(name);
    }
};

TEST_F(CliTest, WrongCommandLinesAreUsageErrors) {
    std::string file = MakeFile("f", "x");
    const std::vector<std::string> cases[] = {
        {},
        {"frobnicate"},
        {"encode"},
        {"encode", file, file},
        {"encode", "-s"},
        {"encode", "-s", "12x", file},
        {"encode", "-s", "abc", file},
        {"encode", "-s", "0x", file},
        {"encode", "-s", "0", file},
        {"encode", "-s", "-1", file},
        {"encode", "-s", "1000001", file},
        {"encode", "-r", "10001", file},
        {"encode", "-r", "101%", file},
        {"settings", "--page-size", "99"},
        {"settings", "--zip-mode", "3"},
        {"settings", "--recovery", "101%"},
        {"encode", "--page-size=", file},
        {"encode", "-c", "sometimes", file},
        {"encode", "--bogus", file},
        {"encode", "-r", "x", file},
        {"encode", "-r", "-1", file},
        {"encode", "-r", "5%%", file},
        {"encode", file, "-r"},
        {"decode", "-x"},
        {"decode", "-o"},
        {"encode", "--", file, "-s"}, // after "--", "-s" is a second FILE
        {"settings", "--", "x"},
        {"decode", "--bogus=1"},
        {"decode", "-l=0"},
        {"decode", "--=x"},
        {"decode", "---list"},
    };
    for (const auto& args : cases) {
        TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(run.Err.rfind("zolkattach: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find("usage: zolkattach encode"), std::string::npos);
    }
}

// Help that was asked for is a result, with status 0 and on standard output; a wrong command line
// puts its usage on standard error.
TEST_F(CliTest, HelpAndVersion) {
    TRun help = RunProgram({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(
        help.Out.find("zolkattach decode [-l | --list] [-f | --force] [--strict] [-o DIR] [-q]"),
        std::string::npos);
    EXPECT_EQ(RunProgram({"--version"}).Out, "zolkattach 1.0\n");
}

// "-" stands for standard input, "--" ends the options, and -q is taken everywhere; with no
// terminal to show progress on, nothing but results is written.
TEST_F(CliTest, CommandLineConventions) {
    std::string content = RandomBytes(5000, 6);
    std::string dashed = MakeFile("-dashed.bin", content);
    TRun fromFile = RunProgram({"encode", "-q", "-c", "never", "--", dashed});
    ASSERT_EQ(fromFile.Status, 0) << fromFile.Err;
    EXPECT_EQ(fromFile.Err, "");
    TRun fromStdin = RunProgram({"encode", "--quiet", "-c", "never", "-"}, content);
    ASSERT_EQ(fromStdin.Status, 0) << fromStdin.Err;
    TRun listed = RunProgram({"decode", "-q", "-l", "-"}, fromStdin.Out);
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    // Bytes from standard input bring no file name, so the pages carry the name stdin, and the
    // size is what was read.
    EXPECT_EQ(listed.Out.rfind("stdin\t5000\t", 0), 0u) << listed.Out;
    // The pages of standard input are those of the same bytes in a file named "stdin".
    std::string named = MakeFile("stdin", content);
    // Comparing inside EXPECT_TRUE keeps whole page texts out of the failure message, where
    // EXPECT_EQ would print both.
    EXPECT_TRUE(RunProgram({"encode", "-c", "never", named}).Out == fromStdin.Out);
    // After "--", "-" is still standard input and "-q" a file.
    TRun saved = RunProgram({"decode", "-o", FFolder.Path("out"), "--", "-"}, fromFile.Out);
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_TRUE(ReadTestFile(FFolder.Path("out/-dashed.bin")) == content);
    // The failure to open a file shows that -q was taken as a name. Taken as an option, it would
    // leave decode without a file, and decode would then read standard input.
    TRun option = RunProgram({"decode", "--", "-q"});
    EXPECT_EQ(option.Status, kExitFailed);
    EXPECT_NE(option.Err.find("Cannot open file"), std::string::npos) << option.Err;
}

TEST_F(CliTest, EncodeWritesEveryPageToStandardOutput) {
    std::string file = MakeFile("a.txt", "abc");
    // The bytes abc are YWJj in Base64, four characters, so a page size of 2 gives two pages. The
    // expected text comes from the encoder itself, which holds the command line to printing the
    // pages in order with nothing between them.
    TRun run = RunProgram({"encode", "--compress=never", "-s", "2", file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TFileFormat record;
    record.FFileName = file;
    record.EncodeFile(2);
    EXPECT_EQ(run.Out, PageText(record.FBlocks[0]) + PageText(record.FBlocks[1]));
}

TEST_F(CliTest, PageSizeOptionReadsDecimalOrHexAsTheSettingsDo) {
    // 1000 bytes make 1334 characters without padding, so 256 a page gives 6 pages. Reading $100
    // as decimal 100 would give 14 pages and another output.
    std::string file = MakeFile("a.txt", std::string(1000, 'a'));
    TRun decimal = RunProgram({"encode", "-c", "never", "-s", "256", file});
    ASSERT_EQ(decimal.Status, 0) << decimal.Err;
    for (const std::string text : {"0x100", "$100", "0X100", " 256", "+256"}) {
        TRun run = RunProgram({"encode", "-c", "never", "-s", text, file});
        EXPECT_EQ(run.Status, 0) << text << run.Err;
        EXPECT_EQ(run.Out, decimal.Out) << text;
    }
}

TEST_F(CliTest, AutomaticCompressionGoesByExtension) {
    // Flag bit 0 tells of compression. JPG matches jpg because letter case is ignored, README has
    // no extension and is compressed, and z is left alone because "z|" occurs at the end of the
    // default list, in "7z|".
    const std::pair<std::string, std::string> cases[] = {
        {"notes.txt", "01"}, {"photo.JPG", "00"}, {"README", "01"}, {"a.z", "00"}};
    for (const auto& [name, flags] : cases) {
        TRun run = RunProgram({"encode", MakeFile(name, std::string(500, 'x'))});
        ASSERT_EQ(run.Status, 0) << run.Err;
        size_t block = run.Out.find("ZOLKAttM");
        // The flags come after 66 characters: magic 8, length 8, version 2, file id 32, count 8
        // and index 8. The first block in the output has index 0, and only that index carries
        // flags.
        EXPECT_EQ(run.Out.substr(block + 66, 2), flags) << name;
    }
}

TEST_F(CliTest, PagesInFilesDecodeInAnyOrder) {
    // Automatic mode compresses a .bin file, and random bytes do not shrink, so the page count
    // stays predictable: 3000 characters hold 2250 bytes, and nine pages hold up to 20250.
    std::string content = RandomBytes(20000);
    std::string source = MakeFile("中文 名字.bin", content);
    // Folders that do not exist yet are made, with their parents.
    TRun encode = RunProgram({"encode", "-s", "3000", "-o", FFolder.Path("made/pages"), source});
    ASSERT_EQ(encode.Status, 0) << encode.Err;

    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path("made/pages")))
        pages.push_back(entry.path().filename().string());
    // A folder is listed in no particular order. The page numbers are padded with zeros, so
    // sorting by name puts these pages in their own order.
    std::sort(pages.begin(), pages.end());
    ASSERT_EQ(pages.size(), 9u); // 26667 payload characters
    EXPECT_EQ(pages[0], "中文 名字.bin.page-001.txt");
    EXPECT_EQ(pages[8], "中文 名字.bin.page-009.txt");
    std::string listed;
    for (const std::string& page : pages)
        listed += FFolder.Path("made/pages/" + page) + "\n";
    EXPECT_EQ(encode.Out, listed);

    // Pages in reverse order, one from standard input with Linux line breaks.
    std::vector<std::string> args = {"decode", "-o", FFolder.Path("made/out")};
    // The walk from the back stops one step before its end and so leaves out the first page, which
    // is added last as standard input.
    for (auto page = pages.rbegin(); page != pages.rend() - 1; ++page)
        args.push_back(FFolder.Path("made/pages/" + *page));
    args.push_back("-");
    TRun decode = RunProgram(args, WithoutCr(ReadTestFile(FFolder.Path("made/pages/" + pages[0]))));
    ASSERT_EQ(decode.Status, 0) << decode.Err;
    EXPECT_EQ(decode.Out, FFolder.Path("made/out") + "/中文 名字.bin\n");
    EXPECT_EQ(ReadTestFile(FFolder.Path("made/out/中文 名字.bin")), content);
}

TEST_F(CliTest, ListShowsNameSizePagesAndId) {
    // 12 bytes make 16 characters, so 10 a page gives the 2 pages listed below. The id in the last
    // column is the MD5 digest of the content.
    TRun encode =
        RunProgram({"encode", "-c", "never", "-s", "10", MakeFile("a.txt", "hello, world")});
    TRun list = RunProgram({"decode", "--list"}, encode.Out);
    ASSERT_EQ(list.Status, 0) << list.Err;
    EXPECT_EQ(list.Out, "a.txt\t12\t2\t" + DigestHex("hello, world") + "\n");
    EXPECT_EQ(list.Err, "");
}

TEST_F(CliTest, IncompleteFilesAreReportedWithTheirMissingPages) {
    // 15 bytes make 20 characters, five pages of 4.
    TRun encode =
        RunProgram({"encode", "-c", "never", "-s", "4", MakeFile("x.bin", std::string(15, 'x'))});
    ASSERT_EQ(encode.Status, 0);
    std::string text = encode.Out;
    std::vector<std::string> pages;
    // Each page is cut off where the next one begins. The closing line of 80 equal signs is
    // skipped first, or the search for the next opening line would find the closing line itself.
    // For the last page, npos as the count takes the rest of the text.
    for (size_t start = 0; start < text.size();) {
        size_t closing = text.find(std::string(80, '='), start);
        ASSERT_NE(closing, std::string::npos) << "a page without its closing line";
        size_t next = text.find("=========", closing + 80);
        pages.push_back(text.substr(start, next == std::string::npos ? next : next - start));
        start = next == std::string::npos ? text.size() : next;
    }
    ASSERT_EQ(pages.size(), 5u);

    // Forum text around the pages: a text too short for all the pages that a block
    // claims is not taken as that file.
    std::string forum(1000, '.');
    // Pages 1 and 3 are given. Neighbouring missing pages are told as a range, so 4 and 5 become
    // 4-5 while 2 stands alone.
    TRun named = RunProgram({"decode"}, pages[0] + pages[2] + forum);
    EXPECT_EQ(named.Status, kExitFailed);
    EXPECT_EQ(named.Err, "zolkattach: incomplete file \"x.bin\": missing pages 2, 4-5\n"
                         "zolkattach: no complete file found\n");
    // The name stands only in the first page, so page 2 by itself is reported by the first 10
    // digits of its id. The 42 characters compared are 32 of message and those 10.
    TRun unnamed = RunProgram({"decode"}, pages[1] + forum);
    EXPECT_EQ(unnamed.Err.substr(0, 42),
              "zolkattach: incomplete file (id " + DigestHex(std::string(15, 'x')).substr(0, 10));
}

TEST_F(CliTest, ErrorsCarryTheProgramsMessages) {
    TBlockSpec bad;
    bad.Count = 2;
    bad.Index = 7;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"encode", FFolder.Path("missing")},
         "zolkattach: File not found: \"" + FFolder.Path("missing") + "\"\n"},
        {{"encode", FFolder.Path()}, "zolkattach: File not found: \"" + FFolder.Path() + "\"\n"},
        {{"encode", "/dev/null"},
         "zolkattach: \"null\" is not a regular file and cannot be encoded\n"},
        {{"encode", "-o", MakeFile("plain", "x") + "/pages", MakeFile("f", "x")},
         "zolkattach: Cannot create folder \"" + FFolder.Path("plain/pages") +
             "\". Not a directory\n"},
        {{"encode", MakeFile("empty", "")},
         "zolkattach: The file is empty: there is nothing to carry\n"},
        {{"decode", FFolder.Path("missing")},
         "zolkattach: Cannot open file \"" + FFolder.Path("missing") +
             "\". No such file or directory\n"},
        {{"decode", MakeFile("bad", bad.Build() + std::string(200, '.'))},
         "zolkattach: no complete file found\n"},
    };
    for (const auto& [args, err] : cases) {
        TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, kExitFailed);
        EXPECT_EQ(run.Err, err);
    }
}

// Showing the settings is enough to create the store; no option has to change a value first.
TEST_F(CliTest, SettingsShowDefaultsAndCreateTheStore) {
    TRun run = RunProgram({"settings"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "ZipMode=1\nNoZipExts=zip|rar|jpg|jpeg|gif|png|7z\nPageSize=7600\n"
                       "RecoveryPages=0\n");
    EXPECT_TRUE(StoreExists());
}

TEST_F(CliTest, ChangedSettingsAreStoredAndUsedByEncode) {
    // The page size is read with its leading blank and as hex: $64 is 6 * 16 + 4 = 100, and it is
    // printed in decimal.
    TRun run = RunProgram(
        {"settings", "--page-size", " $64", "--zip-mode", "0", "--no-zip-exts", "ZIP|Rar"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "ZipMode=0\nNoZipExts=ZIP|Rar\nPageSize=100\nRecoveryPages=0\n");
    EXPECT_EQ(RunProgram({"settings"}).Out, run.Out);
    // Four settings are printed but three values are stored, so a setting that nobody changed need
    // not stand in the store.
    EXPECT_EQ(StoredValues(kSettingKey).size(), 3u);

    // 300 bytes, not compressed: 400 payload characters in pages of 100.
    TRun encode = RunProgram({"encode", MakeFile("a.txt", std::string(300, 'a'))});
    ASSERT_EQ(encode.Status, 0) << encode.Err;
    size_t block = encode.Out.find("ZOLKAttM");
    EXPECT_EQ(encode.Out.substr(block + 50, 8), "00000004");
    EXPECT_EQ(encode.Out.substr(block + 66, 2), "00");
    // The command line still has the last word.
    encode = RunProgram({"encode", "-c", "auto", "-s", "7600", MakeFile("b.txt", "b")});
    EXPECT_EQ(encode.Out.substr(encode.Out.find("ZOLKAttM") + 66, 2), "01");
}

// A page size that does not read, or lies outside what a post carries and sensible page
// counts, is a wrong command line that says what is valid, and changes nothing.
TEST_F(CliTest, PageSizeThatDoesNotReadChangesNothing) {
    RunProgram({"settings", "--page-size", "8000"});
    std::string before = ReadTestFile(StorePath());
    for (const std::string text :
         {"abc", "-1", "7600 ", "", "2147483648", "0", "1", "99", "1000001"}) {
        TRun run = RunProgram({"settings", "--zip-mode", "2", "--page-size", text});
        EXPECT_EQ(run.Status, kExitUsage) << text;
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n') + 1),
                  "zolkattach: invalid page size: " + text +
                      " (a whole number from 100 to 1000000, decimal or hex after $ or 0x)\n");
    }
    EXPECT_EQ(RunProgram({"settings", "--zip-mode", "two"}).Status, kExitUsage);
    EXPECT_EQ(ReadTestFile(StorePath()), before);
}

// A stored page size outside the range (a store of an earlier version) still loads, and is
// reported with the store and its line wherever it would be used; the command line's own
// page size, or a new setting, goes around it.
TEST_F(CliTest, StoredPageSizeOutsideTheRangeIsReportedWhereUsed) {
    for (const std::int32_t pageSize : {0, -5, 1}) {
        WriteStore(kSettingKey, {TRegValue{"PageSize", TRegDataType::Dword,
                                           static_cast<std::uint32_t>(pageSize), ""}});
        const std::string message =
            "zolkattach: Invalid value '" + std::to_string(pageSize) +
            "' for 'PageSize' in the settings store \"" + StorePath() + "\", line " +
            std::to_string(StoredValues(kSettingKey)[0].Line) +
            ": a whole number from 100 to 1000000, decimal or hex after $ or 0x is expected\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"settings"}, {"encode", MakeFile("a.txt", "abc")}}) {
            TRun run = RunProgram(args);
            EXPECT_EQ(run.Status, kExitFailed) << args[0];
            EXPECT_EQ(run.Err, message);
        }
        EXPECT_EQ(RunProgram({"encode", "-s", "7600", MakeFile("a.txt", "abc")}).Status,
                  kExitFound);
        EXPECT_EQ(RunProgram({"settings", "--page-size", "7600"}).Status, kExitFound);
    }
}

TEST_F(CliTest, DamagedStoreIsReportedAndKept) {
    RunProgram({"settings", "--page-size", "8000"});
    std::string whole = ReadTestFile(StorePath());
    // Without its last 10 characters the store no longer reads. The commands below need it and
    // must fail, even the one that would store a new page size, because saving over it would lose
    // what is still there.
    std::string cut = whole.substr(0, whole.size() - 10);
    WriteTestFile(StorePath(), cut);
    std::string file = MakeFile("a.txt", "abc");
    // The type is spelled out on the first element so that the loop can deduce what the list
    // holds; inner braces alone would tell it nothing.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"settings"},
                                                 {"settings", "--page-size", "100"},
                                                 {"encode", file}}) {
        TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, kExitFailed);
        EXPECT_EQ(
            run.Err.rfind("zolkattach: The settings store \"" + StorePath() + "\" is damaged", 0),
            0u)
            << run.Err;
    }
    EXPECT_EQ(ReadTestFile(StorePath()), cut);
    // What the command line settles needs no settings.
    EXPECT_EQ(RunProgram({"encode", "-s", "7600", "-c", "never", "-r", "0", file}).Status, 0);
}

} // namespace

// ---- Existing files, files that fail, and output that cannot be written ---------------

namespace {

// A block of a file whose content is not what its id says: listed, never saved.
std::string ForgedFile(const std::string& name, char idDigit = 'E') {
    // The digest of the block is computed over these fields and fits, so the block itself is
    // accepted. The id, one digit repeated 32 times, is not the digest of the content abc, so the
    // finished file is refused. Another digit gives another id and thereby a separate file.
    TBlockSpec forged;
    forged.FileId = std::string(32, idDigit);
    forged.Name = Base64Encode(name);
    return forged.Build() + "\r\n";
}

// Standard output on a full disk: every write fails.
class TFullOutput : public std::streambuf {
protected:
    // The buffer has no room of its own, so single characters arrive here and strings in xsputn,
    // and both have to fail. errno is set because the program's message takes its reason from it.
    int_type overflow(int_type) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize) override {
        errno = ENOSPC;
        return 0;
    }
};

} // namespace

TEST_F(CliTest, DecodeKeepsExistingFilesUnlessForced) {
    std::string pages = RunProgram({"encode", MakeFile("a.txt", "new content")}).Out;
    std::string out = FFolder.Path("out");
    // The folder is made beforehand because some cases need a file in it before decode runs.
    std::filesystem::create_directory(out);
    struct TCase {
        const char* What;
        std::string Existing; // "" for none
        std::vector<std::string> Options;
        int Status;
        std::string After;
    };
    // The status depends on whether the wanted content is there in the end, not on who wrote it:
    // the same content succeeds without -f, and other content fails unless it may be replaced.
    const TCase cases[] = {
        {"no file there", "", {}, kExitFound, "new content"},
        {"the same content counts as saved", "new content", {}, kExitFound, "new content"},
        {"other content stays", "precious", {}, kExitFailed, "precious"},
        {"-f replaces", "precious", {"-f"}, kExitFound, "new content"},
        {"--force replaces", "precious", {"--force"}, kExitFound, "new content"},
    };
    for (const TCase& c : cases) {
        // Each case starts without the file, or the content left by the case before would decide
        // the result.
        std::filesystem::remove(out + "/a.txt");
        if (!c.Existing.empty())
            WriteTestFile(out + "/a.txt", c.Existing);
        std::vector<std::string> args = {"decode", "-o", out};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        TRun run = RunProgram(args, pages);
        EXPECT_EQ(run.Status, c.Status) << c.What << run.Err;
        EXPECT_EQ(ReadTestFile(out + "/a.txt"), c.After) << c.What;
        if (c.Status == kExitFound)
            EXPECT_EQ(run.Out, out + "/a.txt\n") << c.What;
        else
            EXPECT_EQ(run.Err,
                      "zolkattach: Cannot create file \"" + out + "/a.txt\". File exists\n")
                << c.What;
    }
}

TEST_F(CliTest, AFileThatCannotBeSavedKeepsNoneOfTheOthersBack) {
    std::string good = RunProgram({"encode", MakeFile("good.txt", "good")}).Out;
    std::string other = RunProgram({"encode", MakeFile("dup.txt", "first of two")}).Out;
    std::string out = FFolder.Path("out");
    std::filesystem::create_directory(out);
    // A forged file first, a good one, a file named like the next one, and that next one.
    std::string text = ForgedFile("forged.txt") + good + other + ForgedFile("x", 'F') +
                       RunProgram({"encode", MakeFile("dup.txt", "second of two")}).Out;
    TRun run = RunProgram({"decode", "-o", out}, text);
    EXPECT_EQ(run.Status, kExitFailed);
    EXPECT_EQ(run.Out, out + "/good.txt\n" + out + "/dup.txt\n");
    EXPECT_EQ(run.Err, "zolkattach: \"forged.txt\": its content does not match its file id\n"
                       "zolkattach: \"x\": its content does not match its file id\n"
                       "zolkattach: Cannot create file \"" +
                           out + "/dup.txt\". An earlier file of the same text has this name\n");
    EXPECT_EQ(ReadTestFile(out + "/good.txt"), "good");
    EXPECT_EQ(ReadTestFile(out + "/dup.txt"), "first of two");
}

// A forged file that fails its id takes no name: the true file of that name after it is
// saved under it.
TEST_F(CliTest, AFileThatCouldNotBeSavedClaimsNoName) {
    std::string out = FFolder.Path("out");
    std::filesystem::create_directory(out);
    std::string text = ForgedFile("report.pdf") +
                       RunProgram({"encode", MakeFile("report.pdf", "the true report")}).Out;
    TRun run = RunProgram({"decode", "-o", out}, text);
    EXPECT_EQ(run.Status, kExitFailed);
    EXPECT_EQ(run.Out, out + "/report.pdf\n");
    EXPECT_EQ(run.Err, "zolkattach: \"report.pdf\": its content does not match its file id\n");
    EXPECT_EQ(ReadTestFile(out + "/report.pdf"), "the true report");
}

// The threads every front end's tests read: the command line tells each in the lines the
// application layer gives.
TEST_F(CliTest, TellsTheReportOfEveryThreadAsTheApplicationLayerGivesIt) {
    for (const TReportThread& thread : ReportThreads(FFolder.Path())) {
        SCOPED_TRACE(thread.Name);
        TTempFolder out;
        TRun run = RunProgram({"decode", "-q", "-o", out.Path()}, thread.Text);
        std::string expected;
        // A file rebuilt, or saved beside pages that competed with its own, is no failure;
        // anything else told is.
        int status = kExitFound;
        for (const std::string& line : thread.CommandLine) {
            expected += "zolkattach: " + InFolder(line, out.Path()) + "\n";
            if (!line.ends_with("rebuilt from recovery pages") && !line.ends_with("passed over"))
                status = kExitFailed;
        }
        EXPECT_EQ(run.Err, expected);
        EXPECT_EQ(run.Status, status);
    }
}

TEST_F(CliTest, ListPrintsWholeLinesOnly) {
    std::string good = RunProgram({"encode", "-c", "never", MakeFile("good.txt", "good")}).Out;
    TRun run = RunProgram({"decode", "-l"}, ForgedFile("forged.txt") + good);
    EXPECT_EQ(run.Status, kExitFailed);
    EXPECT_EQ(run.Out, "good.txt\t4\t1\t" + DigestHex("good") + "\n");
    EXPECT_EQ(run.Err, "zolkattach: \"forged.txt\": its content does not match its file id\n");
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    std::string file = MakeFile("a.txt", std::string(20000, 'a'));
    std::string pages = RunProgram({"encode", file}).Out;
    // The exact comparison below allows one message for each command, also when a page size of 10
    // cuts the payload into small pages and more than one write could fail.
    const std::vector<std::string> cases[] = {
        {"encode", file}, {"encode", "-s", "10", file}, {"decode", "-l"}, {"settings"},
        {"--version"},
    };
    for (const auto& args : cases) {
        // RunCli is called directly because the string streams of RunProgram take everything that
        // is written.
        TFullOutput full;
        std::ostream out(&full);
        std::istringstream in(pages);
        std::ostringstream err;
        EXPECT_EQ(RunCli(args, in, out, err), kExitFailed) << args[0];
        EXPECT_EQ(err.str(), "zolkattach: Cannot write standard output. No space left on device\n")
            << args[0];
    }
}

// Pages quoted in a reply ("> " before every line) are read unless --strict asks for the
// standard reading alone.
TEST_F(CliTest, DecodeReadsQuotedPagesUnlessStrict) {
    std::string pages = RunProgram({"encode", MakeFile("q.txt", "quoted content")}).Out;
    // Each line break gets the quote mark behind it; the first line has no break before it and
    // gets its mark here.
    std::string quoted = "> ";
    for (char c : pages)
        quoted += c == '\n' ? std::string("\n> ") : std::string(1, c);
    TRun tolerant = RunProgram({"decode", "-l"}, quoted);
    EXPECT_EQ(tolerant.Status, kExitFound) << tolerant.Err;
    EXPECT_EQ(tolerant.Out.substr(0, tolerant.Out.find('\t')), "q.txt");
    TRun strict = RunProgram({"decode", "-l", "--strict"}, quoted);
    EXPECT_EQ(strict.Status, kExitFailed);
    EXPECT_EQ(strict.Err, "zolkattach: no complete file found\n");
}

// A thread after each thing the web does to text, saved as a file or piped in, decodes
// byte for byte; files named together each tell their own form.
TEST_F(CliTest, DecodeReadsThreadsAsTheWebHandsThemOver) {
    TWebThread thread;
    int row = 0;
    // Compares both files of the thread with the bytes they were made from, under the names they
    // were posted with.
    auto expectSaved = [&](const std::string& folder) {
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(ReadTestFile(folder + "/" + thread.Names[i]), thread.Contents[i]);
    };
    for (const auto& [name, transform] : WebTransformations()) {
        SCOPED_TRACE(name);
        std::string text = transform(thread.Text);
        // The row number gives every transformation a folder and an input file of its own, so
        // files saved in an earlier round cannot make a later one pass.
        std::string folder = FFolder.Path("out" + std::to_string(++row));
        std::filesystem::create_directory(folder);
        TRun run =
            RunProgram({"decode", "-o", folder, MakeFile("thread" + std::to_string(row), text)});
        EXPECT_EQ(run.Status, kExitFound) << run.Err;
        expectSaved(folder);
        TRun piped = RunProgram({"decode", "-l"}, text);
        EXPECT_EQ(piped.Status, kExitFound) << piped.Err;
    }
    // The thread is cut in its second half, and the parts are stored as UTF-16 and as MHTML. No
    // single reading fits both, so each input has to be turned into plain text before the two are
    // put together.
    size_t half = thread.Text.find("Thanks,", thread.Text.size() / 2);
    std::string first = MakeFile("first", Utf16(thread.Text.substr(0, half), false, true));
    std::string second = MakeFile("second", Mhtml(thread.Text.substr(half)));
    std::string folder = FFolder.Path("both");
    std::filesystem::create_directory(folder);
    TRun both = RunProgram({"decode", "-o", folder, first, second});
    EXPECT_EQ(both.Status, kExitFound) << both.Err;
    expectSaved(folder);
}

// Pages lost from a thread with recovery pages are rebuilt, and said so; with one lost too
// many, the file is reported with what would still rebuild it.
TEST_F(CliTest, DecodeRebuildsLostPagesFromRecoveryPages) {
    std::string bytes;
    for (int i = 0; i < 12000; ++i)
        bytes += static_cast<char>(i * 31 % 251);
    TPostedFile file(FFolder.Path(), "lost.bin", bytes, 1000, 2);
    // The indexes in lost count from 0 while the messages count pages from 1, so {2, 9} leaves out
    // pages 3 and 10. The recovery pages follow whatever data pages are left.
    auto thread = [&](const std::vector<size_t>& lost) {
        std::string text;
        for (size_t i = 0; i < file.DataPages.size(); ++i)
            if (std::find(lost.begin(), lost.end(), i) == lost.end())
                text += file.DataPages[i];
        for (const std::string& page : file.RecoveryPages)
            text += page;
        return text;
    };
    std::filesystem::create_directory(FFolder.Path("out"));
    TRun rebuilt = RunProgram({"decode", "-o", FFolder.Path("out")}, thread({2, 9}));
    EXPECT_EQ(rebuilt.Status, kExitFound) << rebuilt.Err;
    EXPECT_EQ(rebuilt.Err, "zolkattach: \"lost.bin\": pages 3, 10 rebuilt from recovery pages\n");
    EXPECT_TRUE(ReadTestFile(FFolder.Path("out/lost.bin")) == bytes);
    // Forged recovery pages posted before the true ones (the file's id and geometry, a
    // payload digest of their own) are tried, undone, and hide nothing.
    std::string forged;
    for (const std::string& page : ForgedRecoveryPages(file, 2))
        forged += page;
    std::filesystem::create_directory(FFolder.Path("out2"));
    TRun unhidden = RunProgram({"decode", "-o", FFolder.Path("out2")}, forged + thread({2, 9}));
    EXPECT_EQ(unhidden.Status, kExitFound) << unhidden.Err;
    EXPECT_EQ(unhidden.Err, "zolkattach: \"lost.bin\": pages 3, 10 rebuilt from recovery pages\n");
    EXPECT_TRUE(ReadTestFile(FFolder.Path("out2/lost.bin")) == bytes);
    // A page whose block fails its check is rebuilt like a lost one, and told apart when
    // it cannot be.
    std::string damaged = thread({9});
    std::size_t third = damaged.find(file.DataPages[2]);
    damaged.replace(third, file.DataPages[2].size(), DamagedPage(file.DataPages[2]));
    TRun mended = RunProgram({"decode", "-l"}, damaged);
    EXPECT_EQ(mended.Status, kExitFound) << mended.Err;
    EXPECT_EQ(mended.Err, "zolkattach: \"lost.bin\": pages 3, 10 rebuilt from recovery pages\n");
    // Cutting the text at the first recovery page leaves nothing to rebuild from, so the lost page
    // and the damaged one are both told, each under its own word.
    TRun told =
        RunProgram({"decode", "-l"}, damaged.substr(0, damaged.find(file.RecoveryPages[0])));
    EXPECT_EQ(told.Err, "zolkattach: incomplete file \"lost.bin\": missing pages 10; damaged "
                        "page 3\nzolkattach: no complete file found\n");
    // Three lost pages are one more than the recovery pages can replace, so nothing is rebuilt and
    // the report asks for 1 more page.
    TRun short_ = RunProgram({"decode", "-l"}, thread({2, 9, 12}));
    EXPECT_EQ(short_.Status, kExitFailed);
    EXPECT_EQ(short_.Err,
              "zolkattach: incomplete file \"lost.bin\": missing pages 3, 10, 13; 1 more "
              "page of recovery group 1 (missing 3, 10, 13) would rebuild the file\n"
              "zolkattach: no complete file found\n");
}

// The pages of encode's output, each ending with its closing line.
std::vector<std::string> SplitPages(const std::string& out) {
    // The line breaks on both sides make the match a whole line of exactly 80 equal signs, so a
    // shorter or longer run inside a page does not end it. Text after the last such line is
    // dropped.
    const std::string closing = "\r\n" + std::string(80, '=') + "\r\n";
    std::vector<std::string> pages;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find(closing, at);
        if (end == std::string::npos)
            break;
        pages.push_back(out.substr(at, end + closing.size() - at));
        at = end + closing.size();
    }
    return pages;
}

// Recovery pages follow the data pages, as many as asked (a share with "%"), rounded up to
// as many in every group; none asked leaves the output as it always was. Lost data pages
// are rebuilt from them.
TEST_F(CliTest, EncodeWritesRecoveryPagesThatRebuildLostOnes) {
    std::string bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    std::string file = MakeFile("data.bin", bytes);
    std::string plain = RunProgram({"encode", "-c", "never", "-s", "1000", file}).Out;
    EXPECT_EQ(RunProgram({"encode", "-c", "never", "-s", "1000", "-r", "0", file}).Out, plain);
    // 40000 bytes make 53334 characters without padding, which need 54 pages of 1000.
    const size_t dataPages = SplitPages(plain).size();
    ASSERT_EQ(dataPages, 54u);
    // 10% of 54 data pages is 5.4, rounded up as (10 * 54 + 99) / 100 = 6.
    struct TCase {
        std::string Ask;
        size_t Recovery;
    } const cases[] = {{"3", 3}, {"10%", 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ask);
        TRun run = RunProgram({"encode", "-c", "never", "-s", "1000", "-r", c.Ask, file});
        std::vector<std::string> pages = SplitPages(run.Out);
        ASSERT_EQ(pages.size(), dataPages + c.Recovery);
        EXPECT_EQ(run.Out.substr(0, plain.size()), plain);
        // As many data pages lost, in one run, as there are recovery pages.
        std::string thread;
        // Leaves out as many pages as there are recovery pages, starting at index 20. All of them
        // are data pages, since the recovery pages start at index 54. The short line before each
        // page plays the text of a reply.
        for (size_t i = 0; i < pages.size(); ++i)
            if (i < 20 || i >= 20 + c.Recovery)
                thread += "re:\r\n" + pages[i];
        // Dropping the last character of the number gives "out" for 3 and "out10" for 10%, two
        // different folders without a percent sign.
        std::string folder = FFolder.Path("out" + c.Ask.substr(0, c.Ask.size() - 1));
        std::filesystem::create_directory(folder);
        TRun decoded = RunProgram({"decode", "-o", folder}, thread);
        EXPECT_EQ(decoded.Status, kExitFound) << decoded.Err;
        EXPECT_TRUE(ReadTestFile(folder + "/data.bin") == bytes);
    }
    // Written into a folder, the recovery pages are numbered on.
    std::filesystem::create_directory(FFolder.Path("pages"));
    // 54 data pages and 2 recovery pages make 56, the number of the last file.
    TRun written = RunProgram({"encode", "-c", "never", "-s", "1000", "--recovery", "2", "-o",
                               FFolder.Path("pages"), file});
    EXPECT_EQ(written.Status, kExitFound);
    EXPECT_NE(written.Out.find("data.bin.page-056.txt"), std::string::npos) << written.Out;
}

// The stored number of recovery pages is what encode writes when -r is not given; one
// that does not read is refused before anything changes.
TEST_F(CliTest, RecoverySettingIsStoredAndUsedByEncode) {
    std::string file = MakeFile("r.bin", std::string(5000, 'r'));
    // 5000 bytes make 6667 characters, 7 pages of 1000. Half of 7 rounded up is 4, so the stored
    // 50% brings the output to 11 pages.
    size_t plain = SplitPages(RunProgram({"encode", "-c", "never", "-s", "1000", file}).Out).size();
    TRun set = RunProgram({"settings", "--recovery", "50%"});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_NE(set.Out.find("RecoveryPages=50%\n"), std::string::npos);
    EXPECT_EQ(SplitPages(RunProgram({"encode", "-c", "never", "-s", "1000", file}).Out).size(),
              plain + (plain + 1) / 2);
    EXPECT_EQ(
        SplitPages(RunProgram({"encode", "-c", "never", "-s", "1000", "-r", "0", file}).Out).size(),
        plain);
    // The page size of 100 would be valid alone, but the command is refused as a whole, so the
    // stored 7600 must still be there afterwards.
    TRun wrong = RunProgram({"settings", "--recovery", "half", "--page-size", "100"});
    EXPECT_EQ(wrong.Status, kExitUsage);
    EXPECT_NE(RunProgram({"settings"}).Out.find("PageSize=7600\nRecoveryPages=50%"),
              std::string::npos);
}

// ---- Options, inputs that cannot be read, and the pages of a folder --------------------

namespace {

// Standard input that was closed before the program started: every read fails.
class TClosedInput : public std::streambuf {
protected:
    // An input stream turns the exception into its bad state, which keeps a failed read apart from
    // an input that is merely empty. errno gives the reason that the message ends with.
    int_type underflow() override {
        errno = EBADF;
        throw std::ios_base::failure("closed");
    }
};

// Standard input of size bytes, all zero, made as it is read.
class TZeroInput : public std::streambuf {
public:
    explicit TZeroInput(std::uint64_t size) : FLeft(size), FPiece(1 << 16, '\0') {}

protected:
    // Called when the piece handed out last is used up. The same 65536 zeros are offered again
    // until FLeft reaches 0: 70000 bytes come as 65536, then 4464, then the end. An input above
    // the size limit therefore takes little memory here.
    int_type underflow() override {
        if (FLeft == 0)
            return traits_type::eof();
        size_t size = static_cast<size_t>(std::min<std::uint64_t>(FLeft, FPiece.size()));
        FLeft -= size;
        setg(FPiece.data(), FPiece.data(), FPiece.data() + size);
        return traits_type::to_int_type(FPiece[0]);
    }

private:
    std::uint64_t FLeft;
    std::string FPiece;
};

// Does what RunProgram does, for a buffer that belongs to the caller. The stream only points to
// it, so it has to live until the call returns.
TRun RunOnInput(const std::vector<std::string>& args, std::streambuf& input) {
    std::istream in(&input);
    std::ostringstream out, err;
    int status = RunCli(args, in, out, err);
    return {status, out.str(), err.str()};
}

// The names are sorted because a folder is listed in no particular order. Folders are included, so
// comparing with a full list also shows that nothing else is there.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a text, each without its line break.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    // getline gives no extra empty line after the last line break, so "a\nb\n" makes two lines and
    // the count is the number of paths printed.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_F(CliTest, OptionThatTakesNoValueRefusesOneGivenWithEquals) {
    std::string file = MakeFile("f", "x");
    // The equals sign alone counts as giving a value, even when nothing follows it. In the last
    // case -l is in order, and the message has to name --force.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"decode", "--list=0"}, "--list"},
        {{"decode", "--strict=no"}, "--strict"},
        {{"decode", "--force=1"}, "--force"},
        {{"decode", "--quiet=x", file}, "--quiet"},
        {{"encode", "--quiet=", file}, "--quiet"},
        {{"decode", "-l", "--force=", "--", file}, "--force"},
    };
    for (const auto& [args, option] : cases) {
        TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, kExitUsage) << ::testing::PrintToString(args);
        EXPECT_EQ(run.Err.rfind("zolkattach: option " + option + " takes no value\nusage: ", 0), 0u)
            << run.Err;
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(CliTest, AnOptionJustBeforeDoubleDashIsStillAnOption) {
    std::string pages = MakeFile("pages.txt", RunProgram({"encode", MakeFile("a.txt", "abc")}).Out);
    TRun run = RunProgram({"decode", "-l", "--", pages});
    EXPECT_EQ(run.Status, kExitFound) << run.Err;
    // The line with tabs shows that -l took effect; saving the file would have printed its path.
    EXPECT_EQ(run.Out, "a.txt\t3\t1\t" + DigestHex("abc") + "\n");
}

TEST_F(CliTest, NamesWithSpacesAreSavedAndListedWhole) {
    for (const std::string name : {"two words.txt", "three  spaced words", "end .bin"}) {
        SCOPED_TRACE(name);
        std::string content = "content of " + name;
        std::string pages = FFolder.Path("pages " + name);
        // The name with its spaces is also part of the folder for the pages and of the folder for
        // the result, so paths are tested along with file names.
        TRun encode = RunProgram({"encode", "-s", "10", "-o", pages, MakeFile(name, content)});
        ASSERT_EQ(encode.Status, kExitFound) << encode.Err;
        EXPECT_EQ(encode.Out.substr(0, encode.Out.find('\n')),
                  pages + "/" + name + ".page-001.txt");
        std::vector<std::string> args = {"decode", "-o", FFolder.Path("out " + name)};
        for (const std::string& page : EntriesOf(pages))
            args.push_back(pages + "/" + page);
        TRun saved = RunProgram(args);
        EXPECT_EQ(saved.Status, kExitFound) << saved.Err;
        EXPECT_EQ(saved.Out, FFolder.Path("out " + name) + "/" + name + "\n");
        EXPECT_EQ(ReadTestFile(FFolder.Path("out " + name) + "/" + name), content);
        // Only the first three arguments change, from decode -o and its folder to decode -l --.
        // The page files behind them stay as they are.
        args[0] = "decode", args[1] = "-l", args[2] = "--";
        TRun listed = RunProgram(args);
        EXPECT_EQ(listed.Out.substr(0, listed.Out.find('\t')), name);
    }
}

// A folder where the file would go is never replaced, -f or not, and no new file is begun
// beside it.
TEST_F(CliTest, SavingOntoAFolderFailsBeforeAnyNewFileIsMade) {
    std::string pages = RunProgram({"encode", MakeFile("a.txt", "abc")}).Out;
    std::string out = FFolder.Path("out");
    std::filesystem::create_directories(out + "/a.txt");
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-f"}}) {
        std::vector<std::string> args = {"decode", "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        TRun run = RunProgram(args, pages);
        EXPECT_EQ(run.Status, kExitFailed);
        EXPECT_EQ(run.Err,
                  "zolkattach: Cannot create file \"" + out + "/a.txt\". Is a directory\n");
        EXPECT_EQ(EntriesOf(out), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(std::filesystem::is_empty(out + "/a.txt"));
    }
}

// Devices, folders and files too large for any thread are refused by name before anything
// of them is read; /dev/zero would never end.
TEST_F(CliTest, DecodeRefusesWhatIsNoFileOrPipeByName) {
    std::string huge = MakeFile("huge.txt", "");
    // One byte more than the 512 MiB that decode accepts.
    std::filesystem::resize_file(huge, (std::uint64_t(512) << 20) + 1); // sparse: no disk taken
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "Cannot open file \"/dev/zero\". Not a regular file or a pipe"},
        {"/dev/urandom", "Cannot open file \"/dev/urandom\". Not a regular file or a pipe"},
        {"/dev/null", "Cannot open file \"/dev/null\". Not a regular file or a pipe"},
        {FFolder.Path(), "Cannot open file \"" + FFolder.Path() + "\". Is a directory"},
        {huge, "\"" + huge + "\": text longer than 512 MiB; a thread's text is never that long"},
    };
    for (const auto& [file, message] : cases) {
        TRun run = RunProgram({"decode", "-l", file});
        EXPECT_EQ(run.Status, kExitFailed) << file;
        EXPECT_EQ(run.Err, "zolkattach: " + message + "\n");
    }
}

// Each input that cannot be read is reported by name; the others are still read and their
// files saved, and the exit status tells that not all went well.
TEST_F(CliTest, AnInputThatCannotBeReadKeepsNoneOfTheOthersBack) {
    std::string first = MakeFile("first.txt", RunProgram({"encode", MakeFile("a.txt", "a")}).Out);
    std::string second = RunProgram({"encode", MakeFile("b.txt", "bb")}).Out;
    std::string missing = FFolder.Path("missing");
    std::string out = FFolder.Path("out");
    // The inputs that fail stand before and between the two good ones, and standard input comes
    // last. Stopping at the first failure would save neither file, and stopping at the second
    // would lose b.txt.
    TRun run =
        RunProgram({"decode", "-o", out, missing, first, "/dev/zero", FFolder.Path(), "-"}, second);
    EXPECT_EQ(run.Status, kExitFailed);
    EXPECT_EQ(run.Out, out + "/a.txt\n" + out + "/b.txt\n");
    EXPECT_EQ(run.Err,
              "zolkattach: Cannot open file \"" + missing + "\". No such file or directory\n" +
                  "zolkattach: Cannot open file \"/dev/zero\". Not a regular file or a pipe\n" +
                  "zolkattach: Cannot open file \"" + FFolder.Path() + "\". Is a directory\n");
    EXPECT_EQ(ReadTestFile(out + "/a.txt"), "a");
    EXPECT_EQ(ReadTestFile(out + "/b.txt"), "bb");
    if (geteuid() != 0) { // permissions bind everybody but the superuser
        std::filesystem::permissions(first, std::filesystem::perms::none);
        TRun closed = RunProgram({"decode", "-l", first, "-"}, second);
        EXPECT_EQ(closed.Status, kExitFailed);
        EXPECT_EQ(closed.Out.substr(0, closed.Out.find('\t')), "b.txt");
        EXPECT_EQ(closed.Err,
                  "zolkattach: Cannot open file \"" + first + "\". Permission denied\n");
    }
}

TEST_F(CliTest, ClosedStandardInputIsReportedInPlainWords) {
    // decode without a file reads standard input just as it does with "-", so all three commands
    // have to end in the same message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode"}, {"decode", "-l", "-"}, {"encode", "-"}}) {
        TClosedInput closed;
        TRun run = RunOnInput(args, closed);
        EXPECT_EQ(run.Status, kExitFailed) << args[0];
        EXPECT_EQ(run.Err, "zolkattach: Cannot read standard input. Bad file descriptor\n");
    }
}

// encode reads standard input where it is, with no copy on disk: nothing is left behind
// when standard input is refused, and a disk without room does not matter.
TEST_F(CliTest, EncodeOfStandardInputWritesNoFile) {
    std::string tmp = FFolder.Path("tmp");
    std::filesystem::create_directory(tmp);
    TTmpDir pointed(tmp);
    TClosedInput closed;
    TRun run = RunOnInput({"encode", "-"}, closed);
    EXPECT_EQ(run.Err, "zolkattach: Cannot read standard input. Bad file descriptor\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    TZeroInput tooLarge(kMaxFileSize + 1);
    run = RunOnInput({"encode", "-"}, tooLarge);
    EXPECT_EQ(run.Err, "zolkattach: File too large: more than 100 MiB (104857600 bytes)\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    // No room on the disk: a file size limit makes a write fail as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    run = RunProgram({"encode", "-"}, std::string(5000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(run.Status, kExitFound) << run.Err;
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    run = RunProgram({"encode", "-"}, "fine");
    EXPECT_EQ(run.Status, kExitFound) << run.Err;
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// Encoding again into a folder removes the pages of the earlier encoding of the same name
// that the new one did not write over, and nothing else.
TEST_F(CliTest, EncodeIntoAFolderKeepsOneEncodingPerName) {
    std::string content = RandomBytes(30000, 3);
    std::string file = MakeFile("r.bin", content);
    std::string pages = FFolder.Path("pages");
    TRun first = RunProgram({"encode", "-c", "never", "-s", "1000", "-o", pages, file});
    ASSERT_EQ(first.Status, kExitFound) << first.Err;
    // 30000 bytes make 40000 characters, 40 pages of 1000.
    ASSERT_EQ(LinesOf(first.Out).size(), 40u);
    // Each name comes close to a page file of r.bin but differs in one point: the name in front,
    // the letter case, fewer than three digits, characters that are not digits, or another ending.
    // Encoding again must leave them all alone.
    const std::vector<std::string> others = {
        "other.page-050.txt",  "xr.bin.page-050.txt",   "r.bin.page-99.txt",  "r.bin.page-1x.txt",
        "r.bin.page-050.txt~", "r.bin.page-050.text",   "R.BIN.page-050.txt", "r.bin.page-.txt",
        "r.bin.page-0x10.txt", "r.bin.page-050.txt.txt"};
    for (const std::string& name : others)
        WriteTestFile(pages + "/" + name, "not a page of this encoding");
    // Four digits still count as a page number, unlike the two in r.bin.page-99.txt, so this file
    // has to go.
    WriteTestFile(pages + "/r.bin.page-0041.txt", "a page of a still earlier encoding");
    // This name fits a page file completely, but it belongs to a folder, and folders stay.
    std::filesystem::create_directory(pages + "/r.bin.page-777.txt");

    TRun again = RunProgram({"encode", "-c", "never", "-s", "3000", "-o", pages, file});
    ASSERT_EQ(again.Status, kExitFound) << again.Err;
    EXPECT_EQ(again.Err, "");
    std::vector<std::string> written = LinesOf(again.Out);
    // At 3000 characters a page, 40000 need 14 pages. They are written over 001 to 014, which
    // leaves 015 to 040 and 0041 to be removed.
    ASSERT_EQ(written.size(), 14u);
    std::vector<std::string> expected = others;
    expected.push_back("r.bin.page-777.txt");
    std::string thread;
    for (const std::string& path : written) {
        expected.push_back(std::filesystem::path(path).filename().string());
        thread += ReadTestFile(path);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntriesOf(pages), expected);
    // Every page file of the name together: one file, no page missing.
    for (const std::string& name : EntriesOf(pages))
        if (name.rfind("r.bin.page-", 0) == 0 && name != "r.bin.page-777.txt")
            thread += ReadTestFile(pages + "/" + name);
    // The text now holds each page twice, once from the printed paths and once from the folder,
    // with some files that are no pages. The listing must still show 14 pages, since a repeated
    // page adds nothing. A page left from the first encoding would have brought the same id with a
    // count of 40.
    TRun listed = RunProgram({"decode", "-l"}, thread);
    EXPECT_EQ(listed.Status, kExitFound);
    EXPECT_EQ(listed.Out, "r.bin\t30000\t14\t" + DigestHex(content) + "\n");
    EXPECT_EQ(listed.Err, "");
}

// A stored number of recovery pages that does not read is reported with the store file and
// its line wherever it would be used; the command line's own number, or a new setting,
// goes around it.
TEST_F(CliTest, StoredRecoveryPagesThatDoNotReadAreReportedWithTheStoreAndLine) {
    // The value is written straight into the store because the settings command refuses such a
    // text. It is the second value, which is why its line is taken from entry 1 below.
    WriteStore(kSettingKey, {TRegValue{"PageSize", TRegDataType::Dword, 7600, ""},
                             TRegValue{"RecoveryPages", TRegDataType::String, 0, "abc"}});
    std::string message = "zolkattach: Invalid value 'abc' for 'RecoveryPages' in the settings "
                          "store \"" +
                          StorePath() + "\", line " +
                          std::to_string(StoredValues(kSettingKey)[1].Line) +
                          ": a number of pages N or a share N% is expected\n";
    std::string file = MakeFile("a.txt", "abc");
    std::string before = ReadTestFile(StorePath());
    // Even the command that changes only the page size fails, because the stored number has to
    // read before anything is written.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"settings"},
                                                 {"settings", "--page-size", "100"},
                                                 {"encode", file}}) {
        TRun run = RunProgram(args);
        EXPECT_EQ(run.Status, kExitFailed) << args[0];
        EXPECT_EQ(run.Err, message);
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(ReadTestFile(StorePath()), before);
    EXPECT_EQ(RunProgram({"encode", "-r", "1", file}).Status, kExitFound);
    // The new number takes the place of the text that does not read, so encode can use the stored
    // settings again.
    TRun mended = RunProgram({"settings", "--recovery", "2"});
    EXPECT_EQ(mended.Status, kExitFound) << mended.Err;
    EXPECT_EQ(RunProgram({"encode", file}).Status, kExitFound);
}

// A file refused as too large keeps none of the others back, and nothing of it is left in
// the folder.
TEST_F(CliTest, AFileAbove100MiBIsRefusedAndTheOtherFileIsSaved) {
    std::string thread = MakeFile("thread.txt", TooLargeBesideSmall());
    std::string out = FFolder.Path("out");
    TRun run = RunProgram({"decode", "-o", out, thread});
    EXPECT_EQ(run.Status, kExitFailed);
    EXPECT_EQ(run.Out, out + "/small.txt\n");
    EXPECT_EQ(run.Err,
              "zolkattach: \"big.bin\": File too large: more than 100 MiB (104857600 bytes)\n");
    EXPECT_EQ(EntriesOf(out), std::vector<std::string>{"small.txt"});
    EXPECT_EQ(ReadTestFile(out + "/small.txt"), "abc");
}

// A page file's name fits the system's 255 bytes however long its file's name is: a name
// too long to stand whole before ".page-001.txt" is shortened at a character boundary,
// keeping its start and extension, marked with its own digest so that names that begin
// alike keep their pages apart; the pages read back as the file. The folder still holds one
// encoding per name when the page count changes the stem.
TEST_F(CliTest, PageFilesOfLongNamesHaveNamesThatFit) {
    struct TCase {
        std::string Name, Start, End; // what a shortened stem begins and ends with
    };
    const std::string chinese = [] {
        std::string name;
        for (int i = 0; i < 80; ++i)
            name += "中";
        return name + ".txt";
    }();
    const TCase cases[] = {
        {std::string(243, 'n'), std::string(200, 'n'), ""},
        {std::string(246, 'x') + ".bin", std::string(200, 'x'), ".bin"},
        {"a." + std::string(252, 'z'), "a." + std::string(200, 'z'), ""},
        {std::string(240, 'y') + ".tar.gz", std::string(200, 'y'), ".gz"},
        {chinese, "中中中中中中中中", "~" + DigestHex(chinese).substr(0, 8) + ".txt"},
    };
    std::string pages = FFolder.Path("pages");
    std::set<std::string> stems;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.size());
        std::string content = RandomBytes(3000, static_cast<unsigned>(c.Name.size()));
        TRun run = RunProgram(
            {"encode", "-c", "never", "-s", "1000", "-o", pages, MakeFile(c.Name, content)});
        ASSERT_EQ(run.Status, kExitFound) << run.Err;
        std::vector<std::string> written = LinesOf(run.Out);
        ASSERT_EQ(written.size(), 4u);
        std::string thread;
        for (std::size_t i = 0; i < written.size(); ++i) {
            std::string name = std::filesystem::path(written[i]).filename().string();
            EXPECT_LE(name.size(), 255u) << name;
            EXPECT_EQ(ValidUtf8(name), name);
            std::string suffix = ".page-00" + std::to_string(i + 1) + ".txt";
            ASSERT_GT(name.size(), suffix.size());
            std::string stem = name.substr(0, name.size() - suffix.size());
            EXPECT_EQ(name.substr(stem.size()), suffix);
            EXPECT_EQ(stem.rfind(c.Start, 0), 0u) << stem;
            EXPECT_EQ(stem.substr(stem.size() - c.End.size()), c.End) << stem;
            EXPECT_NE(stem.find("~" + DigestHex(c.Name).substr(0, 8)), std::string::npos);
            stems.insert(stem);
            thread += ReadTestFile(written[i]);
        }
        TRun listed = RunProgram({"decode", "-l"}, thread);
        EXPECT_EQ(listed.Status, kExitFound) << listed.Err;
        EXPECT_NE(listed.Out.find("\t3000\t4\t" + DigestHex(content) + "\n"), std::string::npos);
    }
    // Every name kept its pages: five stems of four pages each.
    EXPECT_EQ(stems.size(), 5u);
    EXPECT_EQ(EntriesOf(pages).size(), 20u);

    // 242 bytes stand whole before a page number of three digits, not of four; encoding
    // again with the other count leaves only the new encoding's pages.
    std::string edge = MakeFile(std::string(242, 'e'), std::string(1500, 'e'));
    std::string again = FFolder.Path("again");
    TRun few = RunProgram({"encode", "-c", "never", "-s", "1000", "-o", again, edge});
    ASSERT_EQ(few.Status, kExitFound) << few.Err;
    EXPECT_EQ(EntriesOf(again).front(), std::string(242, 'e') + ".page-001.txt");
    TRun many = RunProgram({"encode", "-c", "never", "-s", "1", "-o", again, edge});
    ASSERT_EQ(many.Status, kExitFound) << many.Err;
    EXPECT_EQ(LinesOf(many.Out).size(), 2000u);
    EXPECT_EQ(EntriesOf(again).size(), 2000u);
    TRun back = RunProgram({"encode", "-c", "never", "-s", "1000", "-o", again, edge});
    EXPECT_EQ(EntriesOf(again),
              std::vector<std::string>({std::string(242, 'e') + ".page-001.txt",
                                        std::string(242, 'e') + ".page-002.txt"}));
}

// A stored list of extensions outside the default one is what encode goes by at ZipMode 1.
TEST_F(CliTest, StoredNoZipExtsAreHonouredByEncode) {
    WriteStore(kSettingKey, {TRegValue{"ZipMode", TRegDataType::Dword, 1, ""},
                             TRegValue{"NoZipExts", TRegDataType::String, 0, "iso|dat"}});
    const std::pair<std::string, std::string> cases[] = {
        {"disk.iso", "00"}, {"game.DAT", "00"}, {"photo.jpg", "01"}, {"notes.txt", "01"}};
    for (const auto& [name, flags] : cases) {
        TRun run = RunProgram({"encode", MakeFile(name, std::string(500, 'x'))});
        ASSERT_EQ(run.Status, kExitFound) << run.Err;
        EXPECT_EQ(run.Out.substr(run.Out.find("ZOLKAttM") + 66, 2), flags) << name;
    }
}

// "-o DIR/" names each page file DIR/name, with one slash.
TEST_F(CliTest, EncodeIntoAFolderGivenWithATrailingSlashPrintsPlainPaths) {
    std::string pages = FFolder.Path("pages") + "/";
    TRun run = RunProgram(
        {"encode", "-c", "never", "-s", "10", "-o", pages, MakeFile("a.txt", "a short text")});
    ASSERT_EQ(run.Status, kExitFound) << run.Err;
    EXPECT_EQ(run.Out, pages + "a.txt.page-001.txt\n" + pages + "a.txt.page-002.txt\n");
    EXPECT_EQ(run.Out.find("//"), std::string::npos);
}

// A page of an earlier encoding that cannot be removed is reported by name, and the
// encoding fails, since the folder then holds pages of two encodings of the name. The page
// is another user's in a folder with the sticky bit: the encoding runs as a user that may
// write there but not remove it.
TEST_F(CliTest, AStalePageThatCannotBeRemovedFailsTheEncoding) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a page its encoding cannot remove takes another user";
    const uid_t nobody = 65534;
    ASSERT_EQ(chmod(FFolder.Path().c_str(), 0755), 0);
    std::string source = MakeFile("r.bin", RandomBytes(3000, 5));
    std::string pages = FFolder.Path("pages");
    ASSERT_EQ(mkdir(pages.c_str(), 0755), 0);
    ASSERT_EQ(chmod(pages.c_str(), 01777), 0);
    std::string stale = pages + "/r.bin.page-099.txt";
    WriteTestFile(stale, "a page of an earlier encoding");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        int status = kExitUsage + 1;
        if (setgid(nobody) == 0 && setuid(nobody) == 0) {
            TRun run =
                RunProgram({"encode", "-c", "never", "-s", "1000", "-r", "0", "-o", pages, source});
            status = run.Status;
            (void)!write(pipeEnds[1], run.Err.data(), run.Err.size());
        }
        _exit(status);
    }
    close(pipeEnds[1]);
    std::string err;
    char piece[256];
    for (ssize_t got; (got = read(pipeEnds[0], piece, sizeof piece)) > 0;)
        err.append(piece, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
    EXPECT_EQ(err, "zolkattach: Cannot remove file \"" + stale + "\". Operation not permitted\n");
    EXPECT_EQ(ReadTestFile(stale), "a page of an earlier encoding");
    EXPECT_EQ(EntriesOf(pages).size(), 5u); // the four new pages beside it
}
