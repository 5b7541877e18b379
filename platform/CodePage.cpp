#include "CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <string_view>

#include "TError.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Owns one iconv descriptor.
class TConverter {
public:
    TConverter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw TError(std::string("No conversion from ") + from + " to " + to);
    }
    ~TConverter() { iconv_close(FHandle); }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    // Converts the whole input. On an invalid or incomplete sequence it either gives up
    // (returns false) or, when a replacement is given, writes it and skips one byte.
    bool Convert(const std::string& input, std::string& output, const char* replacement) {
        output.clear();
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, out - buffer);
            if (result != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            if (replacement == nullptr)
                return false;
            output += replacement;
            ++in;
            --inLeft;
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t FHandle;
};

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence at the start of text (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF),
// or 0 when none starts there.
size_t WellFormedLength(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    auto inRange = [&](size_t i, unsigned low, unsigned high) {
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

} // namespace

std::string ValidUtf8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t length = WellFormedLength(rest);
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
    if (TConverter("GBK", "UTF-8").Convert(valid, result, nullptr))
        return result;
    TConverter("GB18030", "UTF-8").Convert(valid, result, "?");
    return result;
}

std::string GbkToUtf8(const std::string& gbk) {
    std::string result;
    TConverter("UTF-8", "GB18030").Convert(gbk, result, kReplacement);
    return result;
}
