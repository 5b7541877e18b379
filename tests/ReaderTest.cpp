// The reading pipeline: however the text of a thread is handed over (in one piece, in
// pieces split anywhere, given up whole or after other text), it finds what the collector
// finds in the text's working text, and saves what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BlockBuilder.h"
#include "codec/uCodes.h"
#include "cores/Background.h"
#include "platform/FileIo.h"
#include "platform/TError.h"
#include "TestFiles.h"
#include "WebForms.h"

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
        found.Complete.push_back(DisplayName(*record) + ":" + RecordContent(*record));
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

// The chunks found lie in the working text, which the records share and keep alive, unless
// the text was given up without an owner: its memory goes back as it is read, so the
// chunks are copied out of it.
TEST(ThreadReader, RecordsShareTheTextTheyWereFoundIn) {
    enum class TShared { Built, Given, None };
    struct TCase {
        const char* Name;
        bool Owned, Whole;
        TShared Shared;
    };
    const TCase cases[] = {
        {"in pieces", false, false, TShared::Built},
        {"given up whole with an owner", true, true, TShared::Given},
        {"given up with an owner, then a piece", true, false, TShared::Built},
        {"given up whole without one", false, true, TShared::None},
    };
    const std::string text = Thread("\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto given = std::make_shared<std::string>(text);
        const std::weak_ptr<std::string> watch = given;
        const void* givenText = given.get();
        auto reading = std::make_unique<TReading>();
        {
            TThreadReader reader;
            if (!c.Owned && !c.Whole) {
                Pieces(reader, *given, 7);
            } else {
                std::size_t size = c.Whole ? given->size() : given->size() / 2;
                reader.AddReleasing(given->data(), size, c.Owned ? given : nullptr);
                if (!c.Whole)
                    reader.Add(std::string_view(text).substr(size));
            }
            if (c.Owned || !c.Whole)
                given.reset(); // else the giver keeps it until the reading is over
            reader.Finish(*reading);
        }
        given.reset();
        ASSERT_EQ(reading->Found.size(), 1u);
        ASSERT_EQ(reading->Incomplete.size(), 1u);
        const TChunk& found = reading->Found[0]->FBlocks[0];
        const TChunk& incomplete = reading->Incomplete[0]->FBlocks[0];
        EXPECT_EQ(found.Owner() == givenText, c.Shared == TShared::Given);
        EXPECT_EQ(found.Owner() == incomplete.Owner(), c.Shared != TShared::None);
        EXPECT_EQ(watch.expired(), c.Shared != TShared::Given);
        EXPECT_EQ(RecordContent(*reading->Found[0]), "abc");
        reading.reset();
        EXPECT_TRUE(watch.expired());
    }
}

// A raised flag stops the reading at the next piece or stage, however the text came; a
// reading whose flag stays down finds what any reading finds.
TEST(ThreadReader, StopsWhenTheCancelFlagIsRaised) {
    const std::string text = Thread("\r\n");
    const std::vector<THandOver> handOvers = {
        {"a piece", [](TThreadReader& r, std::string& t) { r.Add(t); }},
        {"given up", [](TThreadReader& r, std::string& t) { r.AddReleasing(t.data(), t.size()); }},
    };
    for (const THandOver& handOver : handOvers) {
        SCOPED_TRACE(handOver.Name);
        std::atomic<bool> cancel{false};
        std::string given = text;
        TThreadReader reader;
        reader.SetCancel(&cancel);
        handOver.Feed(reader, given);
        cancel = true;
        TReading reading;
        EXPECT_THROW(reader.Finish(reading), TCancelled);
        EXPECT_THROW(reader.Add("more"), TCancelled);

        std::string again = text;
        std::atomic<bool> down{false};
        TThreadReader whole;
        whole.SetCancel(&down);
        handOver.Feed(whole, again);
        whole.Finish(reading);
        EXPECT_EQ(Names(reading.Found, reading.Incomplete), Expected(text));
    }
}

// The digest made on the way serves the saving of the file it was made for.
// With the digest made on the way, or without it (a reader that takes its files at once):
// the file is saved whole either way.
TEST(ThreadReader, SavesAFoundFileWithTheDigestMadeOnTheWay) {
    TTempFolder folder;
    std::string source = folder.Path("c.txt");
    WriteTestFile(source, std::string(70000, 'x') + "end");
    TFileFormat record;
    record.FFileName = source;
    record.EncodeFile(30000);
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        std::string text;
        for (const TChunk& block : record.FBlocks)
            text += PageText(block);
        TThreadReader reader;
        reader.SetFollowDigest(follow);
        reader.AddReleasing(text.data(), text.size());
        TReading reading;
        reader.Finish(reading);
        ASSERT_EQ(reading.Found.size(), 1u);
        EXPECT_EQ(reading.Digest != nullptr, follow);
        std::string target = folder.Path(follow ? "saved" : "saved without");
        ASSERT_TRUE(reading.Save(*reading.Found[0], target, TSaveMode::KeepExisting));
        EXPECT_EQ(ReadTestFile(target), ReadTestFile(source));
    }
}

// Linux only: the file written ahead is told by its inode, and found without a name through
// /proc's list of descriptors.
#ifndef _WIN32

// The names in a folder, sorted, the new files being written marked as such.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        names.push_back(name.rfind(".zolk-", 0) == 0 ? "(new)" : name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The new file that the reading writes into the folder, named there or not.
struct stat NewFileIn(const std::string& folder) {
    struct stat info {};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".zolk-", 0) == 0 &&
            stat(entry.path().c_str(), &info) == 0)
            return info;
    std::vector<struct stat> open = OpenFilesIn(folder);
    EXPECT_EQ(open.size(), 1u);
    return open.empty() ? info : open[0];
}

// Given the folder the files will be saved in, the reading writes the first file's content
// there as it digests it: saving it in that folder puts that file in its place, saving it
// elsewhere writes it anew, and a file whose content does not match its id, or a reading
// dropped unsaved, leaves nothing behind. The file being written has no name in the folder
// where the system makes such files, and a hidden one of its own elsewhere (the web).
TEST(ThreadReader, WritesTheFirstFileIntoTheFolderItIsSavedIn) {
    struct TCase {
        const char* Name;
        bool Forged, Elsewhere, Saved;
        bool Written; // while reading
        std::vector<std::string> After;
    };
    const std::vector<TCase> cases = {
        {"saved there", false, false, true, true, {"d.bin"}},
        {"saved elsewhere", false, true, true, true, {}},
        {"content that does not match its id", true, false, true, false, {}},
        {"not saved", false, false, false, true, {}},
    };
    TTempFolder folder;
    const std::string content = std::string(3 << 20, 'y') + "end";
    std::string source = folder.Path("source.bin");
    WriteTestFile(source, content);
    TFileFormat record;
    record.FFileName = source;
    record.EncodeFile(30000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder there, elsewhere;
        std::string text;
        for (const TChunk& block : record.FBlocks)
            text += PageText(block);
        if (c.Forged) { // every block sealed as it stands, under another file id
            TFileFormat forged = record;
            for (TChunk& block : forged.FBlocks) {
                const std::size_t magic = kBlockMagic.size();
                std::string body(block.View().substr(magic, block.size() - magic - 32));
                body.replace(kFileIdField.Offset - magic, kFileIdField.Width, std::string(32, 'E'));
                block = Seal(body);
            }
            text.clear();
            for (const TChunk& block : forged.FBlocks)
                text += PageText(block);
        }
        auto reading = std::make_unique<TReading>();
        {
            TThreadReader reader;
            reader.SetWriteFolder(there.Path());
            reader.Add(text);
            reader.Finish(*reading);
        }
        ASSERT_EQ(reading->Found.size(), 1u);
        const bool named = TAtomicFile(there.Path("probe")).HasName();
        EXPECT_EQ(FolderNames(there.Path()), c.Written && named ? std::vector<std::string>{"(new)"}
                                                                : std::vector<std::string>{});
        struct stat before {};
        if (c.Written)
            before = NewFileIn(there.Path());
        if (c.Saved) {
            std::string target = (c.Elsewhere ? elsewhere : there).Path("d.bin");
            try {
                reading->Save(*reading->Found[0], target, TSaveMode::Replace);
                EXPECT_FALSE(c.Forged);
                EXPECT_EQ(ReadTestFile(target), content);
                struct stat after {};
                ASSERT_EQ(stat(target.c_str(), &after), 0);
                if (!c.Elsewhere) { // the very file written while reading
                    EXPECT_EQ(after.st_ino, before.st_ino);
                }
            } catch (const TError& error) {
                EXPECT_TRUE(c.Forged) << error.what();
            }
        }
        reading.reset();
        EXPECT_EQ(FolderNames(there.Path()), c.After);
    }
}

#endif

// Without helper threads (as a web page runs) every stage gives what it gives with them:
// encoding with and without a receiver of sealed blocks, compressed and not, reading with
// its second-core helpers, and saving with the digest made on the way.
TEST(ThreadReader, GivesTheSameWithoutThreads) {
    TTempFolder folder;
    std::string source = folder.Path("big.bin");
    WriteTestFile(source, RandomBytes(3 << 20, 4) + std::string(1 << 20, 'z'));
    auto round = [&](bool compressed, const std::string& saved) {
        TFileFormat record;
        record.FFileName = source;
        record.SetCompressed(compressed);
        std::string streamed;
        EncodeRecord(record, 7600, [&](const std::string& block) { streamed += PageText(block); });
        std::string text;
        for (const TChunk& block : record.FBlocks)
            text += PageText(block);
        EXPECT_TRUE(text == streamed);
        TThreadReader reader;
        reader.Reserve(text.size());
        reader.Add(text);
        TReading reading;
        reader.Finish(reading);
        EXPECT_EQ(reading.Found.size(), 1u);
        if (reading.Found.size() == 1) {
            EXPECT_TRUE(reading.Save(*reading.Found[0], saved, TSaveMode::Replace));
        }
        return text;
    };
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        std::string withThreads = round(compressed, folder.Path("with"));
        AllowSecondCore(false);
        std::string without = round(compressed, folder.Path("without"));
        AllowSecondCore(true);
        EXPECT_TRUE(withThreads == without);
        EXPECT_TRUE(ReadTestFile(folder.Path("without")) == ReadTestFile(source));
    }
}

} // namespace

namespace {

// Two files as a forum carries them: one compressed, one not and named in Chinese, their
// pages shuffled, with forum text between.
class TolerantReading : public ::testing::Test {
protected:
    TWebThread FThread;

    // The contents of the complete files that reading text finds, in the order found: the
    // text given up whole, or handed over in pieces of pieceSize.
    static std::vector<std::string> Contents(std::string text, bool strict, size_t pieceSize = 0) {
        TThreadReader reader(strict);
        if (pieceSize == 0)
            reader.AddReleasing(text.data(), text.size());
        for (size_t at = 0; pieceSize > 0 && at < text.size(); at += pieceSize)
            reader.Add(std::string_view(text).substr(at, pieceSize));
        TReading reading;
        reader.Finish(reading);
        std::vector<std::string> contents;
        for (const auto& record : reading.Found)
            contents.push_back(RecordContent(*record));
        return contents;
    }

    // The thread with one character changed inside the chunk of the first page.
    std::string ChangedThread() const {
        std::string changed = FThread.Text;
        size_t inChunk = changed.find("\r\n", changed.find(kBlockMagic) + 400) + 10;
        changed[inChunk] = changed[inChunk] == 'A' ? 'B' : 'A';
        return changed;
    }
};

// Every transformation over one thread: read whole, and in pieces that cut its markup,
// escapes and characters anywhere, both files come back byte for byte; with one character
// of a page changed first, that page's file is never accepted.
TEST_F(TolerantReading, ReadsTheThreadAfterWhatTextGoesThrough) {
    const std::string changed = ChangedThread();
    for (const auto& [name, transform] : WebTransformations()) {
        SCOPED_TRACE(name);
        for (size_t pieceSize : {size_t(0), size_t(4093), size_t(7)}) {
            SCOPED_TRACE(pieceSize);
            std::vector<std::string> contents = Contents(transform(FThread.Text), false, pieceSize);
            ASSERT_EQ(contents.size(), 2u);
            // The pages came in reverse: the Chinese-named file's last page is met first.
            EXPECT_EQ(contents[0], FThread.Contents[1]);
            EXPECT_EQ(contents[1], FThread.Contents[0]);
        }
        EXPECT_EQ(Contents(transform(changed), false),
                  std::vector<std::string>{FThread.Contents[0]});
    }
}

TEST_F(TolerantReading, StrictReadsOnlyBlocksThatStandWhole) {
    EXPECT_EQ(Contents(FThread.Text, true).size(), 2u);
    for (const auto& text : {EachLineEnd(FThread.Text, "\n", "> "), HtmlPage(FThread.Text),
                             Mhtml(FThread.Text), Utf16(FThread.Text, true, true)})
        EXPECT_TRUE(Contents(text, true).empty());
}

// One page whose marker alone was cut apart, in a thread otherwise whole: the standard
// reading sees nothing it cannot use, but a file with a page missing.
TEST_F(TolerantReading, ReadsAPageWhoseMarkerWasCutApart) {
    std::string text = FThread.Text;
    text.insert(text.find(kBlockMagic) + 4, "\xE2\x80\x8B");
    EXPECT_EQ(Contents(text, true), std::vector<std::string>{FThread.Contents[0]});
    EXPECT_EQ(Contents(text, false),
              (std::vector<std::string>{FThread.Contents[0], FThread.Contents[1]}));
}

// Files and the clipboard hand over texts one after another: each tells its own form.
TEST_F(TolerantReading, EachTextTellsItsOwnForm) {
    size_t half = FThread.Text.find("Thanks,", FThread.Text.size() / 2);
    std::string first = Utf16(FThread.Text.substr(0, half), true, true);
    std::string second = Mhtml(FThread.Text.substr(half));
    TThreadReader reader;
    reader.Add(first);
    reader.NextText();
    reader.AddReleasing(second.data(), second.size());
    TReading reading;
    reader.Finish(reading);
    EXPECT_EQ(reading.Found.size(), 2u);
    EXPECT_TRUE(reading.Incomplete.empty());
}

} // namespace

namespace {

// Junk after the full lines of a page's block, as forum software puts it against copying,
// read in pieces cut anywhere. Junk of upper-case hex letters alone can leave every marker
// and digest field looking whole, so that nothing but the junk itself tells the standard
// reading's failure; a block standing whole on one line is read as it stands.
TEST(LineJunk, FollowsTheFullLinesOfAPageAndNothingElse) {
    TTempFolder folder;
    const std::string content = RandomBytes(1500);
    WriteTestFile(folder.Path("f.bin"), content);
    TFileFormat record;
    record.FFileName = folder.Path("f.bin");
    record.EncodeFile(500);
    std::string pages;
    for (const TChunk& block : record.FBlocks)
        pages += PageText(block);
    // Another file's blocks each on a line of its own, with the same junk after them.
    const std::string other = RandomBytes(1200);
    WriteTestFile(folder.Path("g.bin"), other);
    record.FFileName = folder.Path("g.bin");
    record.EncodeFile(400);
    std::string bare;
    for (const TChunk& block : record.FBlocks)
        bare += block.Text() + "\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"hex letters", EachLineEnd(pages, std::string(43, 'A') + "\r\n")},
        {"letters, digits and blanks", JunkAtLineEnds(pages)},
        {"on Linux", JunkAtLineEnds(pages, "\n")},
        {"bare blocks and junk pages", JunkAtLineEnds(bare + pages)},
    };
    for (const auto& [what, text] : cases)
        for (size_t piece : {size_t(0), size_t(5), size_t(81), size_t(4096)}) {
            SCOPED_TRACE(std::string(what) + ", pieces of " + std::to_string(piece));
            TThreadReader reader;
            if (piece == 0)
                reader.Add(text);
            for (size_t at = 0; piece > 0 && at < text.size(); at += piece)
                reader.Add(std::string_view(text).substr(at, piece));
            TReading reading;
            reader.Finish(reading);
            ASSERT_GE(reading.Found.size(), 1u);
            EXPECT_EQ(RecordContent(*reading.Found.back()), content);
            if (what == std::string("bare blocks and junk pages")) {
                ASSERT_EQ(reading.Found.size(), 2u);
                EXPECT_EQ(RecordContent(*reading.Found[0]), other);
            }
        }
}

} // namespace
