// The block magic and the recovery marker searched for with WebAssembly's 128-bit SIMD, 32
// places per step. This unit is compiled only for the web page (with -msimd128).
#include <wasm_simd128.h>

#include "kernels/MagicLoop.h"
#include "kernels/MagicSimd.h"

namespace {

// The places among the 32 from a text where a marker opening with first and closing with
// last may start: two vectors of 16.
auto Candidates(char first, char last) {
    constexpr std::size_t kLength = 8;
    const v128_t firsts = wasm_i8x16_splat(first);
    const v128_t lasts = wasm_i8x16_splat(last);
    auto sixteen = [=](const char* text) {
        const v128_t starts = wasm_v128_load(text);
        const v128_t ends = wasm_v128_load(text + kLength - 1);
        return wasm_i8x16_bitmask(
            wasm_v128_and(wasm_i8x16_eq(starts, firsts), wasm_i8x16_eq(ends, lasts)));
    };
    return [=](const char* text) { return sixteen(text) | sixteen(text + 16) << 16; };
}

} // namespace

std::size_t FindMagicWasm128(const char* text, std::size_t size, std::size_t from,
                             const char* magic) {
    return FindMagicWith(text, size, from, magic, Candidates);
}

std::size_t FindMarkersWasm128(const char* text, std::size_t size, std::size_t from,
                               const char* one, const char* other) {
    return FindMarkersWith(text, size, from, one, other, Candidates);
}
