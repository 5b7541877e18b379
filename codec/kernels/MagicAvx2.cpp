// The block magic searched for with AVX2, 32 places per step. This unit is compiled for
// AVX2 and is entered only when the processor has it.
#include <cstring>
#include <immintrin.h>

#include "kernels/MagicSimd.h"

std::size_t FindMagicAvx2(const char* text, std::size_t size, std::size_t from, const char* magic) {
    constexpr std::size_t kLength = 8;
    const __m256i first = _mm256_set1_epi8(magic[0]);
    const __m256i last = _mm256_set1_epi8(magic[kLength - 1]);
    std::size_t at = from;
    // Places at..at+31 while the last letter of the last of them lies inside the text.
    for (; at + 32 + kLength - 1 <= size; at += 32) {
        __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
        __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + kLength - 1));
        auto both = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
        for (; both != 0; both &= both - 1) {
            std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
            if (std::memcmp(text + place + 1, magic + 1, kLength - 2) == 0)
                return place;
        }
    }
    for (; at + kLength <= size; ++at)
        if (std::memcmp(text + at, magic, kLength) == 0)
            return at;
    return size;
}

std::size_t FindMarkersAvx2(const char* text, std::size_t size, std::size_t from, const char* one,
                            const char* other) {
    // Both markers open and close with the same letters, so one filter serves both.
    constexpr std::size_t kLength = 8;
    const __m256i first = _mm256_set1_epi8(one[0]);
    const __m256i last = _mm256_set1_epi8(one[kLength - 1]);
    auto either = [&](std::size_t place) {
        return std::memcmp(text + place, one, kLength) == 0 ||
               std::memcmp(text + place, other, kLength) == 0;
    };
    std::size_t at = from;
    for (; at + 32 + kLength - 1 <= size; at += 32) {
        __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
        __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + kLength - 1));
        auto both = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
        for (; both != 0; both &= both - 1) {
            std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
            if (either(place))
                return place;
        }
    }
    for (; at + kLength <= size; ++at)
        if (either(at))
            return at;
    return size;
}
