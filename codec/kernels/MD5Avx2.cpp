// The MD5 compression function on 16 lanes with AVX2, two vectors of 8. This unit is compiled for
// AVX2 and is entered only when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

#include "kernels/DigestSimd.h"
#include "kernels/MD5Steps.h"

namespace {

using TOne = __m256i;
constexpr int kOneLanes = 8;

inline TOne AddOne(TOne a, TOne b) {
    return _mm256_add_epi32(a, b);
}
inline TOne SetOne(std::uint32_t k) {
    return _mm256_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TOne RotlOne(TOne x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
}
inline TOne FOne(TOne b, TOne c, TOne d) {
    return _mm256_or_si256(_mm256_and_si256(b, c), _mm256_andnot_si256(b, d));
}
inline TOne GOne(TOne b, TOne c, TOne d) {
    return _mm256_or_si256(_mm256_and_si256(d, b), _mm256_andnot_si256(d, c));
}
inline TOne HOne(TOne b, TOne c, TOne d) {
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}
inline TOne IOne(TOne b, TOne c, TOne d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

// Eight vectors of 8 words from 8 rows, transposed: out[w] holds word w of every row.
inline void Transpose8(const TOne* rows, TOne* out) {
    TOne pairs[8], quads[8];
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
inline void LoadWordsOne(const unsigned char* const* blocks, TOne* x) {
    TOne rows[8];
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 8; ++i)
            rows[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[i] + 32 * half));
        Transpose8(rows, x + 8 * half);
    }
}

inline TOne LoadOne(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void StoreOne(std::uint32_t* p, TOne v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

#include "kernels/MD5TwoVectors.inc"

} // namespace

void Md5CompressAvx2(std::uint32_t* state, const unsigned char* const* blocks) {
    CompressLanes(state, blocks);
}
