// The page-size text reader against a model written from its rule: leading blanks, an
// optional sign, decimal digits or hex digits after $, 0x, 0X, x or X, nothing after;
// decimal values must fit 32 bits signed, hex ones 32 bits; -1 for anything else.
#include "FuzzCommon.h"
#include "settings/uSetting.h"

namespace {

std::int32_t Model(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool hex = false;
    for (std::string prefix : {"$", "0x", "0X", "x", "X"})
        if (!hex && text.compare(i, prefix.size(), prefix) == 0) {
            hex = true;
            i += prefix.size();
        }
    std::string digits = text.substr(std::min(i, text.size()));
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return -1;
    __int128 value = 0;
    for (char c : digits) {
        value = value * (hex ? 16 : 10) + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        if (value > 0xFFFFFFFFLL)
            return -1;
    }
    if (!hex && value > (negative ? 0x80000000LL : 0x7FFFFFFFLL))
        return -1;
    auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64)
        return 0;
    std::string text(AsText(data, size));
    FUZZ_CHECK(PageSizeFromText(text) == Model(text));
    return 0;
}
