// The page's report of the threads every front end's tests read: each file's text in the
// module's answer is the one the application layer gives, as the window words it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/ReadingReport.h"
#include "ReportThreads.h"

extern "C" const char* ZolkDecode(char** texts, const std::size_t* sizes, int count, int gather);
extern "C" const char* ZolkEncode(const char* name, const char* data, std::size_t size,
                                  int pageSize, int compress, const char* recovery);
extern "C" const char* ZolkPages();
extern "C" const char* ZolkSizeText(double bytes);
extern "C" const char* ZolkSizesApart(double first, double second);
extern "C" const std::uint32_t* ZolkPageEnds();
extern "C" std::size_t ZolkSecondHalf(const char* name, std::size_t size, int compress);
extern "C" const char* ZolkHalfPart(const char* data, std::size_t size, int second);
extern "C" const char* ZolkPartRaw();
extern "C" void ZolkFreePart();
extern "C" char* ZolkReadRoom(std::size_t size);
extern "C" void ZolkReadPiece(std::size_t offset, std::size_t length);
extern "C" char* ZolkStreamRoom(std::size_t firstRaw, std::size_t firstSize,
                                std::uint32_t firstAdler, std::size_t secondRaw,
                                std::size_t secondSize, std::uint32_t secondAdler);

namespace {

// The values of every "text" field of the module's answer, in order, unescaped.
std::vector<std::string> TextFields(const std::string& json) {
    std::vector<std::string> texts;
    const std::string key = "\"text\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        std::string text;
        for (at += key.size(); at < json.size() && json[at] != '"'; ++at) {
            if (json[at] != '\\') {
                text += json[at];
            } else if (json[++at] == 'u') {
                text += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
                at += 4;
            } else {
                text += json[at];
            }
        }
        texts.push_back(text);
    }
    return texts;
}

// The module's answer to a text given up to it (it frees it), as the page gives one.
std::string DecodeAnswer(const std::string& thread) {
    char* text = static_cast<char*>(std::malloc(thread.size()));
    std::memcpy(text, thread.data(), thread.size());
    const std::size_t size = thread.size();
    return ZolkDecode(&text, &size, 1, 0);
}

TEST(PageReport, TellsEveryThreadAsTheApplicationLayerGivesIt) {
    TTempFolder scratch;
    for (const TReportThread& thread : ReportThreads(scratch.Path())) {
        SCOPED_TRACE(thread.Name);
        std::vector<std::string> shown = TextFields(DecodeAnswer(thread.Text));
        std::vector<std::string> expected = thread.Page;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
}

// The pages of an encoding (those of its answer's count that begin with their banner, one
// after the other in ZolkPages) and the number its answer gives as data pages.
struct TEncodedAnswer {
    int Pages = 0;
    int DataPages = -1;
};
int NumberAfter(const std::string& json, const std::string& key) {
    std::size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stoi(json.substr(at + key.size() + 3));
}
TEncodedAnswer EncodedAnswer(const std::string& json) {
    TEncodedAnswer answer;
    const int count = NumberAfter(json, "count");
    const char* pages = ZolkPages();
    for (int i = 0, start = 0; i < count; start = static_cast<int>(ZolkPageEnds()[i++]))
        if (std::string(pages + start, 10) == "========= ")
            ++answer.Pages;
    answer.DataPages = NumberAfter(json, "dataPages");
    return answer;
}

// The page marks the pages after the data pages as recovery pages.
TEST(PageReport, SaysHowManyOfTheEncodedPagesAreData) {
    std::string data(15000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    const TEncodedAnswer plain =
        EncodedAnswer(ZolkEncode("plain.bin", data.data(), data.size(), 7600, 0, "0"));
    ASSERT_GT(plain.Pages, 1);
    EXPECT_EQ(plain.DataPages, plain.Pages);
    for (const auto& [recovery, more] : {std::pair{"1", 1}, std::pair{"2", 2}}) {
        SCOPED_TRACE(recovery);
        const TEncodedAnswer answer =
            EncodedAnswer(ZolkEncode("plain.bin", data.data(), data.size(), 7600, 0, recovery));
        EXPECT_EQ(answer.DataPages, plain.Pages);
        EXPECT_EQ(answer.Pages, plain.Pages + more);
    }
}

// The sizes the page shows are the application layer's, given by the module: the page words
// none of its own. The encoding's answer carries the size of the file encoded.
TEST(PageReport, GivesTheSizesAsTheApplicationLayerWordsThem) {
    for (const double bytes : {0.0, 1023.0, 1024.0, 2867.0, 15000.0, 104857600.0, 1073741824.0,
                               3.0 * 1073741824.0, 5e12}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(std::string(ZolkSizeText(bytes)),
                  "{\"text\":\"" + ChineseSizeText(static_cast<std::int64_t>(bytes)) + "\"}");
    }
    EXPECT_EQ(std::string(ZolkSizeText(-5)), "{\"text\":\"0 字节\"}");
    EXPECT_EQ(std::string(ZolkSizeText(3.0 * 1073741824.0)), "{\"text\":\"3072.0 MB\"}");
    // A file one byte over the limit and the limit, side by side, read apart.
    EXPECT_EQ(std::string(ZolkSizesApart(104857601.0, 104857600.0)),
              "{\"texts\":[\"104,857,601 字节\",\"104,857,600 字节\"]}");
    const std::string data(15000, 'x');
    const std::string answer = ZolkEncode("plain.bin", data.data(), data.size(), 7600, 0, "0");
    EXPECT_NE(answer.find("\"sizeText\":\"14.6 KB\""), std::string::npos) << answer;
}

// Sealed blocks that each open a file of their own, of pages pages, with content that is
// not their id's: incomplete files (two pages) or complete ones that cannot be taken (one).
std::string ForgedFiles(std::size_t count, std::int32_t pages) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        TBlockSpec block;
        block.FileId = DigestHex("forged " + std::to_string(pages) + " " + std::to_string(i));
        block.Count = pages;
        block.Chunk = std::string(120, 'A'); // room in the text for the page it claims
        text += block.Build() + "\r\n";
    }
    return text;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A forged thread claims thousands of files: the answer gives every complete file, a
// screenful of the incomplete ones and of those that cannot be taken, with their counts and
// the application layer's line on the others, and it is no longer for more of them.
TEST(PageReport, GivesAScreenfulOfTheFilesThatCannotBeTaken) {
    TTempFolder scratch;
    TPostedFile file(scratch.Path(), "a.bin", RandomBytes(2900, 31), 1000, 0);
    std::string whole;
    for (const std::string& page : file.DataPages)
        whole += page;
    std::size_t shortest = 0;
    for (std::size_t more : {5u, 500u, 5000u}) {
        SCOPED_TRACE(more);
        const std::size_t count = kListedAtMost + more;
        const std::string answer =
            DecodeAnswer(whole + ForgedFiles(count, 2) + ForgedFiles(count, 1));
        EXPECT_EQ(Occurrences(answer, "\"name\":\"a.bin\""), 1u);
        EXPECT_EQ(Occurrences(answer, "\"have\":"), kListedAtMost);
        EXPECT_EQ(Occurrences(answer, "\"reason\":"), kListedAtMost);
        EXPECT_EQ(NumberAfter(answer, "incompleteCount"), static_cast<int>(count));
        EXPECT_EQ(NumberAfter(answer, "failedCount"), static_cast<int>(count));
        EXPECT_NE(answer.find("\"unlisted\":\"还有 " + std::to_string(more) + " 个不完整的文件\""),
                  std::string::npos);
        EXPECT_NE(answer.find("\"unlistedFailures\":\"还有 " + std::to_string(more) +
                              " 个不能保存的文件\""),
                  std::string::npos);
        // Only the four numbers grow, by their digits: 25 to 5020 and 5 to 5000 twice.
        shortest = shortest ? shortest : answer.size();
        EXPECT_LE(answer.size(), shortest + 10);
    }
}

// All pages of an encoding's answer, one after the other.
std::string AllPages(const std::string& json) {
    const int count = NumberAfter(json, "count");
    return count > 0 ? std::string(ZolkPages(), ZolkPageEnds()[count - 1]) : json;
}

// A half's part as the page's workers take it from the module: its bytes, its half's length
// and Adler-32.
struct THalfAnswer {
    std::string Raw;
    std::size_t Size = 0;
    std::uint32_t Adler = 0;
};
THalfAnswer HalfPart(const std::string& data, std::size_t from, std::size_t to, int second) {
    const std::string json = ZolkHalfPart(data.data() + from, to - from, second);
    auto field = [&](const std::string& key) {
        return std::stoul(json.substr(json.find("\"" + key + "\":") + key.size() + 3));
    };
    THalfAnswer part{std::string(ZolkPartRaw(), field("length")), field("size"),
                     static_cast<std::uint32_t>(field("adler"))};
    ZolkFreePart();
    return part;
}

// The page compresses a long file's two halves in two workers and the module joins them:
// the same pages as the module compressing it alone, and halves of other bytes refused.
TEST(PageReport, HalvesCompressedApartGiveTheSamePages) {
    std::string data;
    for (std::uint32_t i = 0; data.size() < (5u << 19); ++i)
        data += i % 3 ? static_cast<char>((i * 2654435761u) >> 13) : 'a';
    EXPECT_EQ(ZolkSecondHalf("a.bin", data.size(), 0), 0u) << "never compressed";
    EXPECT_EQ(ZolkSecondHalf("a.bin", 1000, 1), 0u) << "compressed whole";
    const std::size_t half = ZolkSecondHalf("a.bin", data.size(), 1);
    ASSERT_EQ(half, data.size() / 2);
    const std::string whole = AllPages(ZolkEncode("a.bin", data.data(), data.size(), 7600, 1, "0"));
    const THalfAnswer first = HalfPart(data, 0, half, 0);
    const THalfAnswer second = HalfPart(data, half, data.size(), 1);
    for (std::uint32_t change : {0u, 1u}) {
        char* room = ZolkStreamRoom(first.Raw.size(), first.Size, first.Adler, second.Raw.size(),
                                    second.Size, second.Adler + change);
        ASSERT_NE(room, nullptr);
        std::memcpy(room, first.Raw.data(), first.Raw.size());
        std::memcpy(room + first.Raw.size(), second.Raw.data(), second.Raw.size());
        const std::string answer = ZolkEncode("a.bin", data.data(), data.size(), 7600, 1, "0");
        if (change == 0)
            EXPECT_TRUE(AllPages(answer) == whole);
        else
            EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    }
}

// The page reads a file into the module a piece at a time, digested as the pieces come: the
// same pages as the file given whole; pieces out of order leave the file digested whole.
TEST(PageReport, AFileReadInPiecesGivesTheSamePages) {
    std::string data;
    for (std::uint32_t i = 0; data.size() < 300000; ++i)
        data += static_cast<char>((i * 2654435761u) >> 13);
    const std::string whole = AllPages(ZolkEncode("p.bin", data.data(), data.size(), 7600, 0, "0"));
    using TPieces = std::vector<std::pair<std::size_t, std::size_t>>;
    const TPieces inOrder = {{0, 100000}, {100000, 150000}, {250000, data.size() - 250000}};
    const TPieces outOfOrder = {{100000, 150000}, {0, 100000}, {250000, data.size() - 250000}};
    for (const TPieces& pieces : {inOrder, outOfOrder}) {
        char* room = ZolkReadRoom(data.size());
        ASSERT_NE(room, nullptr);
        for (const auto& [offset, length] : pieces) {
            std::memcpy(room + offset, data.data() + offset, length);
            ZolkReadPiece(offset, length);
        }
        EXPECT_TRUE(AllPages(ZolkEncode("p.bin", room, data.size(), 7600, 0, "0")) == whole);
        ZolkReadRoom(0);
    }
}

} // namespace
