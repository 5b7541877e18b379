// Finding the block magic: the AVX2 kernel where the processor has it, the 128-bit kernel in
// the web page, the library's search elsewhere.
#include "reading/MagicSearch.h"

#include "format/BlockLayout.h"
#include "kernels/CpuFeatures.h"
#include "kernels/MagicSimd.h"
#include "recovery/RecoveryLayout.h"

namespace {

bool HaveAvx2() {
#if ZOLK_KERNELS
    static const bool kHaveAvx2 = ProcessorFeatures().FAvx2;
    return kHaveAvx2;
#else
    return false;
#endif
}

} // namespace

std::size_t FindMagic(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8);
    return FindMarker(text, from, kBlockMagic);
}

std::size_t FindMarker(std::string_view text, std::size_t from, std::string_view marker) {
#if defined(__wasm_simd128__)
    if (marker.size() == 8) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMagicWasm128(text.data(), text.size(), from, marker.data());
        return found == text.size() ? std::string_view::npos : found;
    }
#endif
    if (marker.size() == 8 && HaveAvx2()) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMagicAvx2(text.data(), text.size(), from, marker.data());
        return found == text.size() ? std::string_view::npos : found;
    }
    return text.find(marker, from);
}

std::size_t FindAnyMarker(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8 && kRecoveryMagic.size() == 8 &&
                  kBlockMagic.front() == kRecoveryMagic.front() &&
                  kBlockMagic.back() == kRecoveryMagic.back());
#if defined(__wasm_simd128__)
    if (from >= text.size())
        return std::string_view::npos;
    size_t found = FindMarkersWasm128(text.data(), text.size(), from, kBlockMagic.data(),
                                      kRecoveryMagic.data());
    return found == text.size() ? std::string_view::npos : found;
#endif
    if (HaveAvx2()) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMarkersAvx2(text.data(), text.size(), from, kBlockMagic.data(),
                                       kRecoveryMagic.data());
        return found == text.size() ? std::string_view::npos : found;
    }
    return FindAnyMarkerPortable(text, from);
}

std::size_t FindAnyMarkerPortable(std::string_view text, std::size_t from) {
    // Both markers begin alike: one pass stops at each such beginning and tells them apart.
    // Searching for each marker on its own would go to the text's end for the one that is
    // not there, at every call.
    constexpr std::string_view kShared = kBlockMagic.substr(0, 4);
    static_assert(kRecoveryMagic.substr(0, 4) == kShared);
    for (std::size_t at = text.find(kShared, from); at != std::string_view::npos;
         at = text.find(kShared, at + 1)) {
        std::string_view here = text.substr(at, 8);
        if (here == kBlockMagic || here == kRecoveryMagic)
            return at;
    }
    return std::string_view::npos;
}
