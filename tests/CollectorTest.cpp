#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "BlockBuilder.h"
#include "format/MagicSearch.h"
#include "kernels/LineBreakSimd.h"
#include "kernels/MagicSimd.h"
#include "platform/CodePage.h"
#include "platform/TError.h"
#include "reading/LineBreaks.h"
#include "TestFiles.h"

namespace {

class CollectorTest : public ::testing::Test {
protected:
    TTempFolder FFolder;
    TFoundFiles FFound;

    // The pages of a file as the encode tab shows them: banner, 80-character lines,
    // closing line, CR LF line breaks.
    std::vector<std::string> Pages(const std::string& name, const std::string& content,
                                   std::int32_t pageSize, bool compress = false) {
        std::string path = FFolder.Path(name);
        WriteTestFile(path, content);
        TFileFormat record;
        record.FFileName = path;
        record.SetCompressed(compress);
        record.EncodeFile(pageSize);
        std::vector<std::string> pages;
        for (const TChunk& block : record.FBlocks)
            pages.push_back(PageText(block));
        return pages;
    }

    static std::string Join(const std::vector<std::string>& pages, const std::string& between) {
        std::string text;
        for (const std::string& page : pages)
            text += page + between;
        return text;
    }

    // What saving the first found file gives: its bytes, or the error's text.
    std::string SaveOutcome(TContentDigest* digest) {
        std::string path = FFolder.Path("outcome");
        unlink(path.c_str());
        try {
            SaveRecord(*FFound.at(0), path, digest, TSaveMode::Replace);
            return ReadTestFile(path);
        } catch (const TError& error) {
            return std::string("error: ") + error.what();
        }
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& record : FFound)
            names.push_back(DisplayName(*record));
        return names;
    }
};

const char kForumPost[] =
    "\r\n回复 #3 楼主：谢谢分享！ZOLKAtt ZOLKAttM broken\r\nposted 2026-12-01\r\n";

TEST_F(CollectorTest, TextWithoutBlocksFindsNothing) {
    for (const std::string text : {"", "just a forum post", "ZOLKAttM", "ZOLKAttMZOLKAttM0000"}) {
        EXPECT_TRUE(DecodeText(text, FFound).empty());
        EXPECT_TRUE(FFound.empty());
    }
}

TEST_F(CollectorTest, PagesInReverseOrderWithForumTextBetween) {
    std::string content = RandomBytes(30000);
    for (bool compress : {false, true}) {
        std::vector<std::string> pages = Pages("photo.raw", content, 4000, compress);
        ASSERT_GT(pages.size(), 3u);
        std::reverse(pages.begin(), pages.end());
        std::string text = kForumPost + Join(pages, kForumPost);
        EXPECT_TRUE(DecodeText(text, FFound).empty());
        ASSERT_EQ(Names(), std::vector<std::string>{"photo.raw"});
        EXPECT_EQ(RecordContent(*FFound[0]), content);
        ASSERT_TRUE(FFound[0]->SaveToFile(FFolder.Path("saved")));
        EXPECT_EQ(ReadTestFile(FFolder.Path("saved")), content);
    }
}

TEST_F(CollectorTest, PageWithBareLineFeedsIsNotFound) {
    std::string page = Pages("a.txt", std::string(200, 'a'), 7600)[0];
    std::string lf;
    std::remove_copy(page.begin(), page.end(), std::back_inserter(lf), '\r');
    DecodeText(lf, FFound);
    EXPECT_TRUE(FFound.empty());
}

TEST_F(CollectorTest, RepeatedPagesDoNoHarm) {
    std::vector<std::string> pages = Pages("a.txt", "quoted twice", 6);
    std::string text = Join(pages, "") + pages[1] + "> quote: " + pages[0];
    DecodeText(text, FFound);
    ASSERT_EQ(FFound.size(), 1u);
    EXPECT_EQ(RecordContent(*FFound[0]), "quoted twice");
}

TEST_F(CollectorTest, ChangedBlockIsPassedOver) {
    std::vector<std::string> pages = Pages("a.txt", "some content here", 8);
    std::string damaged = pages[1];
    size_t chunkCharacter = damaged.find("\r\n") + 2 + 80 + 2 + 10;
    damaged[chunkCharacter] = damaged[chunkCharacter] == 'A' ? 'B' : 'A';

    DecodeText(pages[0] + damaged + pages[2], FFound);
    EXPECT_TRUE(FFound.empty());
    DecodeText(pages[0] + damaged + pages[2] + pages[1], FFound);
    EXPECT_EQ(FFound.size(), 1u);
}

TEST_F(CollectorTest, MissingPageLeavesTheFileOutAndIsReported) {
    std::vector<std::string> partial = Pages("partial.bin", RandomBytes(3000), 400);
    std::vector<std::string> whole = Pages("whole.txt", "complete", 7600);
    partial.erase(partial.begin() + 1);
    partial.erase(partial.begin() + 3);
    TFoundFiles incomplete = DecodeText(Join(partial, "") + whole[0], FFound);
    EXPECT_EQ(Names(), std::vector<std::string>{"whole.txt"});
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_EQ(DisplayName(*incomplete[0]), "partial.bin");
    EXPECT_EQ(MissingPages(*incomplete[0]), (std::vector<std::int32_t>{2, 5}));
}

// However a file's pages arrive, saving it with the digest the collector made on the way
// gives what saving it alone gives; the collector hands a digest over only when every chunk
// it digested is still the file's.
TEST_F(CollectorTest, DigestMadeWhileCollectingSavesTheSame) {
    std::string content = std::string(3000, 'm') + RandomBytes(200);
    std::vector<std::string> plain = Pages("m.bin", content, 2400);
    std::vector<std::string> packed = Pages("m.bin", content, 200, true);
    std::vector<std::string> many = Pages("m.bin", content, 500);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(packed.size(), 2u);
    ASSERT_GT(many.size(), 5u);
    std::vector<std::string> swapped = many;
    std::swap(swapped[2], swapped[3]);
    struct TCase {
        const char* Name;
        std::string Text;
        bool Digested;
    };
    const TCase cases[] = {
        {"in order", Join(many, kForumPost), true},
        {"in reverse", Join({many.rbegin(), many.rend()}, kForumPost), true},
        {"two pages swapped", Join(swapped, ""), true},
        {"all repeated", Join(many, "") + Join(many, ""), true},
        {"compressed", Join(packed, ""), false},
        {"another block count first", many[0] + many[1] + Join(plain, ""), false},
        {"digested chunk replaced, whole again", plain[0] + packed[1] + plain[1], false},
        {"digested chunk replaced, mixed", plain[0] + plain[1] + packed[1], false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::unique_ptr<TContentDigest> digest;
        CollectWorkingText(RemoveCrLf(test.Text), FFound, digest);
        ASSERT_EQ(FFound.size(), 1u);
        ASSERT_EQ(digest != nullptr, test.Digested);
        if (digest) {
            EXPECT_EQ(&digest->Record(), FFound[0].get());
            EXPECT_EQ(digest->Hex(), DigestHex(DecodeContent(*FFound[0])));
        }
        std::string outcome = SaveOutcome(digest.get());
        DecodeText(test.Text, FFound);
        EXPECT_EQ(outcome, SaveOutcome(nullptr));
    }
}

// Only the first file is digested on the way; handing its digest to the saving of another
// file changes nothing.
TEST_F(CollectorTest, DigestOfOneFileLeavesTheOthersAlone) {
    std::string first = RandomBytes(5000), second = RandomBytes(6000);
    std::string text =
        Join(Pages("1.bin", first, 1000), "") + Join(Pages("2.bin", second, 1000), "");
    std::unique_ptr<TContentDigest> digest;
    CollectWorkingText(RemoveCrLf(text), FFound, digest);
    ASSERT_EQ(Names(), (std::vector<std::string>{"1.bin", "2.bin"}));
    ASSERT_TRUE(digest);
    EXPECT_EQ(&digest->Record(), FFound[0].get());
    std::swap(FFound[0], FFound[1]);
    EXPECT_EQ(SaveOutcome(digest.get()), second);
    std::swap(FFound[0], FFound[1]);
    EXPECT_EQ(SaveOutcome(digest.get()), first);
    EXPECT_EQ(SaveOutcome(digest.get()), first); // the digest serves more than once
}

// Every name this system allows comes back from its pages as it went.
TEST_F(CollectorTest, NamesComeBackAsTheyWent) {
    std::vector<std::string> names = {"价格 €5.txt", "中文 name (2).tar.gz", "€"};
#ifndef _WIN32 // ":" and "\" stand between folders on Windows: no file name there has them
    names.insert(names.end(), {"会议 10:30.txt", "Re: report.pdf", "a\\b.txt"});
#endif
    for (const std::string& name : names) {
        DecodeText(Join(Pages(name, "content of " + name, 40), ""), FFound);
        ASSERT_EQ(FFound.size(), 1u) << name;
        EXPECT_EQ(DisplayName(*FFound[0]), name);
    }
}

TEST_F(CollectorTest, InterleavedFilesKeepTheOrderOfTheirFirstBlock) {
    std::vector<std::string> first = Pages("first.txt", std::string(90, '1'), 40);
    std::vector<std::string> second = Pages("second.txt", std::string(90, '2'), 40);
    // second's page 2 comes first, then the two files alternate.
    std::string text = second[1] + first[2] + second[0] + first[0] + second[2] + first[1];
    DecodeText(text, FFound);
    EXPECT_EQ(Names(), (std::vector<std::string>{"second.txt", "first.txt"}));
}

// The same content posted twice at other page sizes: each encoding is kept apart by its
// block count, so that either one whole gives the file, however they are mixed.
TEST_F(CollectorTest, EncodingsOfOtherBlockCountsAreKeptApart) {
    std::string content = RandomBytes(1000);
    std::vector<std::string> three = Pages("f.bin", content, 450);
    std::vector<std::string> five = Pages("f.bin", content, 300);
    ASSERT_EQ(three.size(), 3u);
    ASSERT_EQ(five.size(), 5u);
    std::string alternating;
    for (size_t i = 0; i < 5; ++i)
        alternating += (i < 3 ? three[i] : "") + five[i];
    const std::pair<const char*, std::string> cases[] = {
        {"three, then five", Join(three, "") + Join(five, "")},
        {"five, then three", Join(five, "") + Join(three, "")},
        {"alternating", alternating},
        {"whole three, two of five", Join(three, "") + five[0] + five[1]},
        {"two of five, whole three", five[3] + five[4] + Join(three, "")},
    };
    for (const auto& [what, text] : cases) {
        std::vector<std::string> competing;
        TFoundFiles incomplete = CollectWorkingText(RemoveCrLf(text), FFound, nullptr, &competing);
        ASSERT_EQ(FFound.size(), 1u) << what;
        EXPECT_EQ(RecordContent(*FFound[0]), content) << what;
        EXPECT_TRUE(incomplete.empty()) << what;
        EXPECT_EQ(competing, std::vector<std::string>{FFound[0]->FFileId}) << what;
    }
}

TEST_F(CollectorTest, MixedEncodingsAreRefusedWhenSaved) {
    // Same content, same block count, but one encoding compressed: the chunks fit
    // together into a complete record whose content is not the file.
    std::string content = std::string(3000, 'm') + RandomBytes(200);
    std::vector<std::string> plain = Pages("m.bin", content, 2400);
    std::vector<std::string> packed = Pages("m.bin", content, 200, true);
    ASSERT_EQ(plain.size(), packed.size());
    DecodeText(plain[0] + packed[1], FFound);
    ASSERT_EQ(FFound.size(), 1u);

    std::string target = FFolder.Path("target");
    WriteTestFile(target, "old content");
    try {
        FFound[0]->SaveToFile(target);
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(error.Chinese(), "文件校验失败，内容与文件标识不符：m.bin");
        EXPECT_STREQ(error.what(), "\"m.bin\": its content does not match its file id");
    }
    EXPECT_EQ(ReadTestFile(target), "old content");
}

TEST_F(CollectorTest, IndexOutsideTheCountIsPassedOver) {
    std::vector<std::string> good = Pages("good.txt", "good", 7600);
    std::vector<std::string> partial = Pages("partial.txt", "partial content", 4);
    TBlockSpec bad;
    bad.Count = 2;
    bad.Index = 7;
    TFoundFiles incomplete = DecodeText(
        good[0] + partial[0] + bad.Build() + kForumPost + std::string(2000, '.'), FFound);
    EXPECT_EQ(Names(), std::vector<std::string>{"good.txt"});
    EXPECT_EQ(incomplete.size(), 1u);
}

TEST_F(CollectorTest, ImpossibleClaimsArePassedOver) {
    TBlockSpec huge;
    huge.Count = 0x7FFFFFFF;
    huge.FileId = std::string(32, 'E');
    // A negative length whose digest field falls before the text would send a naive scan
    // backwards.
    std::string backwards = "ZOLKAttM8000000001" + kAbcFileId;
    std::vector<std::string> real = Pages("real.txt", "the real file", 7600);
    std::string text = std::string(32, '0') + backwards + huge.Build() + real[0];
    TFoundFiles incomplete = DecodeText(text, FFound);
    EXPECT_EQ(Names(), std::vector<std::string>{"real.txt"});
    EXPECT_TRUE(incomplete.empty());
}

// Candidates that each claim most of the text after them would have the collector digest
// the text once per candidate; the collector stops digesting such claims and still finds
// the real block at the end.
TEST_F(CollectorTest, OverlappingClaimsDoNotKeepTheCollectorBusy) {
    // Every candidate claims the stretch up to one shared digest field of upper-case hex.
    const size_t stride = 200, candidates = 20000;
    std::string text;
    for (size_t i = 0; i < candidates; ++i) {
        size_t length = (candidates - i) * stride + 24;
        std::string head = "ZOLKAttM" + FormatHex(static_cast<std::int32_t>(length), 8) + "01";
        text += head + std::string(stride - head.size(), '.');
    }
    text += std::string(32, 'A') + Pages("real.txt", "real", 7600)[0];
    EXPECT_TRUE(DecodeText(text, FFound).empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"real.txt"});
}

TEST_F(CollectorTest, FindFoundFileComparesIdsExactly) {
    DecodeText(Pages("a.txt", "abc", 7600)[0], FFound);
    ASSERT_EQ(FFound.size(), 1u);
    EXPECT_EQ(FindFoundFile(FFound, kAbcFileId), FFound[0].get());
    std::string lower = kAbcFileId;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(FindFoundFile(FFound, lower), nullptr);
}

TEST_F(CollectorTest, SaveReplacesAndCanRepeat) {
    DecodeText(Pages("a.txt", "abc", 7600)[0], FFound);
    std::string target = FFolder.Path("a.txt");
    WriteTestFile(target, "a longer old content");
    ASSERT_TRUE(FFound[0]->SaveToFile(target));
    ASSERT_TRUE(FFound[0]->SaveToFile(target));
    EXPECT_EQ(ReadTestFile(target), "abc");
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "no executable bit";
}

TEST_F(CollectorTest, SaveOfAnIncompleteRecordWritesNothing) {
    TFileFormat record;
    record.FBlocks = OwnChunks({"YWJj", ""});
    EXPECT_FALSE(record.SaveToFile(FFolder.Path("never")));
    EXPECT_FALSE(TFileFormat().SaveToFile(FFolder.Path("never")));
    EXPECT_FALSE(std::filesystem::exists(FFolder.Path("never")));
}

#ifdef _WIN32
const std::string kNoSuchFolder = Win32Reason(3); // ERROR_PATH_NOT_FOUND
#else
const std::string kNoSuchFolder = "No such file or directory";
#endif

TEST_F(CollectorTest, SaveErrorsNameThePath) {
    DecodeText(Pages("a.txt", "abc", 7600)[0], FFound);
    std::filesystem::create_directory(FFolder.Path("folder"));
    const std::pair<std::string, std::string> cases[] = {
        {FFolder.Path("folder"), "Is a directory"},
        {FFolder.Path("no/such/folder/a.txt"), kNoSuchFolder},
    };
    for (const auto& [path, reason] : cases) {
        try {
            FFound[0]->SaveToFile(path);
            ADD_FAILURE() << path;
        } catch (const TError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + path + "\". " + reason);
        }
    }
}

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(DisplayName, IsTheBareSafeUtf8Name) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.txt", "a.txt"},
        {"\xD6\xD0\xCE\xC4.txt", "中文.txt"},
        {"\x81\x5C.txt", "乗.txt"}, // the backslash byte belongs to the character
        // Folders end at "/" on Linux; "\\" and ":" are characters of a name there.
        {"..\\..\\evil.exe", kWindows ? "evil.exe" : "__\\..\\evil.exe"},
        {"C:\\Windows\\x.dll", kWindows ? "x.dll" : "C:\\Windows\\x.dll"},
        {"/etc/passwd", "passwd"},
        {"d:name", kWindows ? "name" : "d:name"},
        {"../../x", "x"},
        {"invoice\xA1\xAA\x81\x36\xA7\x31gpj.exe", "invoice—_gpj.exe"}, // GBK dash, then U+202E
        {"c1\x81\x30\x81\x30.txt", "c1_.txt"},                          // GB18030 of U+0080
        {"c1\x81\x30\x84\x31.txt", "c1_.txt"},                          // GB18030 of U+009F
        {"tab\there\x01.txt", "tab_here_.txt"},
        {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"}, // no valid GBK: replaced, not dropped
        {"", kAbcFileId},
        {".", kAbcFileId},
        {"..", kAbcFileId},
        {"folder/..", kAbcFileId},
        {std::string("nul\0.txt", 8), "nul_.txt"},
    };
    for (const auto& [gbk, shown] : cases) {
        TFileFormat record;
        record.FFileId = kAbcFileId;
        record.FFileName = gbk;
        EXPECT_EQ(DisplayName(record), shown) << gbk;
    }
}

// Windows takes a device's name, in any case and with any extension, for the device, and
// drops dots and blanks at a name's end: such names are made ones of files of their own
// there, and stay as they are on Linux, where they name files like any other.
TEST(SafeFileName, WindowsNamesNoDeviceAndLosesNothingAtItsEnd) {
    const std::pair<std::string, std::string> cases[] = {
        {"CON", "_CON"},
        {"con", "_con"},
        {"nul.txt", "_nul.txt"},
        {"NUL.tar.gz", "_NUL.tar.gz"},
        {"Prn.doc", "_Prn.doc"},
        {"aux", "_aux"},
        {"com1.txt", "_com1.txt"},
        {"COM9", "_COM9"},
        {"COM0", "_COM0"},
        {"lpt1", "_lpt1"},
        {"LPT9.log", "_LPT9.log"},
        {"COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"}, // COM¹
        {"lpt\xC2\xB3", "_lpt\xC2\xB3"},         // lpt³
        {"CONIN$", "_CONIN$"},
        {"conout$.txt", "_conout$.txt"},
        {"CON .txt", "_CON .txt"}, // blanks before the extension do not count
        {"CON..txt", "_CON..txt"},
        {"a.txt.", "a.txt_"},
        {"a.txt ", "a.txt_"},
        {"a. . ", "a____"},
        {"CON.", "CON_"}, // no device once its dot is kept
        {"nul.txt.", "_nul.txt_"},
        // Names that only look like one.
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"COM10", "COM10"},
        {"COM", "COM"},
        {"LPT", "LPT"},
        {"COMx.txt", "COMx.txt"},
        {"COM\xC2\xB4", "COM\xC2\xB4"}, // a superscript-looking character that is not one
        {"a.con", "a.con"},
        {" CON", " CON"},
        {"_CON", "_CON"},
        {"a.txt", "a.txt"},
        {"中文.txt", "中文.txt"},
    };
    for (const auto& [name, windows] : cases) {
        EXPECT_EQ(SafeFileName(name, TNameSystem::Windows), windows) << name;
        EXPECT_EQ(SafeFileName(name, TNameSystem::Linux), name) << name;
    }
}

// What the list shows and the file is saved under follows the rule of the system it runs on.
TEST(DisplayName, NamesAFileOfItsOwnOnThisSystem) {
    struct TCase {
        std::string Gbk, Linux, Windows;
    };
    const TCase cases[] = {
        {"CON", "CON", "_CON"},         {"nul.txt", "nul.txt", "_nul.txt"},
        {"a.txt.", "a.txt.", "a.txt_"}, {"dir/com1.txt", "com1.txt", "_com1.txt"},
        {".con", "_con", "_con"}, // a hidden file's dot made "_" first: no device then
    };
    for (const auto& [gbk, linux, windows] : cases) {
        TFileFormat record;
        record.FFileId = kAbcFileId;
        record.FFileName = gbk;
        EXPECT_EQ(DisplayName(record), kWindows ? windows : linux) << gbk;
    }
}

// A name shortened to fit is held to the rule as it ends up: on Windows the "_" a device's
// name would take in front counts towards the length, so that the stem is shortened further.
TEST(DisplayName, ShortenedNameNamesAFileOfItsOwn) {
    std::string rest;
    for (int i = 0; i < 83; ++i)
        rest += "\xFF"; // no GBK: each shown as U+FFFD, three bytes
    TFileFormat record;
    record.FFileName = "COM12." + rest + "x"; // 256 bytes shown
    const std::string shownRest = [] {
        std::string text;
        for (int i = 0; i < 83; ++i)
            text += "\xEF\xBF\xBD";
        return text;
    }();
    EXPECT_EQ(DisplayName(record), (kWindows ? "COM." : "COM1.") + shownRest + "x");
}

TEST(DisplayName, FitsALinuxFileName) {
    TFileFormat record;
    for (int i = 0; i < 95; ++i)
        record.FFileName += "\xD7\xD6"; // 字: 2 bytes in GBK, 3 in UTF-8
    record.FFileName += ".txt";
    std::string name = DisplayName(record);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 7), "字.txt");
}

} // namespace

#include "platform/TextLines.h"

namespace {

// A short text of line breaks, lone CRs and LFs among letters, shorter than below.
// A text shorter than below of CRs, LFs and letters; one character in breakEvery (on
// average) is a CR or an LF.
std::string LineBreakText(std::mt19937& random, unsigned below, unsigned breakEvery = 2) {
    const char breaks[] = {'\r', '\n'}, letters[] = {'a', 'Z'};
    std::string text(random() % below, 'a');
    for (char& c : text)
        c = random() % breakEvery == 0 ? breaks[random() % 2] : letters[random() % 2];
    return text;
}

// Linux texts go through one pass that must equal the two steps it stands for: bare line
// feeds made CR LF, then every CR LF removed: short texts dense with breaks, and long ones
// with runs of letters between them, as pages have.
TEST(WorkingText, OnePassEqualsLineFeedsToCrLfThenRemoval) {
    std::mt19937 random(5);
    struct TShape {
        unsigned Below, BreakEvery;
    };
    for (TShape shape : {TShape{12, 2}, TShape{400, 12}, TShape{400, 40}})
        for (int round = 0; round < 2000; ++round) {
            std::string text = LineBreakText(random, shape.Below, shape.BreakEvery);
            std::string working = text;
            MakeWorkingText(working);
            EXPECT_EQ(working, RemoveCrLf(ToCrLf(text))) << ::testing::PrintToString(text);
        }
}

// The rule on texts written out, applied each way: a CR LF goes, a CR alone stays.
TEST(WorkingText, CrLfGoesAndALoneCrStays) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\rb\r\nc", "a\rbc"},
        {"\r\r\n\r", "\r\r"},
    };
    for (const auto& [text, working] : cases) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::string inPlace = text;
        MakeWorkingText(inPlace);
        TWorkingTextBuilder builder;
        builder.Add(text);
        EXPECT_EQ(RemoveCrLf(text), working);
        EXPECT_EQ(inPlace, working);
        EXPECT_EQ(builder.Take(), working);
    }
}

// The text handed over in pieces, cut anywhere (between CR and LF too, into empty pieces
// too), builds the same working text as the whole: short texts in pieces of a few
// characters, and long ones in pieces that the line-break kernel takes groups of.
TEST(WorkingText, PiecesBuildWhatTheWholeGives) {
    std::mt19937 random(9);
    struct TShape {
        unsigned Below, PieceBelow;
    };
    for (TShape shape : {TShape{14, 4}, TShape{700, 300}})
        for (int round = 0; round < 2000; ++round) {
            std::string text = LineBreakText(random, shape.Below);
            std::string whole = text;
            MakeWorkingText(whole);
            TWorkingTextBuilder builder;
            for (size_t start = 0; start < text.size();) {
                size_t length = std::min<size_t>(random() % shape.PieceBelow, text.size() - start);
                builder.Add(std::string_view(text).substr(start, length));
                start += length;
            }
            EXPECT_EQ(builder.Take(), whole) << ::testing::PrintToString(text);
        }
}

// The kernel takes whole groups of 64 while the character after a group is there, and drops
// exactly the LFs and the CRs right before an LF among them, a CR at a group's end included.
TEST(WorkingText, LineBreakKernelDropsWhatTheRuleDrops) {
    if (!HaveLineBreakKernel())
        GTEST_SKIP() << "no AVX-512 VBMI2 here";
    std::mt19937 random(4);
    for (int round = 0; round < 3000; ++round) {
        std::string text = LineBreakText(random, 400);
        std::string out(text.size(), '\x55');
        size_t kept = 0;
        size_t taken = RemoveLineBreaksAvx512(text.data(), text.size(), out.data(), kept);
        std::string model;
        for (size_t i = 0; i < taken; ++i)
            if (text[i] != '\n' && !(text[i] == '\r' && text[i + 1] == '\n'))
                model += text[i];
        SCOPED_TRACE(::testing::PrintToString(text));
        EXPECT_EQ(taken, text.empty() ? 0 : (text.size() - 1) / 64 * 64);
        EXPECT_EQ(out.substr(0, kept), model);
    }
}

} // namespace

namespace {

// Texts of the magic's own letters give near misses everywhere: the search must agree with
// a plain find from every starting place, near both ends included.
TEST(MagicSearch, AgreesWithPlainFind) {
    std::mt19937 random(3);
    const std::string letters = "ZOLKAtMRcvx";
    for (size_t size : {size_t(0), size_t(7), size_t(8), size_t(39), size_t(40), size_t(300)}) {
        for (int round = 0; round < 20; ++round) {
            std::string text(size, ' ');
            for (char& c : text)
                c = letters[random() % letters.size()];
            for (int planted = 0; planted < 3 && size >= 8; ++planted)
                text.replace(random() % (size - 7), 8, kBlockMagic);
            // Now and then a recovery marker, for the search of either marker.
            if (size >= 8 && round % 2 == 1)
                text.replace(random() % (size - 7), 8, kRecoveryMagic);
            for (size_t from = 0; from <= size + 1; ++from) {
                size_t expected = std::string_view(text).find(kBlockMagic, from);
                ASSERT_EQ(FindMagic(text, from), expected) << text << " from " << from;
                size_t either =
                    std::min(expected, std::string_view(text).find(kRecoveryMagic, from));
                ASSERT_EQ(FindAnyMarkerPortable(text, from), either) << text << " from " << from;
                ASSERT_EQ(FindAnyMarker(text, from), either) << text << " from " << from;
#if ZOLK_KERNELS
                if (__builtin_cpu_supports("avx2") && from <= size) {
                    ASSERT_EQ(FindMagicAvx2(text.data(), size, from, kBlockMagic.data()),
                              expected == std::string_view::npos ? size : expected)
                        << text << " from " << from;
                }
#endif
            }
        }
    }
}

} // namespace
