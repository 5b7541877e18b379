// The reading pipeline: however the text of a thread is handed over (in one piece, in
// pieces split anywhere, given up whole or after other text), it finds what the collector
// finds in the text's working text, and saves what it found.
#include <gtest/gtest.h>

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
