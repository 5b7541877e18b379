// The 64 steps of the MD5 compression function (RFC 1321), written down once for every form
// of the block digest: the one-message digest (MD5Op.cpp) and the lane kernels (kernels/) run
// this table through the same loop, unrolled at compile time, each with its own step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// One step: a = b + ((a + f(b, c, d) + x[word] + constant) <<< shift), where f is the mixing
// function of the round (0: F, 1: G, 2: H, 3: I) and the roles a, b, c, d move on by one
// register each step.
struct TMd5Step {
    int FWord;
    std::uint32_t FConstant;
    int FShift;
    int FRound;
};

namespace Md5Table {

// The integer part of 2^32 |sin(i + 1)| for step i.
inline constexpr std::uint32_t kConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The shifts of each round, taken in turn.
inline constexpr int kShifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr TMd5Step MakeStep(int i) {
    const int round = i / 16, j = i % 16;
    // Each round reads the 16 message words in an order of its own.
    const int word = round == 0   ? j
                     : round == 1 ? (5 * j + 1) % 16
                     : round == 2 ? (3 * j + 5) % 16
                                  : 7 * j % 16;
    return {word, kConstants[i], kShifts[round][i % 4], round};
}

template <std::size_t... I>
constexpr std::array<TMd5Step, 64> MakeSteps(std::index_sequence<I...>) {
    return {MakeStep(static_cast<int>(I))...};
}

} // namespace Md5Table

inline constexpr std::array<TMd5Step, 64> kMd5Steps =
    Md5Table::MakeSteps(std::make_index_sequence<64>());

namespace Md5Table {

// Step I works on a, b, c, d = state[(4 - I) % 4], state[(5 - I) % 4], ... .
template <class TOps, class TWord, std::size_t... I>
[[gnu::always_inline]] inline void RunSteps(TWord* state, const TWord* x,
                                            std::index_sequence<I...>) {
    (TOps::template Step<kMd5Steps[I].FRound, kMd5Steps[I].FShift>(
         state[(4 - I % 4) % 4], state[(5 - I % 4) % 4], state[(6 - I % 4) % 4],
         state[(7 - I % 4) % 4], x[kMd5Steps[I].FWord], kMd5Steps[I].FConstant),
     ...);
}

} // namespace Md5Table

// Runs the 64 steps on state (a, b, c, d) with the 16 message words x, without the final
// addition of the state the block started from. TOps::Step<round, shift>(a, b, c, d, word,
// constant) does one step on a; every step is inlined, so that the registers stay put.
template <class TOps, class TWord>
[[gnu::always_inline]] inline void RunMd5Steps(TWord (&state)[4], const TWord (&x)[16]) {
    Md5Table::RunSteps<TOps>(state, x, std::make_index_sequence<64>());
}
