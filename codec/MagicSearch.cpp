// Finding the block magic: the AVX2 kernel where the processor has it, the library's
// search elsewhere.
#include "MagicSearch.h"

#include "kernels/MagicSimd.h"
#include "Processor.h"
#include "uCodes.h"

std::size_t FindMagic(std::string_view text, std::size_t from) {
    static_assert(kBlockMagic.size() == 8);
#if ZOLK_KERNELS
    static const bool kHaveAvx2 = ProcessorFeatures().FAvx2;
    if (kHaveAvx2) {
        if (from >= text.size())
            return std::string_view::npos;
        size_t found = FindMagicAvx2(text.data(), text.size(), from, kBlockMagic.data());
        return found == text.size() ? std::string_view::npos : found;
    }
#endif
    return text.find(kBlockMagic, from);
}
