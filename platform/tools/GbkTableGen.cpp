// Writes the GBK and GB18030 tables of the code page conversions as C++ source, read off
// the C library's iconv at build time, so that every build (the web one too, whose iconv
// knows no GBK) converts exactly as glibc does:
//   GbkTableGen OUTPUT.cpp
// Each table is a string literal of big-endian numbers; 0 (or 0xFFFFFFFF where 0 is a
// code) marks what has no counterpart, 0xFFFFFFFE a character that iconv writes as
// nothing (glibc drops a few, such as the tag characters U+E0000-U+E007F).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// Converts in whole; false when iconv refuses any of it.
bool Convert(iconv_t handle, const std::string& in, std::string& out) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    char* input = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[16];
    char* output = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(handle, &input, &inLeft, &output, &outLeft) == static_cast<size_t>(-1) ||
        iconv(handle, nullptr, nullptr, &output, &outLeft) == static_cast<size_t>(-1))
        return false;
    out.assign(buffer, static_cast<size_t>(output - buffer));
    return inLeft == 0;
}

constexpr std::uint32_t kNothing = 0xFFFFFFFE;

// The code iconv writes for the character, packed big-endian; kNothing for no bytes,
// none for a refusal.
std::uint32_t CodeOf(iconv_t handle, std::uint32_t codePoint, std::uint32_t none);

std::string Utf32(std::uint32_t codePoint) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>(codePoint >> (8 * i)); // UTF-32LE
    return text;
}

// The code point of a converted UTF-32LE character, or none.
std::uint32_t CodePointOf(const std::string& utf32) {
    if (utf32.size() != 4)
        return 0xFFFFFFFF;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(utf32[i]);
    return value;
}

std::uint32_t CodeOf(iconv_t handle, std::uint32_t codePoint, std::uint32_t none) {
    std::string bytes;
    if (!Convert(handle, Utf32(codePoint), bytes) || bytes.size() > 4)
        return none;
    if (bytes.empty())
        return kNothing;
    std::uint32_t code = 0;
    for (unsigned char byte : bytes)
        code = code << 8 | byte;
    return code;
}

// GB18030's own four-byte code of a character beyond the BMP.
std::uint32_t SupplementaryCode(std::uint32_t codePoint) {
    std::uint32_t index = codePoint - 0x10000;
    return (0x90 + index / 12600) << 24 | (0x30 + index / 1260 % 10) << 16 |
           (0x81 + index / 10 % 126) << 8 | (0x30 + index % 10);
}

void Write(std::ofstream& out, const char* name, const std::vector<std::uint32_t>& values,
           int width) {
    out << "extern const char " << name << "[] =\n\"";
    int column = 0;
    for (std::uint32_t value : values) {
        for (int byte = width - 1; byte >= 0; --byte) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", (value >> (8 * byte)) & 0xFF);
            out << escape;
            if (++column % 32 == 0)
                out << "\"\n\"";
        }
    }
    out << "\";\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: GbkTableGen OUTPUT.cpp\n");
        return 2;
    }
    iconv_t toGbk = iconv_open("GBK", "UTF-32LE");
    iconv_t toGb18030 = iconv_open("GB18030", "UTF-32LE");
    iconv_t fromGb18030 = iconv_open("UTF-32LE", "GB18030");
    if (toGbk == reinterpret_cast<iconv_t>(-1) || toGb18030 == reinterpret_cast<iconv_t>(-1) ||
        fromGb18030 == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "GbkTableGen: iconv knows no GBK or GB18030\n");
        return 1;
    }
    // Code point (BMP) to GBK and to GB18030: one, two or four bytes, big-endian (glibc's
    // GBK writes a few characters, such as some of the private use area, in four); 0: none.
    std::vector<std::uint32_t> gbkOf(0x10000), gb18030Of(0x10000);
    for (std::uint32_t codePoint = 1; codePoint < 0x10000; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        gbkOf[codePoint] = CodeOf(toGbk, codePoint, 0);
        gb18030Of[codePoint] = CodeOf(toGb18030, codePoint, 0);
    }
    // Beyond the BMP, pairs of code point and code, ending in 0xFFFFFFFF: what GBK writes at
    // all, and where GB18030 does not write its own four-byte code (0xFFFFFFFF: refused).
    std::vector<std::uint32_t> gbkBeyond, gb18030Beyond;
    for (std::uint32_t codePoint = 0x10000; codePoint <= 0x10FFFF; ++codePoint) {
        std::uint32_t gbk = CodeOf(toGbk, codePoint, 0xFFFFFFFF);
        if (gbk != 0xFFFFFFFF)
            gbkBeyond.insert(gbkBeyond.end(), {codePoint, gbk});
        std::uint32_t gb18030 = CodeOf(toGb18030, codePoint, 0xFFFFFFFF);
        if (gb18030 != SupplementaryCode(codePoint))
            gb18030Beyond.insert(gb18030Beyond.end(), {codePoint, gb18030});
    }
    gbkBeyond.push_back(0xFFFFFFFF);
    gb18030Beyond.push_back(0xFFFFFFFF);
    // Two-byte GB18030 codes (lead 0x81-0xFE, trail 0x40-0xFE) to code points.
    std::vector<std::uint32_t> ofGb2;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            std::string code{static_cast<char>(lead), static_cast<char>(trail)}, utf32;
            ofGb2.push_back(Convert(fromGb18030, code, utf32) ? CodePointOf(utf32) : 0xFFFFFFFF);
        }
    // Four-byte GB18030 codes 81 30 81 30 to 84 39 FE 39 (the rest of the BMP).
    std::vector<std::uint32_t> ofGb4;
    for (int b1 = 0x81; b1 <= 0x84; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    std::string code{static_cast<char>(b1), static_cast<char>(b2),
                                     static_cast<char>(b3), static_cast<char>(b4)},
                        utf32;
                    ofGb4.push_back(Convert(fromGb18030, code, utf32) ? CodePointOf(utf32)
                                                                      : 0xFFFFFFFF);
                }
    for (iconv_t handle : {toGbk, toGb18030, fromGb18030})
        iconv_close(handle);
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated by GbkTableGen from the C library's iconv; not to be edited.\n";
    Write(out, "kGbkOfCodePoint", gbkOf, 4);
    Write(out, "kGb18030OfCodePoint", gb18030Of, 4);
    Write(out, "kGbkBeyondBmp", gbkBeyond, 4);
    Write(out, "kGb18030BeyondBmp", gb18030Beyond, 4);
    Write(out, "kCodePointOfGb2", ofGb2, 4);
    Write(out, "kCodePointOfGb4", ofGb4, 4);
    out.close();
    if (!out) {
        std::fprintf(stderr, "GbkTableGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
