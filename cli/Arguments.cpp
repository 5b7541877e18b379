#include "Arguments.h"

#include <charconv>

std::int32_t ParseNumber(const std::string& text, const std::string& what) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw TUsageError("invalid " + what + ": " + text);
    return value;
}
