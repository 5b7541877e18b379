// The table-driven code page conversions against the C library's iconv, which the tables
// were read off: every code point one way, every one-, two- and four-byte code the other.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <string>

#include "platform/CodePage.h"

namespace {

// iconv as the conversions used it before the tables: a replacement (when given) for each
// byte it refuses, the rest converted.
class TIconv {
public:
    TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    bool Convert(const std::string& input, std::string& output, const char* replacement) {
        output.clear();
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char buffer[64];
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<size_t>(out - buffer));
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            if (replacement == nullptr)
                return false;
            // GB18030 has no character 0x80; code page 936, which writes the euro sign so,
            // reads it back as that.
            output += FEuroFor80 && *in == '\x80' ? "\xE2\x82\xAC" : replacement;
            ++in;
            --inLeft;
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

    bool FEuroFor80 = false;

private:
    iconv_t FHandle;
};

// The UTF-8 of a code point, as iconv writes it.
std::string Utf8Of(std::uint32_t codePoint) {
    static TIconv fromUtf32("UTF-8", "UTF-32LE");
    std::string utf32, utf8;
    for (int i = 0; i < 4; ++i)
        utf32 += static_cast<char>(codePoint >> (8 * i));
    fromUtf32.Convert(utf32, utf8, nullptr);
    return utf8;
}

const char kReplacement[] = "\xEF\xBF\xBD";

} // namespace

TEST(CodePage, EveryCodePointIsWrittenAsIconvWritesIt) {
    TIconv toGbk("GBK", "UTF-8"), toGb18030("GB18030", "UTF-8");
    int differences = 0;
    for (std::uint32_t codePoint = 0; codePoint <= 0x10FFFF && differences < 10; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        std::string utf8 = Utf8Of(codePoint), expected;
        if (!toGbk.Convert(utf8, expected, nullptr))
            toGb18030.Convert(utf8, expected, "?");
        if (Utf8ToGbk(utf8) != expected) {
            ++differences;
            ADD_FAILURE() << "U+" << std::hex << codePoint;
        }
    }
    // A text with one character outside GBK is written in GB18030 whole.
    std::string mixed = Utf8Of(0x4E2D) + Utf8Of(0x1F600), expected;
    toGb18030.Convert(mixed, expected, "?");
    EXPECT_EQ(Utf8ToGbk(mixed), expected);
}

TEST(CodePage, EveryCodeIsReadAsIconvReadsIt) {
    TIconv fromGb18030("UTF-8", "GB18030");
    fromGb18030.FEuroFor80 = true;
    int differences = 0;
    auto check = [&](const std::string& code) {
        std::string expected;
        fromGb18030.Convert(code, expected, kReplacement);

        if (GbkToUtf8(code) != expected && ++differences <= 10)
            ADD_FAILURE() << ::testing::PrintToString(code);
    };
    for (int b1 = 0; b1 <= 0xFF; ++b1) {
        check(std::string(1, static_cast<char>(b1)));
        for (int b2 = 0; b2 <= 0xFF; ++b2) {
            std::string two{static_cast<char>(b1), static_cast<char>(b2)};
            if (b1 >= 0x81 && b1 <= 0xFE)
                check(two);
            if (b1 < 0x81 || b1 > 0xFE || b2 < 0x30 || b2 > 0x39)
                continue;
            for (int b3 = 0x80; b3 <= 0xFF; ++b3)
                for (int b4 = 0x2F; b4 <= 0x3A; ++b4)
                    check(two + static_cast<char>(b3) + static_cast<char>(b4));
        }
    }
    // Cut short, and followed by what comes next.
    for (const char* code :
         {"\x81", "\x81\x30", "\x81\x30\x81", "\x90\x30\x81\x30x", "\xE3\x32\x9A\x36"})
        check(code);
}

// A name that went out in code page 936 comes back as it went.
TEST(CodePage, NamesComeBackAsTheyWent) {
    for (const std::string name : {"价格 €5.txt", "€", "a€€b", "中文€.txt"}) {
        EXPECT_EQ(GbkToUtf8(Utf8ToGbk(name)), name) << name;
    }
    EXPECT_EQ(Utf8ToGbk("€"), "\x80");
}
