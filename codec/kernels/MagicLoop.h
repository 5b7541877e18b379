// The search loop both magic-search kernels share (MagicAvx2.cpp, MagicWasm128.cpp): each
// kernel finds, with its own instruction set, the places among 32 where a marker's first
// and last letters stand; the places found are checked in full here. Included only by the
// kernels' units, each built for its instruction set.
#pragma once

#include <cstddef>
#include <cstring>

// The first place at or after from where an 8-character marker fits and matches says so,
// or size. candidates(text + at) gives the places among at..at+31 where the marker may
// start, one bit each, lowest first.
template <typename TCandidates, typename TMatches>
std::size_t FindMarkerWhere(const char* text, std::size_t size, std::size_t from,
                            TCandidates candidates, TMatches matches) {
    constexpr std::size_t kLength = 8;
    std::size_t at = from;
    // Places at..at+31 while the last letter of the last of them lies inside the text.
    for (; at + 32 + kLength - 1 <= size; at += 32) {
        for (unsigned both = candidates(text + at); both != 0; both &= both - 1) {
            std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
            if (matches(place))
                return place;
        }
    }
    for (; at + kLength <= size; ++at)
        if (matches(at))
            return at;
    return size;
}

// The kernels' two searches, with candidatesOf(first, last) making a kernel's candidates
// for a marker that opens with first and closes with last.
template <typename TCandidatesOf>
std::size_t FindMagicWith(const char* text, std::size_t size, std::size_t from, const char* magic,
                          TCandidatesOf candidatesOf) {
    return FindMarkerWhere(
        text, size, from, candidatesOf(magic[0], magic[7]),
        [&](std::size_t place) { return std::memcmp(text + place, magic, 8) == 0; });
}

template <typename TCandidatesOf>
std::size_t FindMarkersWith(const char* text, std::size_t size, std::size_t from, const char* one,
                            const char* other, TCandidatesOf candidatesOf) {
    // Both markers open and close with the same letters, so one filter serves both.
    return FindMarkerWhere(text, size, from, candidatesOf(one[0], one[7]), [&](std::size_t place) {
        return std::memcmp(text + place, one, 8) == 0 || std::memcmp(text + place, other, 8) == 0;
    });
}
