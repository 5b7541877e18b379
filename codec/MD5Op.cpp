#include "MD5Op.h"

#include <algorithm>
#include <cstring>

namespace {

struct TState {
    std::uint32_t A = 0x67452301, B = 0xefcdab89, C = 0x98badcfe, D = 0x10325476;
};

inline std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t LoadLittle(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The four mixing functions, written with as few operations as the compiler can keep.
inline std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return ((c ^ d) & b) ^ d;
}
inline std::uint32_t G(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return ((b ^ c) & d) ^ c;
}
inline std::uint32_t H(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return b ^ c ^ d;
}
inline std::uint32_t I(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return c ^ (b | ~d);
}

template <int S>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t mixed, std::uint32_t input) {
    a = b + RotateLeft(a + mixed + input, S);
}

// The RFC 1321 compression function over one 64-byte block, its 64 steps unrolled with
// their message word, constant and shift.
void Compress(TState& state, const unsigned char* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle(block + 4 * i);
    std::uint32_t a = state.A, b = state.B, c = state.C, d = state.D;
    Step<7>(a, b, F(b, c, d), x[0] + 0xd76aa478u);
    Step<12>(d, a, F(a, b, c), x[1] + 0xe8c7b756u);
    Step<17>(c, d, F(d, a, b), x[2] + 0x242070dbu);
    Step<22>(b, c, F(c, d, a), x[3] + 0xc1bdceeeu);
    Step<7>(a, b, F(b, c, d), x[4] + 0xf57c0fafu);
    Step<12>(d, a, F(a, b, c), x[5] + 0x4787c62au);
    Step<17>(c, d, F(d, a, b), x[6] + 0xa8304613u);
    Step<22>(b, c, F(c, d, a), x[7] + 0xfd469501u);
    Step<7>(a, b, F(b, c, d), x[8] + 0x698098d8u);
    Step<12>(d, a, F(a, b, c), x[9] + 0x8b44f7afu);
    Step<17>(c, d, F(d, a, b), x[10] + 0xffff5bb1u);
    Step<22>(b, c, F(c, d, a), x[11] + 0x895cd7beu);
    Step<7>(a, b, F(b, c, d), x[12] + 0x6b901122u);
    Step<12>(d, a, F(a, b, c), x[13] + 0xfd987193u);
    Step<17>(c, d, F(d, a, b), x[14] + 0xa679438eu);
    Step<22>(b, c, F(c, d, a), x[15] + 0x49b40821u);
    Step<5>(a, b, G(b, c, d), x[1] + 0xf61e2562u);
    Step<9>(d, a, G(a, b, c), x[6] + 0xc040b340u);
    Step<14>(c, d, G(d, a, b), x[11] + 0x265e5a51u);
    Step<20>(b, c, G(c, d, a), x[0] + 0xe9b6c7aau);
    Step<5>(a, b, G(b, c, d), x[5] + 0xd62f105du);
    Step<9>(d, a, G(a, b, c), x[10] + 0x02441453u);
    Step<14>(c, d, G(d, a, b), x[15] + 0xd8a1e681u);
    Step<20>(b, c, G(c, d, a), x[4] + 0xe7d3fbc8u);
    Step<5>(a, b, G(b, c, d), x[9] + 0x21e1cde6u);
    Step<9>(d, a, G(a, b, c), x[14] + 0xc33707d6u);
    Step<14>(c, d, G(d, a, b), x[3] + 0xf4d50d87u);
    Step<20>(b, c, G(c, d, a), x[8] + 0x455a14edu);
    Step<5>(a, b, G(b, c, d), x[13] + 0xa9e3e905u);
    Step<9>(d, a, G(a, b, c), x[2] + 0xfcefa3f8u);
    Step<14>(c, d, G(d, a, b), x[7] + 0x676f02d9u);
    Step<20>(b, c, G(c, d, a), x[12] + 0x8d2a4c8au);
    Step<4>(a, b, H(b, c, d), x[5] + 0xfffa3942u);
    Step<11>(d, a, H(a, b, c), x[8] + 0x8771f681u);
    Step<16>(c, d, H(d, a, b), x[11] + 0x6d9d6122u);
    Step<23>(b, c, H(c, d, a), x[14] + 0xfde5380cu);
    Step<4>(a, b, H(b, c, d), x[1] + 0xa4beea44u);
    Step<11>(d, a, H(a, b, c), x[4] + 0x4bdecfa9u);
    Step<16>(c, d, H(d, a, b), x[7] + 0xf6bb4b60u);
    Step<23>(b, c, H(c, d, a), x[10] + 0xbebfbc70u);
    Step<4>(a, b, H(b, c, d), x[13] + 0x289b7ec6u);
    Step<11>(d, a, H(a, b, c), x[0] + 0xeaa127fau);
    Step<16>(c, d, H(d, a, b), x[3] + 0xd4ef3085u);
    Step<23>(b, c, H(c, d, a), x[6] + 0x04881d05u);
    Step<4>(a, b, H(b, c, d), x[9] + 0xd9d4d039u);
    Step<11>(d, a, H(a, b, c), x[12] + 0xe6db99e5u);
    Step<16>(c, d, H(d, a, b), x[15] + 0x1fa27cf8u);
    Step<23>(b, c, H(c, d, a), x[2] + 0xc4ac5665u);
    Step<6>(a, b, I(b, c, d), x[0] + 0xf4292244u);
    Step<10>(d, a, I(a, b, c), x[7] + 0x432aff97u);
    Step<15>(c, d, I(d, a, b), x[14] + 0xab9423a7u);
    Step<21>(b, c, I(c, d, a), x[5] + 0xfc93a039u);
    Step<6>(a, b, I(b, c, d), x[12] + 0x655b59c3u);
    Step<10>(d, a, I(a, b, c), x[3] + 0x8f0ccc92u);
    Step<15>(c, d, I(d, a, b), x[10] + 0xffeff47du);
    Step<21>(b, c, I(c, d, a), x[1] + 0x85845dd1u);
    Step<6>(a, b, I(b, c, d), x[8] + 0x6fa87e4fu);
    Step<10>(d, a, I(a, b, c), x[15] + 0xfe2ce6e0u);
    Step<15>(c, d, I(d, a, b), x[6] + 0xa3014314u);
    Step<21>(b, c, I(c, d, a), x[13] + 0x4e0811a1u);
    Step<6>(a, b, I(b, c, d), x[4] + 0xf7537e82u);
    Step<10>(d, a, I(a, b, c), x[11] + 0xbd3af235u);
    Step<15>(c, d, I(d, a, b), x[2] + 0x2ad7d2bbu);
    Step<21>(b, c, I(c, d, a), x[9] + 0xeb86d391u);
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

void TDigestStream::Update(std::string_view piece) {
    TState state{FState[0], FState[1], FState[2], FState[3]};
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    size_t size = piece.size();
    FLength += static_cast<std::uint32_t>(size);
    if (FBuffered > 0) {
        size_t take = std::min<size_t>(64 - FBuffered, size);
        std::memcpy(FBuffer + FBuffered, bytes, take);
        FBuffered += static_cast<std::uint32_t>(take);
        bytes += take;
        size -= take;
        if (FBuffered == 64) {
            Compress(state, FBuffer);
            FBuffered = 0;
        }
    }
    for (; size >= 64; bytes += 64, size -= 64)
        Compress(state, bytes);
    std::memcpy(FBuffer + FBuffered, bytes, size);
    FBuffered += static_cast<std::uint32_t>(size);
    FState[0] = state.A, FState[1] = state.B, FState[2] = state.C, FState[3] = state.D;
}

void TDigestStream::Final(TDigest digest) {
    std::memset(digest, 0, 16);
    if (FLength == 0)
        return;
    // The tail: the last partial block, 0x80, zeros and the length field. With 55 bytes
    // left, RFC 1321 would fit all of that into one block; the block format's padding
    // takes two, and so it does for every tail of 55 bytes or more.
    unsigned char tail[128] = {};
    std::memcpy(tail, FBuffer, FBuffered);
    tail[FBuffered] = 0x80;
    std::uint32_t tailSize = FBuffered <= 54 ? 64 : 128;
    StoreLittle(FLength * 8u, tail + tailSize - 8); // the high word stays 0
    TState state{FState[0], FState[1], FState[2], FState[3]};
    for (std::uint32_t offset = 0; offset < tailSize; offset += 64)
        Compress(state, tail + offset);
    StoreLittle(state.A, digest);
    StoreLittle(state.B, digest + 4);
    StoreLittle(state.C, digest + 8);
    StoreLittle(state.D, digest + 12);
}

void DigestBuffer(const void* data, std::uint32_t count, TDigest digest) {
    TDigestStream stream;
    stream.Update(std::string_view(static_cast<const char*>(data), count));
    stream.Final(digest);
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
