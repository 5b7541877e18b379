// Base64 and the hex fields against plain models of their definitions.
#include "codec/uCodes.h"
#include "format/TextCodec.h"
#include "FuzzCommon.h"

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six bits at a time into an accumulator, up to the first character outside the alphabet.
std::string ModelBase64Decode(std::string_view text) {
    std::string data;
    unsigned bits = 0, pending = 0;
    for (char c : text) {
        size_t value = kAlphabet.find(c);
        if (c == '\0' || value == std::string::npos)
            break;
        bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFF;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            data += static_cast<char>(bits >> pending);
        }
    }
    return data;
}

// The whole text up to its NUL as one hex number of 1 or more digits, fitting 32 bits.
std::int32_t ModelHexToInt(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return -1;
    size_t first = text.find_first_not_of('0');
    std::string digits(first == std::string_view::npos ? "0" : text.substr(first));
    if (digits.size() > 8)
        return -1;
    return static_cast<std::int32_t>(std::stoul(digits, nullptr, 16));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = AsText(data, size);
    FUZZ_CHECK(Base64Decode(input) == ModelBase64Decode(input));
    std::string encoded = Base64Encode(input);
    FUZZ_CHECK(encoded.size() == (size * 8 + 5) / 6);
    FUZZ_CHECK(Base64Decode(encoded) == input);
    FUZZ_CHECK(HexToInt(input) == ModelHexToInt(input));
    if (size >= 4) {
        std::int32_t value = static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                       static_cast<std::uint32_t>(data[3]) << 24);
        FUZZ_CHECK(FormatHex(value, 8).size() == 8);
        FUZZ_CHECK(HexToInt(FormatHex(value, 8)) == value);
        FUZZ_CHECK(HexToInt(FormatHex(value, data[0] % 12)) == value);
    }
    return 0;
}
