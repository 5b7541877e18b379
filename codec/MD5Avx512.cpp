// The MD5 compression function on 32 lanes with AVX-512: two vectors of 16 lanes each, so
// that the processor overlaps two independent chains of steps where one alone would leave
// it waiting on each step's result. This unit is compiled for AVX-512 and is entered only
// when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

namespace {

using TVec16 = __m512i;

inline TVec16 Add16(TVec16 a, TVec16 b) {
    return _mm512_add_epi32(a, b);
}
inline TVec16 Set16(std::uint32_t k) {
    return _mm512_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TVec16 Rotl16(TVec16 x) {
    return _mm512_rol_epi32(x, S);
}
// The four mixing functions as three-input truth tables over (b, c, d).
inline TVec16 F16(TVec16 b, TVec16 c, TVec16 d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0xCA);
}
inline TVec16 G16(TVec16 b, TVec16 c, TVec16 d) {
    return _mm512_ternarylogic_epi32(d, b, c, 0xCA);
}
inline TVec16 H16(TVec16 b, TVec16 c, TVec16 d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x96);
}
inline TVec16 I16(TVec16 b, TVec16 c, TVec16 d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x39);
}

// The 16 blocks, one per lane, turned into 16 vectors of one message word each: a 16 x 16
// transpose of 32-bit words in four rounds of shuffles. Loading whole blocks and shuffling
// costs far less than gathering each word from 16 places.
inline void LoadWords16(const unsigned char* const* blocks, TVec16* x) {
    TVec16 rows[16], pairs[16], quads[16];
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
        TVec16 low01 = _mm512_shuffle_i32x4(quads[m], quads[4 + m], 0x44);
        TVec16 high01 = _mm512_shuffle_i32x4(quads[m], quads[4 + m], 0xEE);
        TVec16 low23 = _mm512_shuffle_i32x4(quads[8 + m], quads[12 + m], 0x44);
        TVec16 high23 = _mm512_shuffle_i32x4(quads[8 + m], quads[12 + m], 0xEE);
        x[m] = _mm512_shuffle_i32x4(low01, low23, 0x88);
        x[4 + m] = _mm512_shuffle_i32x4(low01, low23, 0xDD);
        x[8 + m] = _mm512_shuffle_i32x4(high01, high23, 0x88);
        x[12 + m] = _mm512_shuffle_i32x4(high01, high23, 0xDD);
    }
}

// Two vectors of 16 lanes, worked side by side.
struct TVec {
    TVec16 Low, High;
};

inline TVec Add(TVec a, TVec b) {
    return {Add16(a.Low, b.Low), Add16(a.High, b.High)};
}
inline TVec Set(std::uint32_t k) {
    return {Set16(k), Set16(k)};
}
template <int S>
inline TVec Rotl(TVec x) {
    return {Rotl16<S>(x.Low), Rotl16<S>(x.High)};
}
inline TVec F(TVec b, TVec c, TVec d) {
    return {F16(b.Low, c.Low, d.Low), F16(b.High, c.High, d.High)};
}
inline TVec G(TVec b, TVec c, TVec d) {
    return {G16(b.Low, c.Low, d.Low), G16(b.High, c.High, d.High)};
}
inline TVec H(TVec b, TVec c, TVec d) {
    return {H16(b.Low, c.Low, d.Low), H16(b.High, c.High, d.High)};
}
inline TVec I(TVec b, TVec c, TVec d) {
    return {I16(b.Low, c.Low, d.Low), I16(b.High, c.High, d.High)};
}
inline void LoadWords(const unsigned char* const* blocks, TVec* x) {
    TVec16 low[16], high[16];
    LoadWords16(blocks, low);
    LoadWords16(blocks + 16, high);
    for (int w = 0; w < 16; ++w)
        x[w] = {low[w], high[w]};
}
inline TVec LoadState(const std::uint32_t* p) {
    return {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 16)};
}
inline void StoreState(std::uint32_t* p, TVec v) {
    _mm512_storeu_si512(p, v.Low);
    _mm512_storeu_si512(p + 16, v.High);
}

} // namespace

#define ZOLK_MD5_LANES 32
#define ZOLK_MD5_FUNCTION Md5CompressAvx512
#define ZOLK_MD5_LOAD(p) LoadState(p)
#define ZOLK_MD5_STORE(p, v) StoreState(p, v)
#include "MD5Rounds.inc"
