/*
 * Computes many digests together by giving each SIMD lane its own message and advancing the lanes
 * one 64-byte block per kernel call. DigestMany takes messages one by one through DigestString
 * when the kernel is null or there are fewer than two; otherwise DigestInLanes runs the loop.
 * There a lane that finishes stores its digest and at once takes the next non-empty message, so
 * short and long messages mix without waiting for each other. Message bytes are read in place, so
 * the caller's buffers must stay put until the call returns.
 */
#include "digest/MD5Lanes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kernels/CpuFeatures.h"
#include "kernels/DigestSimd.h"

namespace {

// Sizes the stack arrays in DigestInLanes, so no kernel may report more lanes than this.
constexpr int kMaxLanes = 32;
constexpr std::uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// One lane's message: its whole 64-byte blocks read in place, then the padded tail of one
// or two blocks (two from 55 bytes left on, the block format's rule).
struct TLane {
    std::size_t Message = 0;
    const unsigned char* Data = nullptr;
    std::uint32_t WholeBlocks = 0;
    std::uint32_t TailBlocks = 0;
    std::uint32_t Next = 0;
    bool Busy = false;
    alignas(64) unsigned char Tail[128];

    void Start(std::size_t message, std::string_view text) {
        auto size = static_cast<std::uint32_t>(text.size());
        Message = message;
        Data = reinterpret_cast<const unsigned char*>(text.data());
        WholeBlocks = size / 64;
        std::uint32_t left = size % 64;
        // A message of 120 bytes has one whole block and 56 bytes left, so it takes two tail
        // blocks and its bit count, 960, goes in at Tail[120] as C0 03 00 00. A length that is a
        // multiple of 64 still gets one tail block, for the padding alone.
        TailBlocks = left <= 54 ? 1 : 2;
        std::memset(Tail, 0, sizeof Tail);
        std::memcpy(Tail, Data + 64 * WholeBlocks, left);
        Tail[left] = 0x80;
        std::uint32_t bits = size * 8u;
        for (int i = 0; i < 4; ++i)
            Tail[64 * TailBlocks - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
        Next = 0;
        Busy = true;
    }
    const unsigned char* Block() const {
        return Next < WholeBlocks ? Data + 64 * Next : Tail + 64 * (Next - WholeBlocks);
    }
    bool Done() const { return Next == WholeBlocks + TailBlocks; }
};

void StoreDigest(const std::uint32_t* state, int lanes, int lane, TDigest digest) {
    for (int word = 0; word < 4; ++word) {
        // The state is stored word by word across the lanes: with 8 lanes, word 2 of lane 3 is at
        // index 19.
        std::uint32_t value = state[word * lanes + lane];
        for (int i = 0; i < 4; ++i)
            digest[4 * word + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void ResetState(std::uint32_t* state, int lanes, int lane) {
    for (int word = 0; word < 4; ++word)
        state[word * lanes + lane] = kInitial[word];
}

// Keeps every lane fed with a message until all are digested; a lane without work runs on
// a block of zeros whose result nobody reads.
void DigestInLanes(const std::string_view* messages, std::size_t count, TDigest* digests,
                   const TDigestKernel& kernel) {
    static const unsigned char kIdle[64] = {};
    const int lanes = kernel.Lanes;
    TLane lane[kMaxLanes];
    alignas(64) std::uint32_t state[4 * kMaxLanes];
    const unsigned char* blocks[kMaxLanes];
    std::size_t next = 0;
    auto feed = [&](int l) {
        while (next < count && messages[next].empty())
            std::memset(digests[next++], 0, 16); // the empty message digests to zeros
        if (next == count) {
            lane[l].Busy = false;
            return;
        }
        // Only this lane's column is reset; the other lanes are in the middle of their messages.
        ResetState(state, lanes, l);
        lane[l].Start(next, messages[next]);
        ++next;
    };
    for (int l = 0; l < lanes; ++l)
        feed(l);
    for (;;) {
        bool busy = false;
        std::uint32_t run = UINT32_MAX; // steps every busy lane can take inside its message
        for (int l = 0; l < lanes; ++l) {
            blocks[l] = lane[l].Busy ? lane[l].Block() : kIdle;
            busy = busy || lane[l].Busy;
            if (lane[l].Busy)
                run = std::min(run, lane[l].WholeBlocks > lane[l].Next
                                        ? lane[l].WholeBlocks - lane[l].Next
                                        : 0);
        }
        if (!busy)
            return;
        // Long stretches of whole blocks go without the bookkeeping of every step; idle
        // lanes keep digesting their block of zeros.
        for (std::uint32_t step = 1; step < run; ++step) {
            kernel.Kernel(state, blocks);
            for (int l = 0; l < lanes; ++l)
                if (lane[l].Busy) {
                    blocks[l] += 64;
                    ++lane[l].Next;
                }
        }
        kernel.Kernel(state, blocks);
        for (int l = 0; l < lanes; ++l) {
            if (!lane[l].Busy)
                continue;
            ++lane[l].Next;
            if (lane[l].Done()) {
                // Must come before feed, which overwrites both the lane's state and its Message
                // index.
                StoreDigest(state, lanes, l, digests[lane[l].Message]);
                feed(l);
            }
        }
    }
}

} // namespace

std::vector<TDigestKernel> AvailableDigestKernels() {
    std::vector<TDigestKernel> kernels;
#if ZOLK_KERNELS
    const TProcessorFeatures& processor = ProcessorFeatures();
    // The order matters: the default DigestMany takes the front entry.
    if (processor.FAvx512F)
        kernels.push_back({"avx512", Md5CompressAvx512, 32});
    if (processor.FAvx2)
        kernels.push_back({"avx2", Md5CompressAvx2, 16});
#endif
#if defined(__wasm_simd128__)
    kernels.push_back({"wasm128", Md5CompressWasm128, 8});
#endif
    kernels.push_back({"portable", nullptr, 1});
    return kernels;
}

void DigestMany(const std::string_view* messages, std::size_t count, TDigest* digests,
                const TDigestKernel& kernel) {
    if (kernel.Kernel == nullptr || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            DigestString(messages[i], digests[i]);
        return;
    }
    DigestInLanes(messages, count, digests, kernel);
}

void DigestMany(const std::string_view* messages, std::size_t count, TDigest* digests) {
    // Chosen once, at the first call, and kept for the rest of the run; the list is never empty
    // because the portable entry is added unconditionally.
    static const TDigestKernel kBest = AvailableDigestKernels().front();
    DigestMany(messages, count, digests, kBest);
}
