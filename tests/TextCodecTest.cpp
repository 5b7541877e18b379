#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "codec/uCodes.h"
#include "format/TextCodec.h"
#include "kernels/Base64Kernels.h"

namespace {

using namespace std::string_literals;

// Standard Base64 of the bytes 0 to 255, its "==" padding taken off.
const char kAllBytesBase64[] =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
    "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
    "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
    "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w";

std::string AllBytes() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// One byte left over gives two characters and two bytes give three, with no "=" after them.
TEST(Base64, EncodesWithoutPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "YQ"}, {"ab", "YWI"}, {"abc", "YWJj"}, {"abcd", "YWJjZA"}};
    for (const auto& [data, text] : cases)
        EXPECT_EQ(Base64Encode(data), text) << data;
    EXPECT_EQ(Base64Encode(AllBytes()), kAllBytesBase64);
}

// Leftover characters give only the whole bytes they hold: "YWI" has 18 bits and yields two bytes,
// while the 6 bits of "Y" yield none.
TEST(Base64, DecodesUpToTheFirstCharacterOutsideTheAlphabet) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"YWJj=", "abc"},
        {"YWI", "ab"},
        {"YQ", "a"},
        {"Y", ""},
        {"YQ==", "a"},
        {"YW Jj", "a"},        // a blank after the second character cuts the rest
        {"YWJj\r\nZA", "abc"}, // so does a line break
        {"YWJj\xC4ZA", "abc"}, // and a byte outside ASCII
        {"YWJjZA", "abcd"},
    };
    for (const auto& [text, data] : cases)
        EXPECT_EQ(Base64Decode(text), data) << text;
    EXPECT_EQ(Base64Decode(kAllBytesBase64), AllBytes());
}

TEST(Base64, DecodingInPiecesEqualsDecodingTheWhole) {
    std::string text = std::string(kAllBytesBase64) + "AB=CD";
    // The cuts fall inside quartets, so the decoder must carry bits from one piece to the next. It
    // must also remember that it has stopped: with first at 12, second reaches 345, just past the
    // "=" at index 344, and the last piece "CD" must add nothing.
    for (size_t first = 0; first <= 12; ++first)
        for (size_t second = first; second <= text.size(); second += 37) {
            std::string data;
            TBase64Decoder decoder;
            decoder.Decode(std::string_view(text).substr(0, first), data);
            decoder.Decode(std::string_view(text).substr(first, second - first), data);
            decoder.Decode(std::string_view(text).substr(second), data);
            EXPECT_EQ(data, Base64Decode(text)) << first << " " << second;
        }
}

// The bytes of whole Base64 quartets, from the alphabet's definition.
std::string ModelDecode(std::string_view text) {
    static const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string data;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        std::uint32_t group = 0;
        // The text must hold alphabet characters only: for others find returns npos, which would
        // fill the group with ones. Callers pass just what a kernel may take.
        for (size_t k = 0; k < 4; ++k)
            group = group << 6 | static_cast<std::uint32_t>(kAlphabet.find(text[i + k]));
        data += static_cast<char>(group >> 16);
        data += static_cast<char>(group >> 8);
        data += static_cast<char>(group);
    }
    return data;
}

// A kernel takes every whole group of 32 characters before the first stranger, whatever
// the stranger and wherever it stands, and decodes what it takes like the definition.
TEST(Base64, EveryKernelStopsAtTheGroupOfTheFirstStranger) {
    std::mt19937 random(7);
    std::string data(300, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random());
    const std::string clean = Base64Encode(data); // 400 characters
    for (const TBase64Kernel& kernel : AvailableBase64Kernels()) {
        if (kernel.Decode == nullptr)
            continue;
        // The positions lie on both sides of group borders, such as 31 and 32. The 400 characters
        // hold 12 whole groups, or 384 characters, so a stranger at 384 or 399 sits in the tail
        // and does not lower the count.
        for (int stranger = 0; stranger < 256; ++stranger)
            for (size_t at :
                 {size_t(0), size_t(31), size_t(32), size_t(63), size_t(64), size_t(100),
                  size_t(127), size_t(200), size_t(383), size_t(384), size_t(399)}) {
                std::string text = clean;
                text[at] = static_cast<char>(stranger);
                // The loop runs over all byte values, so some "strangers" belong to the alphabet
                // and must not stop the kernel.
                bool inAlphabet = std::isalnum(stranger) || stranger == '+' || stranger == '/';
                size_t limit = inAlphabet ? text.size() : at;
                std::string out(text.size(), '\x55');
                size_t taken = kernel.Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                             text.size(), out.data());
                SCOPED_TRACE(std::string(kernel.Name) + " stranger " + std::to_string(stranger) +
                             " at " + std::to_string(at));
                // A stranger at 100 leaves 96 characters to take, which decode to 72 bytes.
                EXPECT_EQ(taken, limit / 32 * 32);
                EXPECT_EQ(out.substr(0, taken / 4 * 3), ModelDecode(text.substr(0, taken)));
                EXPECT_EQ(out[taken / 4 * 3], '\x55'); // nothing written past what it took
            }
    }
}

// The characters of whole 3-byte groups, from the alphabet's definition.
std::string ModelEncode(std::string_view data) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i + 3 <= data.size(); i += 3) {
        // Without the casts to unsigned char a byte from 0x80 up could turn negative and overwrite
        // the other bytes of the group. One or two bytes left at the end are not encoded.
        std::uint32_t group = std::uint32_t(static_cast<unsigned char>(data[i])) << 16 |
                              std::uint32_t(static_cast<unsigned char>(data[i + 1])) << 8 |
                              static_cast<unsigned char>(data[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            text += kAlphabet[(group >> shift) & 63];
    }
    return text;
}

// Every kernel encodes whole groups of 24 bytes as the definition does, as many as it can
// read 4 bytes past, and writes nothing beyond their characters.
TEST(Base64, EveryKernelEncodesAsTheDefinition) {
    std::mt19937 random(11);
    std::string data = AllBytes();
    for (int i = 0; i < 100; ++i)
        data += static_cast<char>(random());
    for (const TBase64Kernel& kernel : AvailableBase64Kernels()) {
        if (kernel.Encode == nullptr)
            continue;
        for (size_t size = 0; size <= data.size(); ++size) {
            // The 8 extra characters keep the index of the check byte inside the buffer, even at
            // size 0.
            std::string out(size / 3 * 4 + 8, '\x55');
            size_t taken = kernel.Encode(reinterpret_cast<const unsigned char*>(data.data()), size,
                                         out.data());
            SCOPED_TRACE(std::string(kernel.Name) + " size " + std::to_string(size));
            // Size 28 is the least that holds a group and the 4 bytes read past it; size 51 still
            // gives 24, size 52 gives 48. Small sizes are split off because size - 4 would wrap
            // below 4.
            EXPECT_EQ(taken, size < 28 ? 0 : (size - 4) / 24 * 24);
            EXPECT_EQ(out.substr(0, taken / 3 * 4), ModelEncode(data.substr(0, taken)));
            EXPECT_EQ(out[taken / 3 * 4], '\x55');
        }
    }
    // Of 256 bytes a kernel takes 240, so the last 16 have to be encoded by other means.
    EXPECT_EQ(Base64Encode(AllBytes()), kAllBytesBase64);
}

// The width is a minimum, and a negative number shows as its 32-bit two's complement.
TEST(FormatHex, PadsAndNeverCuts) {
    const std::tuple<std::int32_t, int, std::string> cases[] = {
        {1, 2, "01"},    {113, 8, "00000071"},
        {256, 2, "100"}, {-1, 8, "FFFFFFFF"},
        {0, 2, "00"},    {0x7FFFFFFF, 2, "7FFFFFFF"},
        {255, 2, "FF"},  {-2147483647 - 1, 8, "80000000"}};
    for (const auto& [value, width, text] : cases)
        EXPECT_EQ(FormatHex(value, width), text) << value << " " << width;
}

// Eight digits may fill all 32 bits, so "80000000" is the lowest negative number; leading zeros do
// not count towards the limit.
TEST(HexToInt, ReadsWholeHexTexts) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"01", 1},
        {"1", 1},
        {"ff", 255},
        {"FF", 255},
        {"fF", 255},
        {"00000062", 98},
        {"0000000000FF", 255},
        {"7FFFFFFF", 2147483647},
        {"80000000", -2147483647 - 1},
        {"01\0zz"s, 1}, // the text ends at its NUL
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(HexToInt(text), value) << text;
}

TEST(HexToInt, GivesMinusOneForWhatIsNoHexNumber) {
    // "FFFFFFFF" gives -1 either way, as a number or as the sign for failure. The NUL and the "1"
    // are separate literals because "\01" would be a single octal escape; the s suffix keeps the
    // NUL in the string, which therefore reads as empty.
    const std::string cases[] = {"",
                                 " 1",
                                 "1 ",
                                 "+1",
                                 "-1",
                                 "-2",
                                 "$1",
                                 "0x1",
                                 "x1",
                                 "G1",
                                 "FFFFFFFF",
                                 "100000000",
                                 "\0"
                                 "1"s,
                                 "1.0"};
    for (const std::string& text : cases)
        EXPECT_EQ(HexToInt(text), -1) << text;
}

} // namespace
