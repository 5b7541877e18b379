// The block magic and the recovery marker searched for with WebAssembly's 128-bit SIMD, 32
// places per step. This unit is compiled only for the web page (with -msimd128).
#include <cstring>
#include <wasm_simd128.h>

#include "kernels/MagicSimd.h"

namespace {

// The places among the 16 from text where a marker opening with firsts' letter and closing
// with lasts' letter may start, one bit each.
inline unsigned Candidates(const char* text, v128_t firsts, v128_t lasts) {
    constexpr std::size_t kLength = 8;
    const v128_t starts = wasm_v128_load(text);
    const v128_t ends = wasm_v128_load(text + kLength - 1);
    return wasm_i8x16_bitmask(
        wasm_v128_and(wasm_i8x16_eq(starts, firsts), wasm_i8x16_eq(ends, lasts)));
}

// The first place at or after from where an 8-character marker opening with first and
// closing with last fits and matches says so, or size.
template <typename TMatches>
std::size_t FindWhere(const char* text, std::size_t size, std::size_t from, char first, char last,
                      TMatches matches) {
    constexpr std::size_t kLength = 8;
    const v128_t firsts = wasm_i8x16_splat(first);
    const v128_t lasts = wasm_i8x16_splat(last);
    std::size_t at = from;
    // Places at..at+31 while the last letter of the last of them lies inside the text.
    for (; at + 32 + kLength - 1 <= size; at += 32) {
        unsigned both =
            Candidates(text + at, firsts, lasts) | Candidates(text + at + 16, firsts, lasts) << 16;
        for (; both != 0; both &= both - 1) {
            std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
            if (matches(place))
                return place;
        }
    }
    for (; at + kLength <= size; ++at)
        if (matches(at))
            return at;
    return size;
}

} // namespace

std::size_t FindMagicWasm128(const char* text, std::size_t size, std::size_t from,
                             const char* magic) {
    return FindWhere(text, size, from, magic[0], magic[7],
                     [&](std::size_t place) { return std::memcmp(text + place, magic, 8) == 0; });
}

std::size_t FindMarkersWasm128(const char* text, std::size_t size, std::size_t from,
                               const char* one, const char* other) {
    // Both markers open and close with the same letters, so one filter serves both.
    return FindWhere(text, size, from, one[0], one[7], [&](std::size_t place) {
        return std::memcmp(text + place, one, 8) == 0 || std::memcmp(text + place, other, 8) == 0;
    });
}
