// Finding the block magic in a long text. Base64 text holds the magic's first letter every
// 64 characters or so, so a search that stops at each of them crawls; the AVX2 kernel tests
// the first and the last letter of 32 places at once and looks closer only where both fit.
#pragma once

#include <cstddef>
#include <string_view>

// Where the magic next stands at or after from, or npos; as text.find(kBlockMagic, from).
std::size_t FindMagic(std::string_view text, std::size_t from);

// Where the next block magic or recovery marker stands at or after from, or npos.
std::size_t FindAnyMarker(std::string_view text, std::size_t from);
// The same without the AVX2 kernel, in one pass over what it passes by.
std::size_t FindAnyMarkerPortable(std::string_view text, std::size_t from);

// Where marker (8 characters) next stands at or after from, or npos.
std::size_t FindMarker(std::string_view text, std::size_t from, std::string_view marker);
