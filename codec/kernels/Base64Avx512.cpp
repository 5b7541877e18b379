// Base64 decoding with AVX-512 VBMI: 64 characters to 48 bytes per step, the values looked
// up in a 128-entry table by one byte permutation. This unit is compiled for AVX-512 VBMI
// and is entered only when the processor has it; it uses nothing but intrinsics.
#include <array>
#include <cstdint>
#include <immintrin.h>

#include "kernels/Base64Simd.h"

namespace {

// The 6-bit value of each ASCII character; 0x80 marks those outside the alphabet.
constexpr std::array<std::uint8_t, 128> MakeTable() {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::uint8_t, 128> table{};
    for (auto& value : table)
        value = 0x80;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}
alignas(64) constexpr std::array<std::uint8_t, 128> kTable = MakeTable();

// Where each of the 48 bytes comes from once every 32-bit word holds the 24 bits of its four
// characters: the word's bytes 2, 1, 0, most significant first.
constexpr std::array<std::uint8_t, 64> MakeOrder() {
    std::array<std::uint8_t, 64> order{};
    for (int j = 0; j < 48; ++j)
        order[j] = static_cast<std::uint8_t>(j / 3 * 4 + 2 - j % 3);
    return order;
}
alignas(64) constexpr std::array<std::uint8_t, 64> kOrder = MakeOrder();

} // namespace

std::size_t Base64DecodeAvx512(const unsigned char* text, std::size_t size, char* out) {
    const __m512i low = _mm512_load_si512(kTable.data());
    const __m512i high = _mm512_load_si512(kTable.data() + 64);
    const __m512i order = _mm512_load_si512(kOrder.data());
    std::size_t done = 0;
    for (; done + 64 <= size; done += 64, out += 48) {
        __m512i characters = _mm512_loadu_si512(text + done);
        // The permutation reads seven bits of each character; a character from 0x80 on keeps
        // its own high bit, and so fails like one the table marks.
        __m512i values = _mm512_permutex2var_epi8(low, characters, high);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, characters)) != 0)
            break;
        // a b c d -> (a << 6 | b), (c << 6 | d) -> a << 18 | b << 12 | c << 6 | d
        __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        __m512i words = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_mask_storeu_epi8(out, (std::uint64_t(1) << 48) - 1,
                                _mm512_permutexvar_epi8(order, words));
    }
    // The group of 64 that holds a stranger, and the last characters, go in groups of 32.
    return done + Base64DecodeAvx2(text + done, size - done, out);
}
