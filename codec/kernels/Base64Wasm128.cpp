// Base64 with WebAssembly's 128-bit SIMD: 32 characters to 24 bytes per step, and 24 bytes
// to 32 characters. This unit is compiled only for the web page (with -msimd128).
#include <wasm_simd128.h>

#include "kernels/Base64Simd.h"

namespace {

inline v128_t Byte(char value) {
    return wasm_i8x16_splat(value);
}

// Whether each byte lies in [low, high]. Bytes from 0x80 on compare as negative and so lie
// in no range of the alphabet.
inline v128_t InRange(v128_t text, char low, char high) {
    return wasm_v128_and(wasm_i8x16_ge(text, Byte(low)), wasm_i8x16_le(text, Byte(high)));
}

// The 6-bit values of 16 characters; false when any of them is outside the alphabet.
inline bool Values(v128_t text, v128_t& values) {
    v128_t upper = InRange(text, 'A', 'Z');
    v128_t lower = InRange(text, 'a', 'z');
    v128_t digit = InRange(text, '0', '9');
    v128_t plus = wasm_i8x16_eq(text, Byte('+'));
    v128_t slash = wasm_i8x16_eq(text, Byte('/'));
    v128_t valid =
        wasm_v128_or(wasm_v128_or(upper, lower), wasm_v128_or(digit, wasm_v128_or(plus, slash)));
    if (!wasm_i8x16_all_true(valid))
        return false;
    // What each range adds to a character to give its value: A-Z 0.., a-z 26.., 0-9 52..,
    // '+' 62, '/' 63.
    v128_t offset = wasm_v128_or(
        wasm_v128_or(wasm_v128_and(upper, Byte(-'A')), wasm_v128_and(lower, Byte(26 - 'a'))),
        wasm_v128_or(wasm_v128_and(digit, Byte(52 - '0')),
                     wasm_v128_or(wasm_v128_and(plus, Byte(62 - '+')),
                                  wasm_v128_and(slash, Byte(63 - '/')))));
    values = wasm_i8x16_add(text, offset);
    return true;
}

// Four values per 32-bit word become its three bytes, most significant first; the four
// words' 12 bytes are stored one after another.
inline void Pack(v128_t values, char* out) {
    // a b c d -> (a << 6 | b), (c << 6 | d) -> a << 18 | b << 12 | c << 6 | d
    v128_t pairs = wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(values, wasm_i16x8_splat(0x00FF)), 6),
                                wasm_u16x8_shr(values, 8));
    v128_t words = wasm_v128_or(wasm_i32x4_shl(wasm_v128_and(pairs, wasm_i32x4_splat(0xFFFF)), 12),
                                wasm_u32x4_shr(pairs, 16));
    v128_t bytes = wasm_i8x16_swizzle(
        words, wasm_i8x16_make(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    wasm_v128_store64_lane(out, bytes, 0);
    wasm_v128_store32_lane(out + 8, bytes, 2);
}

// Four groups of three bytes become 16 characters.
inline v128_t Encode12(const unsigned char* data) {
    // Each 32-bit word gets the bytes b1 b0 b2 b1 of its group, so that its two 16-bit
    // halves read b0b1 and b1b2 most significant first.
    v128_t bytes = wasm_v128_load(data);
    v128_t words = wasm_i8x16_swizzle(
        bytes, wasm_i8x16_make(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    // The first value is the top 6 bits of b0b1, the second the next 6 of it; the third and
    // fourth likewise from b1b2's low 12 bits. Each goes to its own byte.
    v128_t first = wasm_u32x4_shr(wasm_v128_and(words, wasm_i32x4_splat(0x0000FC00)), 10);
    v128_t second = wasm_i32x4_shl(wasm_v128_and(words, wasm_i32x4_splat(0x000003F0)), 4);
    v128_t third = wasm_u32x4_shr(wasm_v128_and(words, wasm_i32x4_splat(0x0FC00000)), 6);
    v128_t fourth = wasm_i32x4_shl(wasm_v128_and(words, wasm_i32x4_splat(0x003F0000)), 8);
    v128_t values = wasm_v128_or(wasm_v128_or(first, second), wasm_v128_or(third, fourth));
    // Value to character: A-Z from 0, a-z from 26, 0-9 from 52, then '+' and '/'.
    v128_t offset = wasm_i8x16_add(
        wasm_i8x16_add(Byte('A'),
                       wasm_v128_and(wasm_i8x16_gt(values, Byte(25)), Byte('a' - 26 - 'A'))),
        wasm_i8x16_add(
            wasm_v128_and(wasm_i8x16_gt(values, Byte(51)), Byte('0' - 52 - ('a' - 26))),
            wasm_i8x16_add(
                wasm_v128_and(wasm_i8x16_eq(values, Byte(62)), Byte('+' - 62 - ('0' - 52))),
                wasm_v128_and(wasm_i8x16_eq(values, Byte(63)), Byte('/' - 63 - ('0' - 52))))));
    return wasm_i8x16_add(values, offset);
}

} // namespace

std::size_t Base64EncodeWasm128(const unsigned char* data, std::size_t size, char* out) {
    std::size_t done = 0;
    // Each load reads 4 bytes past the 12 it encodes.
    for (; done + 28 <= size; done += 24, out += 32) {
        wasm_v128_store(out, Encode12(data + done));
        wasm_v128_store(out + 16, Encode12(data + done + 12));
    }
    return done;
}

std::size_t Base64DecodeWasm128(const unsigned char* text, std::size_t size, char* out) {
    std::size_t done = 0;
    for (; done + 32 <= size; done += 32, out += 24) {
        v128_t low, high;
        if (!Values(wasm_v128_load(text + done), low) ||
            !Values(wasm_v128_load(text + done + 16), high))
            break;
        Pack(low, out);
        Pack(high, out + 12);
    }
    return done;
}
