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

// One step per round. A step waits only for b, the value the step before made, so each
// form does the work on the older values c and d (and the message word) first and keeps
// the fewest operations after b: the round-two function (b & d) | (c & ~d) is a sum of
// two disjoint parts, of which only one needs b.
template <int S>
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t input) {
    a += input;
    a = b + RotateLeft(a + (((c ^ d) & b) ^ d), S);
}
template <int S>
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t input) {
    a += input + (c & ~d);
    a = b + RotateLeft(a + (b & d), S);
}
template <int S>
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t input) {
    a += input;
    a = b + RotateLeft(a + ((c ^ d) ^ b), S);
}
template <int S>
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t input) {
    a += input;
    a = b + RotateLeft(a + ((b | ~d) ^ c), S);
}

// The RFC 1321 compression function over one 64-byte block, its 64 steps unrolled with
// their message word, constant and shift.
void Compress(TState& state, const unsigned char* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle(block + 4 * i);
    std::uint32_t a = state.A, b = state.B, c = state.C, d = state.D;
    StepF<7>(a, b, c, d, x[0] + 0xd76aa478u);
    StepF<12>(d, a, b, c, x[1] + 0xe8c7b756u);
    StepF<17>(c, d, a, b, x[2] + 0x242070dbu);
    StepF<22>(b, c, d, a, x[3] + 0xc1bdceeeu);
    StepF<7>(a, b, c, d, x[4] + 0xf57c0fafu);
    StepF<12>(d, a, b, c, x[5] + 0x4787c62au);
    StepF<17>(c, d, a, b, x[6] + 0xa8304613u);
    StepF<22>(b, c, d, a, x[7] + 0xfd469501u);
    StepF<7>(a, b, c, d, x[8] + 0x698098d8u);
    StepF<12>(d, a, b, c, x[9] + 0x8b44f7afu);
    StepF<17>(c, d, a, b, x[10] + 0xffff5bb1u);
    StepF<22>(b, c, d, a, x[11] + 0x895cd7beu);
    StepF<7>(a, b, c, d, x[12] + 0x6b901122u);
    StepF<12>(d, a, b, c, x[13] + 0xfd987193u);
    StepF<17>(c, d, a, b, x[14] + 0xa679438eu);
    StepF<22>(b, c, d, a, x[15] + 0x49b40821u);
    StepG<5>(a, b, c, d, x[1] + 0xf61e2562u);
    StepG<9>(d, a, b, c, x[6] + 0xc040b340u);
    StepG<14>(c, d, a, b, x[11] + 0x265e5a51u);
    StepG<20>(b, c, d, a, x[0] + 0xe9b6c7aau);
    StepG<5>(a, b, c, d, x[5] + 0xd62f105du);
    StepG<9>(d, a, b, c, x[10] + 0x02441453u);
    StepG<14>(c, d, a, b, x[15] + 0xd8a1e681u);
    StepG<20>(b, c, d, a, x[4] + 0xe7d3fbc8u);
    StepG<5>(a, b, c, d, x[9] + 0x21e1cde6u);
    StepG<9>(d, a, b, c, x[14] + 0xc33707d6u);
    StepG<14>(c, d, a, b, x[3] + 0xf4d50d87u);
    StepG<20>(b, c, d, a, x[8] + 0x455a14edu);
    StepG<5>(a, b, c, d, x[13] + 0xa9e3e905u);
    StepG<9>(d, a, b, c, x[2] + 0xfcefa3f8u);
    StepG<14>(c, d, a, b, x[7] + 0x676f02d9u);
    StepG<20>(b, c, d, a, x[12] + 0x8d2a4c8au);
    StepH<4>(a, b, c, d, x[5] + 0xfffa3942u);
    StepH<11>(d, a, b, c, x[8] + 0x8771f681u);
    StepH<16>(c, d, a, b, x[11] + 0x6d9d6122u);
    StepH<23>(b, c, d, a, x[14] + 0xfde5380cu);
    StepH<4>(a, b, c, d, x[1] + 0xa4beea44u);
    StepH<11>(d, a, b, c, x[4] + 0x4bdecfa9u);
    StepH<16>(c, d, a, b, x[7] + 0xf6bb4b60u);
    StepH<23>(b, c, d, a, x[10] + 0xbebfbc70u);
    StepH<4>(a, b, c, d, x[13] + 0x289b7ec6u);
    StepH<11>(d, a, b, c, x[0] + 0xeaa127fau);
    StepH<16>(c, d, a, b, x[3] + 0xd4ef3085u);
    StepH<23>(b, c, d, a, x[6] + 0x04881d05u);
    StepH<4>(a, b, c, d, x[9] + 0xd9d4d039u);
    StepH<11>(d, a, b, c, x[12] + 0xe6db99e5u);
    StepH<16>(c, d, a, b, x[15] + 0x1fa27cf8u);
    StepH<23>(b, c, d, a, x[2] + 0xc4ac5665u);
    StepI<6>(a, b, c, d, x[0] + 0xf4292244u);
    StepI<10>(d, a, b, c, x[7] + 0x432aff97u);
    StepI<15>(c, d, a, b, x[14] + 0xab9423a7u);
    StepI<21>(b, c, d, a, x[5] + 0xfc93a039u);
    StepI<6>(a, b, c, d, x[12] + 0x655b59c3u);
    StepI<10>(d, a, b, c, x[3] + 0x8f0ccc92u);
    StepI<15>(c, d, a, b, x[10] + 0xffeff47du);
    StepI<21>(b, c, d, a, x[1] + 0x85845dd1u);
    StepI<6>(a, b, c, d, x[8] + 0x6fa87e4fu);
    StepI<10>(d, a, b, c, x[15] + 0xfe2ce6e0u);
    StepI<15>(c, d, a, b, x[6] + 0xa3014314u);
    StepI<21>(b, c, d, a, x[13] + 0x4e0811a1u);
    StepI<6>(a, b, c, d, x[4] + 0xf7537e82u);
    StepI<10>(d, a, b, c, x[11] + 0xbd3af235u);
    StepI<15>(c, d, a, b, x[2] + 0x2ad7d2bbu);
    StepI<21>(b, c, d, a, x[9] + 0xeb86d391u);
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
