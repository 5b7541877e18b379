// Finding the block magic: the AVX2 kernel where the processor has it, the library's
// search elsewhere.
#include "MagicSearch.h"

#include "kernels/MagicSimd.h"
#include "Processor.h"
#include "Recovery.h"
#include "uCodes.h"

namespace {

bool HaveAvx2() {
#if ZOLK_KERNELS
    // The processor is asked at the first call only; later calls read the stored answer.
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
    // The kernel gets the marker without its length, so only 8-byte markers may go to it.
    if (marker.size() == 8 && HaveAvx2()) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMagicAvx2(text.data(), text.size(), from, marker.data());
        // The kernel tells of no match by returning text.size(), which becomes npos here so that
        // both paths answer alike.
        return found == text.size() ? std::string_view::npos : found;
    }
    return text.find(marker, from);
}

std::size_t FindAnyMarker(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8 && kRecoveryMagic.size() == 8 &&
                  kBlockMagic.front() == kRecoveryMagic.front() &&
                  kBlockMagic.back() == kRecoveryMagic.back());
    if (HaveAvx2()) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMarkersAvx2(text.data(), text.size(), from, kBlockMagic.data(),
                                       kRecoveryMagic.data());
        return found == text.size() ? std::string_view::npos : found;
    }
    // npos is the largest size_t, so the smaller result is the earlier hit: 40 and npos give 40,
    // and npos comes out only when neither is found.
    return std::min(text.find(kBlockMagic, from), text.find(kRecoveryMagic, from));
}
