// Many independent block digests at once: the MD5 compression function run side by side
// on several messages, one message per SIMD lane. Kernels are built for AVX2 and AVX-512
// (two vectors of 8 or 16 lanes each) in translation units of their own (kernels/) and
// chosen at run time by what the processor offers; the portable digest is always there.
#pragma once

#include <array>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "MD5Op.h"

// One compression step on every lane: state holds A, B, C, D as four rows of one word per
// lane; blocks holds one 64-byte block per lane.
using TMd5Kernel = void (*)(std::uint32_t* state, const unsigned char* const* blocks);

struct TDigestKernel {
    const char* Name;
    TMd5Kernel Kernel; // nullptr: the portable digest, one message at a time
    int Lanes;
};

// The kernels this processor can run, the widest first; the portable one is always last.
std::vector<TDigestKernel> AvailableDigestKernels();

// A digest as a value that standard containers hold: a vector of C arrays is no standard
// container, and some standard libraries refuse it. DigestsOf gives DigestMany their room.
using TDigestValue = std::array<std::uint8_t, sizeof(TDigest)>;
static_assert(sizeof(TDigestValue) == sizeof(TDigest));
inline TDigest* DigestsOf(std::vector<TDigestValue>& values) {
    return reinterpret_cast<TDigest*>(values.data());
}

// Digests every message with the block format's padding, as DigestString would, with the
// given kernel (the widest available one when none is given).
void DigestMany(const std::string_view* messages, std::size_t count, TDigest* digests);
void DigestMany(const std::string_view* messages, std::size_t count, TDigest* digests,
                const TDigestKernel& kernel);
