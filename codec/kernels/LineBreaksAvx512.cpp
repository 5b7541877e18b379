// Line breaks dropped 64 characters at a time with AVX-512 VBMI2. This unit is compiled
// for AVX-512 and is entered only when the processor has it; it uses nothing but intrinsics.
#include <cstdint>
#include <immintrin.h>

#include "kernels/LineBreakSimd.h"

std::size_t RemoveLineBreaksAvx512(const char* text, std::size_t size, char* out,
                                   std::size_t& kept) {
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    const __m512i carriageReturn = _mm512_set1_epi8('\r');
    char* at = out;
    std::size_t done = 0;
    for (; done + 64 < size; done += 64) {
        __m512i here = _mm512_loadu_si512(text + done);
        __m512i next = _mm512_loadu_si512(text + done + 1);
        __mmask64 drop =
            _mm512_cmpeq_epi8_mask(here, lineFeed) |
            (_mm512_cmpeq_epi8_mask(here, carriageReturn) & _mm512_cmpeq_epi8_mask(next, lineFeed));
        // The compressing store to memory is slow on some processors; the whole register
        // is stored instead, and what lies past the kept characters is overwritten next.
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(~drop, here));
        at += 64 - _mm_popcnt_u64(drop);
    }
    kept = static_cast<std::size_t>(at - out);
    return done;
}
