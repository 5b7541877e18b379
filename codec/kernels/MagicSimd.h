// The kernels of the magic search (MagicSearch.h): built for AVX2 in a unit of its own and
// entered only where the processor has AVX2; and for WebAssembly's 128-bit SIMD in the web
// page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// The first place at or after from where magic (8 characters) starts and wholly fits in
// the size characters of text, or size if there is none.
// The same for the first place where either of two markers starts; both open with the same
// letter and close with the same letter.
#if defined(__wasm_simd128__)
std::size_t FindMagicWasm128(const char* text, std::size_t size, std::size_t from,
                             const char* magic);
std::size_t FindMarkersWasm128(const char* text, std::size_t size, std::size_t from,
                               const char* one, const char* other);
#endif
#if ZOLK_KERNELS
std::size_t FindMagicAvx2(const char* text, std::size_t size, std::size_t from, const char* magic);
std::size_t FindMarkersAvx2(const char* text, std::size_t size, std::size_t from, const char* one,
                            const char* other);
#else
// Built without kernels, the name stays for code that holds the kernel to the plain search,
// and does what the kernel does the plain way.
inline std::size_t FindMagicAvx2(const char* text, std::size_t size, std::size_t from,
                                 const char* magic) {
    std::size_t found = std::string_view(text, size).find(std::string_view(magic, 8), from);
    return found == std::string_view::npos ? size : found;
}
inline std::size_t FindMarkersAvx2(const char* text, std::size_t size, std::size_t from,
                                   const char* one, const char* other) {
    return std::min(FindMagicAvx2(text, size, from, one), FindMagicAvx2(text, size, from, other));
}
#endif
