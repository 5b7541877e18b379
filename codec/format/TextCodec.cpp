// Base64 and the hex fields of the block format.
#include "format/TextCodec.h"

#include <array>

#include "kernels/Base64Kernels.h"
#include "kernels/Base64Simd.h"
#include "kernels/CpuFeatures.h"
#include "platform/Hex.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each byte, or -1 for a byte outside the alphabet.
constexpr std::array<std::int8_t, 256> MakeValues() {
    std::array<std::int8_t, 256> values{};
    // Zero is the value of 'A', so the unused entries need a mark of their own.
    for (auto& value : values)
        value = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}
constexpr std::array<std::int8_t, 256> kValues = MakeValues();

// The choice is made once, on the first call. The list is never empty, since the portable entry is
// always added.
const TBase64Kernel& FastestKernel() {
    static const TBase64Kernel kFastest = AvailableBase64Kernels().front();
    return kFastest;
}

} // namespace

// The order is a ranking, as FastestKernel takes the front entry. The AVX-512 entry asks for AVX2
// as well because it encodes with the AVX2 kernel and its decoder hands the tail to the AVX2 one.
std::vector<TBase64Kernel> AvailableBase64Kernels() {
    std::vector<TBase64Kernel> kernels;
#if ZOLK_KERNELS
    const TProcessorFeatures& processor = ProcessorFeatures();
    if (processor.FAvx512Vbmi && processor.FAvx512BW && processor.FAvx2)
        kernels.push_back({"avx512vbmi", Base64DecodeAvx512, Base64EncodeAvx2});
    if (processor.FAvx2)
        kernels.push_back({"avx2", Base64DecodeAvx2, Base64EncodeAvx2});
#endif
#if defined(__wasm_simd128__)
    kernels.push_back({"wasm128", Base64DecodeWasm128, Base64EncodeWasm128});
#endif
    // Null kernels send the encoder and decoder straight to their plain loops.
    kernels.push_back({"portable", nullptr, nullptr});
    return kernels;
}

bool IsBase64Character(char c) {
    return kValues[static_cast<unsigned char>(c)] >= 0;
}

void Base64EncodeTo(std::string_view data, std::string& text) {
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    size_t size = data.size();
    size_t start = text.size();
    // Rounds up to whole characters: 1 byte gives 13 / 6 = 2, 2 bytes give 3, and 3 bytes give 4.
    text.resize(start + (size * 8 + 5) / 6);
    char* out = text.data() + start;
    size_t i = 0;
    if (TBase64EncodeKernel kernel = FastestKernel().Encode) {
        // The kernel returns how many bytes it took, which has to be a multiple of 3 for the
        // output position to follow from it. The loop below takes over from there.
        i = kernel(in, size, out);
        out += i / 3 * 4;
    }
    for (; i + 3 <= size; i += 3) {
        std::uint32_t group =
            std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    // One or two bytes left give two or three characters, the missing bits being zero.
    if (size - i == 1) {
        *out++ = kAlphabet[in[i] >> 2];
        *out++ = kAlphabet[(in[i] & 3) << 4];
    } else if (size - i == 2) {
        *out++ = kAlphabet[in[i] >> 2];
        *out++ = kAlphabet[(in[i] & 3) << 4 | in[i + 1] >> 4];
        *out++ = kAlphabet[(in[i + 1] & 15) << 2];
    }
}

std::string Base64Encode(std::string_view data) {
    std::string text;
    Base64EncodeTo(data, text);
    return text;
}

// Bits left by one piece wait in FBits for the next. "QU" gives "A" and leaves 4 bits pending;
// "JD" then completes "B" and "C", going through the slow loop because the quartets no longer
// start on a byte boundary.
void TBase64Decoder::Decode(std::string_view piece, std::string& output) {
    if (FStopped)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(piece.data());
    size_t size = piece.size();
    size_t i = 0;
    // Whole quartets while no bits are pending: four characters give three bytes.
    if (FBitCount == 0) {
        size_t start = output.size();
        // Room for every whole quartet, written through a raw pointer; the resize after the loop
        // cuts off what an early stop left unused.
        output.resize(start + size / 4 * 3);
        char* out = output.data() + start;
        if (TBase64DecodeKernel kernel = FastestKernel().Decode) {
            i = kernel(in, size, out);
            out += i / 4 * 3;
        }
        for (; i + 4 <= size; i += 4) {
            int a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]],
                d = kValues[in[i + 3]];
            // A value of -1 makes the whole OR negative. The quartet is then left to the loop
            // below, which still uses the characters before the stranger: "QUI=" gives "AB".
            if ((a | b | c | d) < 0)
                break;
            std::uint32_t group = std::uint32_t(a) << 18 | b << 12 | c << 6 | d;
            *out++ = static_cast<char>(group >> 16);
            *out++ = static_cast<char>(group >> 8);
            *out++ = static_cast<char>(group);
        }
        output.resize(out - output.data());
    }
    // The rest one character at a time, up to the first one outside the alphabet.
    for (; i < size; ++i) {
        int value = kValues[in[i]];
        if (value < 0) {
            FStopped = true;
            return;
        }
        // At most 6 pending bits and 6 new ones matter here; the mask keeps bits already written
        // out from piling up.
        FBits = (FBits << 6 | value) & 0x3FFF;
        FBitCount += 6;
        if (FBitCount >= 8) {
            FBitCount -= 8;
            // The shift leaves the newer bits pending, and the cast drops the older ones above the
            // byte.
            output += static_cast<char>(FBits >> FBitCount);
        }
    }
}

std::string Base64Decode(std::string_view text) {
    std::string data;
    // The 2 extra bytes cover a last group of 2 or 3 characters, which gives 1 or 2 bytes.
    data.reserve(text.size() / 4 * 3 + 2);
    TBase64Decoder().Decode(text, data);
    return data;
}

std::string FormatHex(std::int32_t value, int width) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Unsigned, so that the shift brings in zeros and the loop ends for negative values: -1 gives
    // FFFFFFFF.
    auto bits = static_cast<std::uint32_t>(value);
    std::string digits;
    // The body runs at least once, so that 0 yields a digit even at width 0.
    do {
        digits.insert(digits.begin(), kDigits[bits & 15]);
        bits >>= 4;
    } while (bits != 0);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::int32_t HexToInt(std::string_view text) {
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (text.empty())
        return -1;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0)
            return -1;
        value = value << 4 | static_cast<unsigned>(digit);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is,
        // and leading zeros do no harm: "0000000001" reads as 1.
        if (value > 0xFFFFFFFFu)
            return -1;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
