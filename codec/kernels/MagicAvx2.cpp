// The block magic and the recovery marker searched for with AVX2, 32 places per step. This
// unit is compiled for AVX2 and is entered only when the processor has it.
#include <immintrin.h>

#include "kernels/MagicLoop.h"
#include "kernels/MagicSimd.h"

namespace {

// The places among the 32 from a text where a marker opening with first and closing with
// last may start.
auto Candidates(char first, char last) {
    constexpr std::size_t kLength = 8;
    const __m256i firsts = _mm256_set1_epi8(first);
    const __m256i lasts = _mm256_set1_epi8(last);
    return [=](const char* text) {
        __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
        __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + kLength - 1));
        return static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(starts, firsts), _mm256_cmpeq_epi8(ends, lasts))));
    };
}

} // namespace

std::size_t FindMagicAvx2(const char* text, std::size_t size, std::size_t from, const char* magic) {
    return FindMagicWith(text, size, from, magic, Candidates);
}

std::size_t FindMarkersAvx2(const char* text, std::size_t size, std::size_t from, const char* one,
                            const char* other) {
    return FindMarkersWith(text, size, from, one, other, Candidates);
}
