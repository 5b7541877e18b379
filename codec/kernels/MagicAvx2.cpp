// The block magic and the recovery marker searched for with AVX2, 32 places per step. This
// unit is compiled for AVX2 and is entered only when the processor has it.
#include <cstring>
#include <immintrin.h>

#include "kernels/MagicSimd.h"

namespace {

// The first place at or after from where an 8-character marker opening with first and
// closing with last fits and matches says so, or size.
template <typename TMatches>
std::size_t FindWhere(const char* text, std::size_t size, std::size_t from, char first, char last,
                      TMatches matches) {
    constexpr std::size_t kLength = 8;
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i lasts = _mm256_set1_epi8(last);
    std::size_t at = from;
    // Places at..at+31 while the last letter of the last of them lies inside the text.
    for (; at + 32 + kLength - 1 <= size; at += 32) {
        __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
        __m256i ends =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + kLength - 1));
        auto both = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, firsts), _mm256_cmpeq_epi8(ends, lasts))));
        for (; both != 0; both &= both - 1) {
            std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
            if (matches(place))
                return place;
        }
    }
    for (; at + kLength <= size; ++at)
        if (matches(at))
            return at;
    return size;
}

} // namespace

std::size_t FindMagicAvx2(const char* text, std::size_t size, std::size_t from, const char* magic) {
    return FindWhere(text, size, from, magic[0], magic[7],
                     [&](std::size_t place) { return std::memcmp(text + place, magic, 8) == 0; });
}

std::size_t FindMarkersAvx2(const char* text, std::size_t size, std::size_t from, const char* one,
                            const char* other) {
    // Both markers open and close with the same letters, so one filter serves both.
    return FindWhere(text, size, from, one[0], one[7], [&](std::size_t place) {
        return std::memcmp(text + place, one, 8) == 0 || std::memcmp(text + place, other, 8) == 0;
    });
}
