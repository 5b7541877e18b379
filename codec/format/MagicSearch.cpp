// Finding the block magic: the AVX2 kernel where the processor has it, the 128-bit kernel in
// the web page, the library's search elsewhere.
#include "format/MagicSearch.h"

#include "format/BlockLayout.h"
#include "format/RecoveryLayout.h"
#include "kernels/CpuFeatures.h"
#include "kernels/MagicSimd.h"

namespace {

using TMagicKernel = std::size_t (*)(const char* text, std::size_t size, std::size_t from,
                                     const char* magic);
using TMarkersKernel = std::size_t (*)(const char* text, std::size_t size, std::size_t from,
                                       const char* one, const char* other);

bool HaveAvx2() {
#if ZOLK_KERNELS
    static const bool kHaveAvx2 = ProcessorFeatures().FAvx2;
    return kHaveAvx2;
#else
    return false;
#endif
}

// The kernels this build and processor have, or none.
TMagicKernel MagicKernel() {
#if defined(__wasm_simd128__)
    return FindMagicWasm128;
#else
    return HaveAvx2() ? FindMagicAvx2 : nullptr;
#endif
}
TMarkersKernel MarkersKernel() {
#if defined(__wasm_simd128__)
    return FindMarkersWasm128;
#else
    return HaveAvx2() ? FindMarkersAvx2 : nullptr;
#endif
}

// A kernel's answer (size for none) in the library's terms (npos for none).
std::size_t Found(std::size_t found, std::string_view text) {
    return found == text.size() ? std::string_view::npos : found;
}

} // namespace

std::size_t FindMagic(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8);
    return FindMarker(text, from, kBlockMagic);
}

std::size_t FindMarker(std::string_view text, std::size_t from, std::string_view marker) {
    const TMagicKernel kernel = MagicKernel();
    if (marker.size() != 8 || kernel == nullptr)
        return text.find(marker, from);
    if (from >= text.size())
        return std::string_view::npos;
    return Found(kernel(text.data(), text.size(), from, marker.data()), text);
}

std::size_t FindAnyMarker(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8 && kRecoveryMagic.size() == 8 &&
                  kBlockMagic.front() == kRecoveryMagic.front() &&
                  kBlockMagic.back() == kRecoveryMagic.back());
    const TMarkersKernel kernel = MarkersKernel();
    if (kernel == nullptr)
        return FindAnyMarkerPortable(text, from);
    if (from >= text.size())
        return std::string_view::npos;
    return Found(kernel(text.data(), text.size(), from, kBlockMagic.data(), kRecoveryMagic.data()),
                 text);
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
