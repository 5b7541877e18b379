#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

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

std::string ValidUtf8(const std::string& text) {
    std::string result;
    TConverter("UTF-8", "UTF-8").Convert(text, result, kReplacement);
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
