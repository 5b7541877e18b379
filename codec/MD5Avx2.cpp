// The MD5 compression function on 8 lanes with AVX2. This unit is compiled for AVX2 and is
// entered only when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

namespace {

using TVec = __m256i;

inline TVec Add(TVec a, TVec b) {
    return _mm256_add_epi32(a, b);
}
inline TVec Set(std::uint32_t k) {
    return _mm256_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TVec Rotl(TVec x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
}
inline TVec F(TVec b, TVec c, TVec d) {
    return _mm256_or_si256(_mm256_and_si256(b, c), _mm256_andnot_si256(b, d));
}
inline TVec G(TVec b, TVec c, TVec d) {
    return _mm256_or_si256(_mm256_and_si256(d, b), _mm256_andnot_si256(d, c));
}
inline TVec H(TVec b, TVec c, TVec d) {
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}
inline TVec I(TVec b, TVec c, TVec d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

} // namespace

#define ZOLK_MD5_LANES 8
#define ZOLK_MD5_FUNCTION Md5CompressAvx2
#define ZOLK_MD5_GATHER(addresses, word)                                                           \
    _mm256_set_m128i(                                                                              \
        _mm256_i64gather_epi32(nullptr,                                                            \
                               _mm256_add_epi64(addresses[1], _mm256_set1_epi64x(4 * (word))), 1), \
        _mm256_i64gather_epi32(nullptr,                                                            \
                               _mm256_add_epi64(addresses[0], _mm256_set1_epi64x(4 * (word))), 1))
#define ZOLK_MD5_ADDRESSES(blocks)                                                                 \
    {                                                                                              \
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks)),                              \
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + 4))                       \
    }
#define ZOLK_MD5_LOAD(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define ZOLK_MD5_STORE(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define ZOLK_MD5_ADDRESS_TYPE __m256i
#include "MD5Rounds.inc"
