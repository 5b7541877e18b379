#include "CodePage.h"

#include <cstdint>
#include <string_view>

#include "GbkTables.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kNothing = 0xFFFFFFFE; // a character written as no bytes

// Entry index of a table of big-endian numbers of width bytes.
std::uint32_t Entry(const char* table, std::size_t index, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(table[index * width + i]);
    return value;
}

// The length of the well-formed UTF-8 sequence at the start of text (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF),
// or 0 when none starts there.
std::size_t WellFormedLength(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto inRange = [&](std::size_t i, unsigned low, unsigned high) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return inRange(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(1, low, high) && inRange(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(1, low, high) && inRange(2, 0x80, 0xBF) && inRange(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The code point of a well-formed sequence of that length.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t length) {
    static constexpr unsigned kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t value = static_cast<unsigned char>(text[0]) & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i)
        value = value << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return value;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Appends the bytes of a code, big-endian, as many as it has (0, 1, 2 or 4).
void AppendCode(std::string& out, std::uint32_t code) {
    if (code == kNothing)
        return;
    int width = code < 0x100 ? 1 : code < 0x10000 ? 2 : 4;
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>(code >> (8 * i));
}

// GB18030's four-byte codes count on in steps of 10, 126 and 10 from 81 30 81 30 (the BMP
// beyond the two-byte codes, by table) and from 90 30 81 30 (U+10000 onwards, in order).
constexpr std::uint32_t kFourByteSpan = 10 * 126 * 10;

std::uint32_t FourByteIndex(unsigned b1, unsigned b2, unsigned b3, unsigned b4, unsigned base) {
    return ((b1 - base) * 10 + (b2 - 0x30)) * 126 * 10 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

std::uint32_t SupplementaryCode(std::uint32_t codePoint) {
    std::uint32_t index = codePoint - 0x10000;
    std::uint32_t b4 = 0x30 + index % 10, b3 = 0x81 + index / 10 % 126,
                  b2 = 0x30 + index / 1260 % 10, b1 = 0x90 + index / kFourByteSpan;
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

// The code of a code point beyond the BMP in a table of pairs, or otherwise.
std::uint32_t BeyondBmp(const char* pairs, std::uint32_t codePoint, std::uint32_t otherwise) {
    for (std::size_t i = 0; Entry(pairs, i, 4) != kNone; i += 2)
        if (Entry(pairs, i, 4) == codePoint)
            return Entry(pairs, i + 1, 4);
    return otherwise;
}

// The GBK code of a code point, kNothing, or kNone.
std::uint32_t GbkCode(std::uint32_t codePoint) {
    if (codePoint == 0)
        return 0;
    if (codePoint > 0xFFFF)
        return BeyondBmp(kGbkBeyondBmp, codePoint, kNone);
    std::uint32_t code = Entry(kGbkOfCodePoint, codePoint, 4);
    return code == 0 ? kNone : code;
}

// The GB18030 code of a code point, kNothing, or kNone.
std::uint32_t Gb18030Code(std::uint32_t codePoint) {
    if (codePoint == 0)
        return 0;
    if (codePoint > 0xFFFF)
        return BeyondBmp(kGb18030BeyondBmp, codePoint, SupplementaryCode(codePoint));
    std::uint32_t code = Entry(kGb18030OfCodePoint, codePoint, 4);
    return code == 0 ? kNone : code;
}

// The code point of the GB18030 character at the start of text and its length, or kNone.
std::uint32_t Gb18030At(std::string_view text, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned b1 = byte(0);
    length = 1;
    if (b1 < 0x80)
        return b1;
    // Code page 936 reads the single byte 0x80 as the euro sign, and writes it so.
    if (b1 == 0x80)
        return 0x20AC;
    if (b1 > 0xFE || text.size() < 2)
        return kNone;
    unsigned b2 = byte(1);
    if (b2 >= 0x40 && b2 <= 0xFE) {
        length = 2;
        return Entry(kCodePointOfGb2, (b1 - 0x81) * 191 + (b2 - 0x40), 4);
    }
    if (b2 < 0x30 || b2 > 0x39 || text.size() < 4)
        return kNone;
    unsigned b3 = byte(2), b4 = byte(3);
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39)
        return kNone;
    length = 4;
    if (b1 <= 0x84)
        return Entry(kCodePointOfGb4, FourByteIndex(b1, b2, b3, b4, 0x81), 4);
    if (b1 >= 0x90) {
        std::uint32_t index = FourByteIndex(b1, b2, b3, b4, 0x90);
        if (index <= 0x10FFFF - 0x10000)
            return 0x10000 + index;
    }
    return kNone;
}

// The code points of a valid UTF-8 text, with the length of each in UTF-8.
template <class TEach>
void EachCodePoint(std::string_view text, TEach each) {
    while (!text.empty()) {
        std::size_t length = WellFormedLength(text);
        each(DecodeUtf8(text, length), length);
        text.remove_prefix(length);
    }
}

} // namespace

std::string ValidUtf8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t length = WellFormedLength(rest);
        if (length == 0) {
            result += kReplacement;
            length = 1;
        } else {
            result.append(rest.substr(0, length));
        }
        rest.remove_prefix(length);
    }
    return result;
}

std::string Utf8ToGbk(const std::string& utf8) {
    std::string valid = ValidUtf8(utf8);
    std::string result;
    bool gbk = true;
    EachCodePoint(valid, [&](std::uint32_t codePoint, std::size_t) {
        std::uint32_t code = GbkCode(codePoint);
        if (code == kNone)
            gbk = false;
        else if (gbk)
            AppendCode(result, code);
    });
    if (gbk)
        return result;
    result.clear();
    // The few characters that GB18030 cannot write either (some of the private use area)
    // become a "?" for each of their UTF-8 bytes, as glibc's iconv has it.
    EachCodePoint(valid, [&](std::uint32_t codePoint, std::size_t length) {
        std::uint32_t code = Gb18030Code(codePoint);
        if (code == kNone)
            result.append(length, '?');
        else
            AppendCode(result, code);
    });
    return result;
}

std::string GbkToUtf8(const std::string& gbk) {
    std::string result;
    result.reserve(gbk.size());
    std::string_view rest(gbk);
    while (!rest.empty()) {
        std::size_t length = 1;
        std::uint32_t codePoint = Gb18030At(rest, length);
        if (codePoint == kNone) {
            result += kReplacement;
            length = 1;
        } else {
            AppendUtf8(result, codePoint);
        }
        rest.remove_prefix(length);
    }
    return result;
}
