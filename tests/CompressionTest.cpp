#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

#include "codec/uCodes.h"
#include "platform/TError.h"
#include "TestFiles.h"

namespace {

using namespace std::string_literals;

// Asks for both the type and the text of the error. A call that returns is recorded as a failure
// and lets the test go on; an exception of another type passes through and fails the test.
void ExpectError(const std::string& data, std::int32_t size) {
    try {
        TFileFormat::DecompressText(data, size);
        ADD_FAILURE() << "no error for size " << size;
    } catch (const TError& error) {
        EXPECT_STREQ(error.what(), "Error");
    }
}

TEST(Compression, RoundTripsAnyBytes) {
    // The s suffix keeps all six bytes of the third case. A plain literal would end at its first
    // null and just repeat the empty case.
    const std::string cases[] = {"",
                                 "a",
                                 "\0\0\0\x80\xFF\xFE"s,
                                 std::string(300000, '\0'),
                                 RandomBytes(200000),
                                 std::string(70000, 'x') + RandomBytes(70000)};
    for (const std::string& data : cases) {
        std::string stream = TFileFormat::CompressText(data);
        ASSERT_GE(stream.size(), 2u);
        // A zlib header read as a big-endian number must divide by 31: 0x78DA is 30938, or 31 *
        // 998.
        EXPECT_EQ(stream.substr(0, 2), "\x78\xDA") << "level 9 zlib header";
        EXPECT_EQ(TFileFormat::DecompressText(stream, static_cast<std::int32_t>(data.size())),
                  data);
    }
}

TEST(Compression, SmallerOriginalSizeGivesLeadingBytes) {
    std::string data = RandomBytes(100000);
    std::string stream = TFileFormat::CompressText(data);
    // A size below the real one is no error: the result is cut there, and the checksum at the
    // stream's end plays no part.
    EXPECT_EQ(TFileFormat::DecompressText(stream, 1000), data.substr(0, 1000));
    // The input beyond the point where the result is full is never looked at.
    EXPECT_EQ(TFileFormat::DecompressText(stream.substr(0, stream.size() / 2) + "garbage", 10),
              data.substr(0, 10));
}

TEST(Compression, SizeZeroOrLessReadsNothing) {
    // These bytes are no zlib stream, so reading them would raise an error; the empty result shows
    // that the size is tested first.
    EXPECT_EQ(TFileFormat::DecompressText("not a stream", 0), "");
    EXPECT_EQ(TFileFormat::DecompressText("not a stream", -5), "");
}

TEST(Compression, DamagedStreamsRaiseError) {
    std::string data = "hello hello hello, a short text to compress";
    std::string stream = TFileFormat::CompressText(data);
    auto size = static_cast<std::int32_t>(data.size());

    std::string badTrailer = stream;
    // The checksum fills the last four bytes, so this changes its third. The data still
    // decompresses to the full size, and the checksum alone can reveal the damage.
    badTrailer[badTrailer.size() - 2] ^= 1; // a byte of the Adler-32
    ExpectError(badTrailer, size);
    // 0x6162 leaves 6 when divided by 31, so the header check fails.
    ExpectError("abc", 5);                                  // no zlib header
    ExpectError(stream, size + 1);                          // stream ends before the size
    // Six bytes are the four of the checksum and the last two of the compressed data.
    ExpectError(stream.substr(0, stream.size() - 6), size); // input runs out
    ExpectError("", 1);
}

TEST(Compression, StreamThatNeedsADictionaryIsAnErrorNotAHang) {
    // The braces zero the allocator fields, which deflateInit reads and takes as a request for
    // zlib's own.
    z_stream deflater{};
    ASSERT_EQ(deflateInit(&deflater, 9), Z_OK);
    const char dictionary[] = "dictionary";
    // Must come after deflateInit and before the first deflate. The header then announces a
    // dictionary, and inflate stops with Z_NEED_DICT without producing output, so a loop that
    // merely waits for more output would spin.
    deflateSetDictionary(&deflater, reinterpret_cast<const Bytef*>(dictionary), 10);
    std::string input = "dictionary dictionary", stream(256, '\0');
    deflater.next_in = reinterpret_cast<Bytef*>(input.data());
    deflater.avail_in = static_cast<uInt>(input.size());
    deflater.next_out = reinterpret_cast<Bytef*>(stream.data());
    deflater.avail_out = static_cast<uInt>(stream.size());
    ASSERT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    stream.resize(deflater.total_out);
    deflateEnd(&deflater);
    ExpectError(stream, static_cast<std::int32_t>(input.size()));
}

TEST(Compression, OriginalSizeAbove100MiBIsRefusedBeforeAllocating) {
    std::string stream = TFileFormat::CompressText("x");
    for (std::int32_t size : {104857601, 2147483647}) {
        try {
            TFileFormat::DecompressText(stream, size);
            ADD_FAILURE() << size;
        } catch (const TError& error) {
            EXPECT_EQ(error.Chinese(), "文件太大了，不能超过100M");
            EXPECT_STREQ(error.what(), "File too large: more than 100 MiB (104857600 bytes)");
        }
    }
}

// Large inputs are compressed in two halves and joined into one stream; zlib itself must
// read that stream back, whatever blocks the halves end in (compressed, stored, one only).
TEST(Compression, JoinedHalvesAreOneValidStream) {
    std::string text;
    // The numbers run 0, 919, 838 and so on, repeating after 1000 lines: text that compresses well
    // without being one constant run.
    for (int i = 0; text.size() < (3u << 20); ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + ": static const int value;\n";
    const std::pair<const char*, std::string> cases[] = {
        {"text", text},
        {"random", RandomBytes(2 << 20, 9)},
        {"zeros", std::string(4 << 20, '\0')},
        {"just over the split", RandomBytes((1 << 20) + 1, 10)},
        {"random then zeros", RandomBytes(1 << 20, 11) + std::string(1 << 20, '\0')},
    };
    for (const auto& [what, data] : cases) {
        std::string stream = TFileFormat::CompressText(data);
        EXPECT_EQ(stream.substr(0, 2), "\x78\xDA") << what;
        std::string back(data.size(), '\0');
        // uncompress reads size as the room available and overwrites it with the bytes written.
        uLongf size = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &size,
                             reinterpret_cast<const Bytef*>(stream.data()),
                             static_cast<uLong>(stream.size())),
                  Z_OK)
            << what;
        EXPECT_EQ(size, data.size()) << what;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of content.
        EXPECT_TRUE(back == data) << what;
    }
}

// A place without threads makes the two halves' parts apart (the web page, in two workers)
// and joins them: the stream must be the one made on two cores, and parts of other bytes
// must never go out as the content.
TEST(Compression, HalvesMadeApartJoinAsTheWholeOrAreRefused) {
    const std::string data = RandomBytes(3 << 20, 12) + std::string(1 << 20, 'z');
    const std::size_t half = SecondHalfStart(data.size());
    ASSERT_EQ(half, data.size() / 2);
    EXPECT_EQ(SecondHalfStart((1 << 20) - 1), 0u) << "compressed whole";
    const THalfPart first = FirstHalfPart(std::string_view(data).substr(0, half));
    const THalfPart second = SecondHalfPart(std::string_view(data).substr(half));
    EXPECT_TRUE(JoinHalves(first, second, data) == TFileFormat::CompressText(data));

    std::string other = data;
    // Flips a bit in the second half, leaving length and first half intact. The shorter content
    // below loses two bytes, which moves its middle by one.
    other[half + 5] ^= 1;
    const std::string shorter = data.substr(0, data.size() - 2);
    const std::pair<const char*, std::function<std::string()>> refused[] = {
        {"a byte changed", [&] { return JoinHalves(first, second, other); }},
        {"a shorter content", [&] { return JoinHalves(first, second, shorter); }},
        {"the halves swapped", [&] { return JoinHalves(second, first, data); }},
        {"a small content", [&] { return JoinHalves(first, second, "abc"); }},
    };
    for (const auto& [what, join] : refused)
        EXPECT_THROW(join(), TError) << what;
}

} // namespace
