// Base64 with AVX2: 32 characters to 24 bytes per step and back. This unit is compiled for
// AVX2 and is entered only when the processor has it; it uses nothing but intrinsics.
#include <immintrin.h>

#include "kernels/Base64Simd.h"

namespace {

inline __m256i Byte(char value) {
    return _mm256_set1_epi8(value);
}

// Whether each byte lies in [low, high]. Bytes from 0x80 on compare as negative and so lie
// in no range of the alphabet.
inline __m256i InRange(__m256i text, char low, char high) {
    return _mm256_and_si256(_mm256_cmpgt_epi8(text, Byte(static_cast<char>(low - 1))),
                            _mm256_cmpgt_epi8(Byte(static_cast<char>(high + 1)), text));
}

// The 6-bit values of 32 characters; false when any of them is outside the alphabet.
inline bool Values(__m256i text, __m256i& values) {
    __m256i upper = InRange(text, 'A', 'Z');
    __m256i lower = InRange(text, 'a', 'z');
    __m256i digit = InRange(text, '0', '9');
    __m256i plus = _mm256_cmpeq_epi8(text, Byte('+'));
    __m256i slash = _mm256_cmpeq_epi8(text, Byte('/'));
    __m256i valid = _mm256_or_si256(_mm256_or_si256(upper, lower),
                                    _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
    if (_mm256_movemask_epi8(valid) != -1)
        return false;
    // What each range adds to a character to give its value: A-Z 0.., a-z 26.., 0-9 52..,
    // '+' 62, '/' 63.
    __m256i offset =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(upper, Byte(-'A')),
                                        _mm256_and_si256(lower, Byte(26 - 'a'))),
                        _mm256_or_si256(_mm256_and_si256(digit, Byte(52 - '0')),
                                        _mm256_or_si256(_mm256_and_si256(plus, Byte(62 - '+')),
                                                        _mm256_and_si256(slash, Byte(63 - '/')))));
    values = _mm256_add_epi8(text, offset);
    return true;
}

// Four values per 32-bit word become its three bytes, most significant first, and the
// eight words' 24 bytes are stored one after another.
inline void Pack(__m256i values, char* out) {
    // a b c d -> (a << 6 | b), (c << 6 | d) -> a << 18 | b << 12 | c << 6 | d
    __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m256i bytes = _mm256_shuffle_epi8(words, order);
    bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
}

// Eight groups of three bytes, four to each 128-bit half, become 32 characters.
inline __m256i Encode24(const unsigned char* data) {
    // Each half holds 12 bytes; each 32-bit word gets the bytes b1 b0 b2 b1 of its group, so
    // that its two 16-bit halves read b0b1 and b1b2 most significant first.
    __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 12)), 1);
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                                            2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    __m256i words = _mm256_shuffle_epi8(bytes, spread);
    // The first and third values by a high multiply (a right shift of each 16-bit half),
    // the second and fourth by a low one (a left shift), each into its own byte.
    __m256i firstThird = _mm256_mulhi_epu16(_mm256_and_si256(words, _mm256_set1_epi32(0x0FC0FC00)),
                                            _mm256_set1_epi32(0x04000040));
    __m256i secondFourth = _mm256_mullo_epi16(
        _mm256_and_si256(words, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
    __m256i values = _mm256_or_si256(firstThird, secondFourth);
    // Value to character: A-Z from 0, a-z from 26, 0-9 from 52, then '+' and '/'.
    __m256i offset = _mm256_add_epi8(
        _mm256_add_epi8(
            Byte('A'), _mm256_and_si256(_mm256_cmpgt_epi8(values, Byte(25)), Byte('a' - 26 - 'A'))),
        _mm256_add_epi8(
            _mm256_and_si256(_mm256_cmpgt_epi8(values, Byte(51)), Byte('0' - 52 - ('a' - 26))),
            _mm256_add_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(values, Byte(62)), Byte('+' - 62 - ('0' - 52))),
                _mm256_and_si256(_mm256_cmpeq_epi8(values, Byte(63)),
                                 Byte('/' - 63 - ('0' - 52))))));
    return _mm256_add_epi8(values, offset);
}

} // namespace

std::size_t Base64EncodeAvx2(const unsigned char* data, std::size_t size, char* out) {
    std::size_t done = 0;
    // The second half's load reads 4 bytes past the group.
    for (; done + 28 <= size; done += 24, out += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Encode24(data + done));
    return done;
}

std::size_t Base64DecodeAvx2(const unsigned char* text, std::size_t size, char* out) {
    std::size_t done = 0;
    for (; done + 32 <= size; done += 32, out += 24) {
        __m256i values;
        if (!Values(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + done)), values))
            break;
        Pack(values, out);
    }
    return done;
}
