// The MD5 compression function on 16 lanes with AVX2, two vectors of 8. This unit is compiled for
// AVX2 and is entered only when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

namespace {

using TVec8 = __m256i;

inline TVec8 Add8(TVec8 a, TVec8 b) {
    return _mm256_add_epi32(a, b);
}
inline TVec8 Set8(std::uint32_t k) {
    return _mm256_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TVec8 Rotl8(TVec8 x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
}
inline TVec8 F8(TVec8 b, TVec8 c, TVec8 d) {
    return _mm256_or_si256(_mm256_and_si256(b, c), _mm256_andnot_si256(b, d));
}
inline TVec8 G8(TVec8 b, TVec8 c, TVec8 d) {
    return _mm256_or_si256(_mm256_and_si256(d, b), _mm256_andnot_si256(d, c));
}
inline TVec8 H8(TVec8 b, TVec8 c, TVec8 d) {
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}
inline TVec8 I8(TVec8 b, TVec8 c, TVec8 d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

// Eight vectors of 8 words from 8 rows, transposed: out[w] holds word w of every row.
inline void Transpose8(const TVec8* rows, TVec8* out) {
    TVec8 pairs[8], quads[8];
    for (int i = 0; i < 8; i += 2) {
        pairs[i] = _mm256_unpacklo_epi32(rows[i], rows[i + 1]);
        pairs[i + 1] = _mm256_unpackhi_epi32(rows[i], rows[i + 1]);
    }
    for (int j = 0; j < 8; j += 4) {
        quads[j] = _mm256_unpacklo_epi64(pairs[j], pairs[j + 2]);
        quads[j + 1] = _mm256_unpackhi_epi64(pairs[j], pairs[j + 2]);
        quads[j + 2] = _mm256_unpacklo_epi64(pairs[j + 1], pairs[j + 3]);
        quads[j + 3] = _mm256_unpackhi_epi64(pairs[j + 1], pairs[j + 3]);
    }
    // quads[4 * j + m], half k, holds word 4 * k + m of rows 4 * j .. 4 * j + 3.
    for (int m = 0; m < 4; ++m) {
        out[m] = _mm256_permute2x128_si256(quads[m], quads[4 + m], 0x20);
        out[4 + m] = _mm256_permute2x128_si256(quads[m], quads[4 + m], 0x31);
    }
}

// The 8 blocks, one per lane, turned into 16 vectors of one message word each: loading
// whole blocks and shuffling costs far less than gathering each word from 8 places.
inline void LoadWords8(const unsigned char* const* blocks, TVec8* x) {
    TVec8 rows[8];
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 8; ++i)
            rows[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[i] + 32 * half));
        Transpose8(rows, x + 8 * half);
    }
}

// Two vectors of 8 lanes, worked side by side so that two independent chains of steps
// overlap.
struct TVec {
    TVec8 Low, High;
};

inline TVec Add(TVec a, TVec b) {
    return {Add8(a.Low, b.Low), Add8(a.High, b.High)};
}
inline TVec Set(std::uint32_t k) {
    return {Set8(k), Set8(k)};
}
template <int S>
inline TVec Rotl(TVec x) {
    return {Rotl8<S>(x.Low), Rotl8<S>(x.High)};
}
inline TVec F(TVec b, TVec c, TVec d) {
    return {F8(b.Low, c.Low, d.Low), F8(b.High, c.High, d.High)};
}
inline TVec G(TVec b, TVec c, TVec d) {
    return {G8(b.Low, c.Low, d.Low), G8(b.High, c.High, d.High)};
}
inline TVec H(TVec b, TVec c, TVec d) {
    return {H8(b.Low, c.Low, d.Low), H8(b.High, c.High, d.High)};
}
inline TVec I(TVec b, TVec c, TVec d) {
    return {I8(b.Low, c.Low, d.Low), I8(b.High, c.High, d.High)};
}
inline void LoadWords(const unsigned char* const* blocks, TVec* x) {
    TVec8 low[16], high[16];
    LoadWords8(blocks, low);
    LoadWords8(blocks + 8, high);
    for (int w = 0; w < 16; ++w)
        x[w] = {low[w], high[w]};
}
inline TVec LoadState(const std::uint32_t* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))};
}
inline void StoreState(std::uint32_t* p, TVec v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.Low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), v.High);
}

} // namespace

#define ZOLK_MD5_LANES 16
#define ZOLK_MD5_FUNCTION Md5CompressAvx2
#define ZOLK_MD5_LOAD(p) LoadState(p)
#define ZOLK_MD5_STORE(p, v) StoreState(p, v)
#include "MD5Rounds.inc"
