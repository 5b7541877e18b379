// The reading pipeline: however the text of a thread is handed over (in one piece, in
// pieces split anywhere, given up whole or after other text), it finds what the collector
// finds in the text's working text, and saves what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BlockBuilder.h"
#include "TestFiles.h"
#include "uCodes.h"

namespace {

// A thread: one whole file, one file of two pages with its second page missing, forum text
// between, a lone CR in the text, and the line breaks of the system it was copied on.
std::string Thread(const std::string& lineBreak) {
    TBlockSpec whole;
    TBlockSpec firstOfTwo;
    firstOfTwo.FileId = std::string(32, 'C');
    firstOfTwo.Count = 2;
    firstOfTwo.Name = "Yi50eHQ"; // b.txt
    std::string text = "reply one\r\r" + PageText(whole.Build()) + "quoted\rtext" +
                       PageText(firstOfTwo.Build()) + PageText(whole.Build()) + "\r";
    std::string converted;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            converted += lineBreak;
            ++i;
        } else {
            converted += text[i];
        }
    }
    return converted;
}

struct TFound {
    std::vector<std::string> Complete, Incomplete;
    bool operator==(const TFound&) const = default;
};

TFound Names(const TFoundFiles& complete, const TFoundFiles& incomplete) {
    TFound found;
    for (const auto& record : complete)
        found.Complete.push_back(DisplayName(*record) + ":" + record->GetContent());
    for (const auto& record : incomplete)
        found.Incomplete.push_back(record->FFileId);
    return found;
}

// What the collector finds in the working text of the whole text.
TFound Expected(std::string text) {
    MakeWorkingText(text);
    TFoundFiles found;
    TFoundFiles incomplete = CollectWorkingText(text, found);
    return Names(found, incomplete);
}

// One way of handing a text over to the reader.
struct THandOver {
    const char* Name;
    std::function<void(TThreadReader&, std::string&)> Feed;
};

void Pieces(TThreadReader& reader, std::string_view text, size_t size) {
    for (size_t at = 0; at < text.size(); at += size)
        reader.Add(text.substr(at, size));
}

TEST(ThreadReader, FindsWhatTheCollectorFindsHoweverTheTextComes) {
    const std::vector<THandOver> handOvers = {
        {"one piece", [](TThreadReader& r, std::string& t) { r.Add(t); }},
        {"reserved, one piece",
         [](TThreadReader& r, std::string& t) {
             r.Reserve(t.size());
             r.Add(t);
         }},
        {"pieces of 1", [](TThreadReader& r, std::string& t) { Pieces(r, t, 1); }},
        {"pieces of 7", [](TThreadReader& r, std::string& t) { Pieces(r, t, 7); }},
        {"given up whole",
         [](TThreadReader& r, std::string& t) { r.AddReleasing(t.data(), t.size()); }},
        {"piece, then given up",
         [](TThreadReader& r, std::string& t) {
             size_t half = t.size() / 2; // inside a block
             r.Add(std::string_view(t).substr(0, half));
             r.AddReleasing(t.data() + half, t.size() - half);
         }},
        {"given up, then piece",
         [](TThreadReader& r, std::string& t) {
             size_t half = t.size() / 2;
             r.AddReleasing(t.data(), half);
             r.Add(std::string_view(t).substr(half));
         }},
        {"given up twice, split after a CR",
         [](TThreadReader& r, std::string& t) {
             size_t cr = t.find('\r') + 1;
             r.AddReleasing(t.data(), cr);
             r.AddReleasing(t.data() + cr, t.size() - cr);
         }},
    };
    for (const char* lineBreak : {"\r\n", "\n"}) {
        const std::string text = Thread(lineBreak);
        const TFound expected = Expected(text);
        ASSERT_EQ(expected.Complete.size(), 1u);
        ASSERT_EQ(expected.Incomplete.size(), 1u);
        for (const THandOver& handOver : handOvers) {
            SCOPED_TRACE(std::string(handOver.Name) + (lineBreak[0] == '\r' ? ", CR LF" : ", LF"));
            std::string given = text;
            TThreadReader reader;
            handOver.Feed(reader, given);
            TReading reading;
            reader.Finish(reading);
            EXPECT_EQ(Names(reading.Found, reading.Incomplete), expected);
        }
    }
}

// The digest made on the way serves the saving of the file it was made for.
TEST(ThreadReader, SavesAFoundFileWithTheDigestMadeOnTheWay) {
    TTempFolder folder;
    std::string source = folder.Path("c.txt");
    WriteTestFile(source, std::string(70000, 'x') + "end");
    TFileFormat record;
    record.FFileName = source;
    record.EncodeFile(30000);
    std::string text;
    for (const std::string& block : record.FBlocks)
        text += PageText(block);
    TThreadReader reader;
    reader.AddReleasing(text.data(), text.size());
    TReading reading;
    reader.Finish(reading);
    ASSERT_EQ(reading.Found.size(), 1u);
    ASSERT_NE(reading.Digest, nullptr);
    std::string target = folder.Path("saved");
    ASSERT_TRUE(reading.Save(*reading.Found[0], target, TFileFormat::TSaveMode::KeepExisting));
    EXPECT_EQ(ReadTestFile(target), ReadTestFile(source));
}

} // namespace

namespace {

// Two files as a forum carries them: one compressed, one not and named in Chinese, their
// pages shuffled, with forum text between.
class TolerantReading : public ::testing::Test {
protected:
    TTempFolder FFolder;
    std::vector<std::string> FContents;
    std::string FThread;

    void SetUp() override {
        std::string text;
        while (text.size() < 20000)
            text += "a line of the first file, which compresses well\n";
        std::string bytes;
        for (int i = 0; i < 9000; ++i)
            bytes += static_cast<char>(i * 7919 % 251);
        FContents = {text, bytes};
        std::vector<std::string> pages;
        const char* names[] = {"notes.txt", "\xE5\x9B\xBE\xE7\x89\x87.bin"}; // 图片.bin
        for (int i = 0; i < 2; ++i) {
            std::string path = FFolder.Path(names[i]);
            WriteTestFile(path, FContents[static_cast<size_t>(i)]);
            TFileFormat record;
            record.FFileName = path;
            record.SetCompressed(i == 0);
            record.EncodeFile(2000);
            for (const std::string& block : record.FBlocks)
                pages.push_back(PageText(block));
        }
        std::reverse(pages.begin(), pages.end());
        for (const std::string& page : pages)
            FThread += "Thanks, here is the next part:\r\n" + page + "\r\n";
    }

    // The contents of the complete files that reading text finds, in the order found.
    static std::vector<std::string> Contents(std::string text, bool strict) {
        TThreadReader reader(strict);
        reader.AddReleasing(text.data(), text.size());
        TReading reading;
        reader.Finish(reading);
        std::vector<std::string> contents;
        for (const auto& record : reading.Found)
            contents.push_back(record->GetContent());
        return contents;
    }
};

// Replaces every CR LF of text by what the transformation makes of a line end.
std::string EachLineEnd(const std::string& text, const std::string& lineEnd,
                        const std::string& lineStart = "") {
    std::string result = lineStart;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            result += lineEnd + lineStart;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A zero-width space after every 37 characters.
std::string ZeroWidthSpaces(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (i % 37 == 36)
            result += "\xE2\x80\x8B";
    }
    return result;
}

TEST_F(TolerantReading, ReadsTheThreadAfterWhatTextGoesThrough) {
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
        transformations = {
            {"as posted", [](const std::string& t) { return t; }},
            {"CR line ends", [](const std::string& t) { return EachLineEnd(t, "\r"); }},
            {"blanks at line ends", [](const std::string& t) { return EachLineEnd(t, " \t\r\n"); }},
            {"no-break spaces at line ends",
             [](const std::string& t) { return EachLineEnd(t, "\xC2\xA0\n"); }},
            {"indented", [](const std::string& t) { return EachLineEnd(t, "\n", "    "); }},
            {"quoted", [](const std::string& t) { return EachLineEnd(t, "\n", "> "); }},
            {"zero-width spaces", ZeroWidthSpaces},
        };
    for (const auto& [name, transform] : transformations) {
        SCOPED_TRACE(name);
        std::vector<std::string> contents = Contents(transform(FThread), false);
        ASSERT_EQ(contents.size(), 2u);
        // The pages came in reverse: the Chinese-named file's last page is met first.
        EXPECT_EQ(contents[0], FContents[1]);
        EXPECT_EQ(contents[1], FContents[0]);
    }
}

TEST_F(TolerantReading, StrictReadsOnlyBlocksThatStandWhole) {
    EXPECT_EQ(Contents(FThread, true).size(), 2u);
    EXPECT_TRUE(Contents(EachLineEnd(FThread, "\n", "> "), true).empty());
}

// Dropping characters never makes a changed block pass: its digest still tells.
TEST_F(TolerantReading, AChangedCharacterStillRefusesItsPage) {
    std::string quoted = EachLineEnd(FThread, "\n", "> ");
    size_t magic = quoted.find(kBlockMagic);
    size_t inChunk = quoted.find("\n", magic + 400) + 10;
    quoted[inChunk] = quoted[inChunk] == 'A' ? 'B' : 'A';
    EXPECT_EQ(Contents(quoted, false).size(), 1u);
}

} // namespace
