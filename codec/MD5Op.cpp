#include "MD5Op.h"

#include <algorithm>
#include <cstring>

#include "kernels/MD5Steps.h"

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

// The step of each round in its fast form.
struct TScalarSteps {
    template <int Round, int Shift>
    [[gnu::always_inline]] static void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c,
                                            std::uint32_t d, std::uint32_t word,
                                            std::uint32_t constant) {
        std::uint32_t input = word + constant;
        if constexpr (Round == 0)
            StepF<Shift>(a, b, c, d, input);
        else if constexpr (Round == 1)
            StepG<Shift>(a, b, c, d, input);
        else if constexpr (Round == 2)
            StepH<Shift>(a, b, c, d, input);
        else
            StepI<Shift>(a, b, c, d, input);
    }
};

// The RFC 1321 compression function over one 64-byte block.
void Compress(TState& state, const unsigned char* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittle(block + 4 * i);
    std::uint32_t abcd[4] = {state.A, state.B, state.C, state.D};
    RunMd5Steps<TScalarSteps>(abcd, x);
    state.A += abcd[0];
    state.B += abcd[1];
    state.C += abcd[2];
    state.D += abcd[3];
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
