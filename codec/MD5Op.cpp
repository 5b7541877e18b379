#include "MD5Op.h"

#include <cstring>

namespace {

struct TState {
    std::uint32_t A = 0x67452301, B = 0xefcdab89, C = 0x98badcfe, D = 0x10325476;
};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

inline std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t LoadLittle(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The RFC 1321 compression function over one 64-byte block. The four rounds differ in
// their mixing function and in the order in which they take the message words.
void Compress(TState& state, const unsigned char* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle(block + 4 * i);
    std::uint32_t a = state.A, b = state.B, c = state.C, d = state.D;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int word;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            word = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * i) % 16;
            break;
        }
        std::uint32_t rotated = RotateLeft(a + f + kSine[i] + x[word], kShift[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state.A += a;
    state.B += b;
    state.C += c;
    state.D += d;
}

void StoreLittle(std::uint32_t value, unsigned char* p) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

void DigestBuffer(const void* data, std::uint32_t count, TDigest digest) {
    std::memset(digest, 0, 16);
    if (count == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    TState state;
    std::uint32_t whole = count / 64;
    for (std::uint32_t i = 0; i < whole; ++i)
        Compress(state, bytes + 64 * i);

    // The tail: the last partial block, 0x80, zeros and the length field. With 55 bytes
    // left, RFC 1321 would fit all of that into one block; the block format's padding
    // takes two, and so it does for every tail of 55 bytes or more.
    std::uint32_t left = count % 64;
    unsigned char tail[128] = {};
    std::memcpy(tail, bytes + 64 * whole, left);
    tail[left] = 0x80;
    std::uint32_t tailSize = left <= 54 ? 64 : 128;
    StoreLittle(count * 8u, tail + tailSize - 8); // the high word stays 0
    for (std::uint32_t offset = 0; offset < tailSize; offset += 64)
        Compress(state, tail + offset);

    StoreLittle(state.A, digest);
    StoreLittle(state.B, digest + 4);
    StoreLittle(state.C, digest + 8);
    StoreLittle(state.D, digest + 12);
}

void DigestString(std::string_view text, TDigest digest) {
    DigestBuffer(text.data(), static_cast<std::uint32_t>(text.size()), digest);
}

std::string DigestToHex(const TDigest digest) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

std::string DigestHex(std::string_view text) {
    TDigest digest;
    DigestString(text, digest);
    return DigestToHex(digest);
}
