// The MD5 compression function on 16 lanes with AVX-512. This unit is compiled for
// AVX-512 and is entered only when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

namespace {

using TVec = __m512i;

inline TVec Add(TVec a, TVec b) {
    return _mm512_add_epi32(a, b);
}
inline TVec Set(std::uint32_t k) {
    return _mm512_set1_epi32(static_cast<int>(k));
}
template <int S>
inline TVec Rotl(TVec x) {
    return _mm512_rol_epi32(x, S);
}
// The four mixing functions as three-input truth tables over (b, c, d).
inline TVec F(TVec b, TVec c, TVec d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0xCA);
}
inline TVec G(TVec b, TVec c, TVec d) {
    return _mm512_ternarylogic_epi32(d, b, c, 0xCA);
}
inline TVec H(TVec b, TVec c, TVec d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x96);
}
inline TVec I(TVec b, TVec c, TVec d) {
    return _mm512_ternarylogic_epi32(b, c, d, 0x39);
}

} // namespace

#define ZOLK_MD5_LANES 16
#define ZOLK_MD5_FUNCTION Md5CompressAvx512
#define ZOLK_MD5_GATHER(addresses, word)                                                           \
    _mm512_inserti64x4(                                                                            \
        _mm512_castsi256_si512(_mm512_i64gather_epi32(                                             \
            _mm512_add_epi64(addresses[0], _mm512_set1_epi64(4 * (word))), nullptr, 1)),           \
        _mm512_i64gather_epi32(_mm512_add_epi64(addresses[1], _mm512_set1_epi64(4 * (word))),      \
                               nullptr, 1),                                                        \
        1)
#define ZOLK_MD5_ADDRESSES(blocks)                                                                 \
    { _mm512_loadu_si512(blocks), _mm512_loadu_si512(blocks + 8) }
#define ZOLK_MD5_LOAD(p) _mm512_loadu_si512(p)
#define ZOLK_MD5_STORE(p, v) _mm512_storeu_si512(p, v)
#define ZOLK_MD5_ADDRESS_TYPE __m512i
#include "MD5Rounds.inc"
