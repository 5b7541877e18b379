// The MD5 compression function on 32 lanes with AVX-512: two vectors of 16 lanes each, so
// that the processor overlaps two independent chains of steps where one alone would leave
// it waiting on each step's result. This unit is compiled for AVX-512 and is entered only
// when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

#include "kernels/DigestSimd.h"
#include "kernels/MD5Steps.h"

namespace {

using TOne = __m512i;
constexpr int kOneLanes = 16;

inline TOne AddOne(TOne a, TOne b) {
    return _mm512_add_epi32(a, b);
}
inline TOne SetOne(std::uint32_t k) {
    return _mm512_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TOne RotlOne(TOne x) {
    return _mm512_rol_epi32(x, S);
}
// The four mixing functions as three-input truth tables over (b, c, d).
inline TOne FOne(TOne b, TOne c, TOne d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0xCA);
}
inline TOne GOne(TOne b, TOne c, TOne d) {
    return _mm512_ternarylogic_epi32(d, b, c, 0xCA);
}
inline TOne HOne(TOne b, TOne c, TOne d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x96);
}
inline TOne IOne(TOne b, TOne c, TOne d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x39);
}

// The 16 blocks, one per lane, turned into 16 vectors of one message word each: a 16 x 16
// transpose of 32-bit words in four rounds of shuffles. Loading whole blocks and shuffling
// costs far less than gathering each word from 16 places.
inline void LoadWordsOne(const unsigned char* const* blocks, TOne* x) {
    TOne rows[16], pairs[16], quads[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = _mm512_loadu_si512(blocks[i]);
    // Within each 128-bit part: words of two rows interleaved, then of four rows.
    for (int i = 0; i < 16; i += 2) {
        pairs[i] = _mm512_unpacklo_epi32(rows[i], rows[i + 1]);
        pairs[i + 1] = _mm512_unpackhi_epi32(rows[i], rows[i + 1]);
    }
    for (int j = 0; j < 16; j += 4) {
        quads[j] = _mm512_unpacklo_epi64(pairs[j], pairs[j + 2]);
        quads[j + 1] = _mm512_unpackhi_epi64(pairs[j], pairs[j + 2]);
        quads[j + 2] = _mm512_unpacklo_epi64(pairs[j + 1], pairs[j + 3]);
        quads[j + 3] = _mm512_unpackhi_epi64(pairs[j + 1], pairs[j + 3]);
    }
    // quads[4 * j + m], part k, holds word 4 * k + m of rows 4 * j .. 4 * j + 3; the parts
    // are transposed among the four row groups.
    for (int m = 0; m < 4; ++m) {
        TOne low01 = _mm512_shuffle_i32x4(quads[m], quads[4 + m], 0x44);
        TOne high01 = _mm512_shuffle_i32x4(quads[m], quads[4 + m], 0xEE);
        TOne low23 = _mm512_shuffle_i32x4(quads[8 + m], quads[12 + m], 0x44);
        TOne high23 = _mm512_shuffle_i32x4(quads[8 + m], quads[12 + m], 0xEE);
        x[m] = _mm512_shuffle_i32x4(low01, low23, 0x88);
        x[4 + m] = _mm512_shuffle_i32x4(low01, low23, 0xDD);
        x[8 + m] = _mm512_shuffle_i32x4(high01, high23, 0x88);
        x[12 + m] = _mm512_shuffle_i32x4(high01, high23, 0xDD);
    }
}

inline TOne LoadOne(const std::uint32_t* p) {
    return _mm512_loadu_si512(p);
}
inline void StoreOne(std::uint32_t* p, TOne v) {
    _mm512_storeu_si512(p, v);
}

#include "kernels/MD5TwoVectors.inc"

} // namespace

void Md5CompressAvx512(std::uint32_t* state, const unsigned char* const* blocks) {
    CompressLanes(state, blocks);
}
