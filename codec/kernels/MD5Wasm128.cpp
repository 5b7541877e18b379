// The MD5 compression function on 8 lanes with WebAssembly's 128-bit SIMD, two vectors of 4.
// This unit is compiled only for the web page (with -msimd128), whose browsers all have it.
#include <cstdint>
#include <wasm_simd128.h>

#include "kernels/DigestSimd.h"
#include "kernels/MD5Steps.h"

namespace {

using TOne = v128_t;
constexpr int kOneLanes = 4;

inline TOne AddOne(TOne a, TOne b) {
    return wasm_i32x4_add(a, b);
}
inline TOne SetOne(std::uint32_t k) {
    return wasm_i32x4_splat(static_cast<int>(k));
}
template <int S>
inline TOne RotlOne(TOne x) {
    return wasm_v128_or(wasm_i32x4_shl(x, S), wasm_u32x4_shr(x, 32 - S));
}
// wasm_v128_andnot(a, b) is a & ~b.
inline TOne FOne(TOne b, TOne c, TOne d) {
    return wasm_v128_or(wasm_v128_and(b, c), wasm_v128_andnot(d, b));
}
inline TOne GOne(TOne b, TOne c, TOne d) {
    return wasm_v128_or(wasm_v128_and(d, b), wasm_v128_andnot(c, d));
}
inline TOne HOne(TOne b, TOne c, TOne d) {
    return wasm_v128_xor(wasm_v128_xor(b, c), d);
}
inline TOne IOne(TOne b, TOne c, TOne d) {
    return wasm_v128_xor(c, wasm_v128_or(b, wasm_v128_not(d)));
}

// Four rows of 4 words, transposed: out[w] holds word w of every row.
inline void Transpose4(const TOne* rows, TOne* out) {
    TOne low01 = wasm_i32x4_shuffle(rows[0], rows[1], 0, 4, 1, 5);
    TOne high01 = wasm_i32x4_shuffle(rows[0], rows[1], 2, 6, 3, 7);
    TOne low23 = wasm_i32x4_shuffle(rows[2], rows[3], 0, 4, 1, 5);
    TOne high23 = wasm_i32x4_shuffle(rows[2], rows[3], 2, 6, 3, 7);
    out[0] = wasm_i64x2_shuffle(low01, low23, 0, 2);
    out[1] = wasm_i64x2_shuffle(low01, low23, 1, 3);
    out[2] = wasm_i64x2_shuffle(high01, high23, 0, 2);
    out[3] = wasm_i64x2_shuffle(high01, high23, 1, 3);
}

// The 4 blocks, one per lane, turned into 16 vectors of one message word each.
inline void LoadWordsOne(const unsigned char* const* blocks, TOne* x) {
    TOne rows[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int i = 0; i < 4; ++i)
            rows[i] = wasm_v128_load(blocks[i] + 16 * quarter);
        Transpose4(rows, x + 4 * quarter);
    }
}

inline TOne LoadOne(const std::uint32_t* p) {
    return wasm_v128_load(p);
}
inline void StoreOne(std::uint32_t* p, TOne v) {
    wasm_v128_store(p, v);
}

#include "kernels/MD5TwoVectors.inc"

} // namespace

void Md5CompressWasm128(std::uint32_t* state, const unsigned char* const* blocks) {
    CompressLanes(state, blocks);
}
