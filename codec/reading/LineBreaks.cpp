// Whether the line-break kernel may run on this processor.
#include "reading/LineBreaks.h"

#include "kernels/CpuFeatures.h"
#include "kernels/LineBreakSimd.h"

bool HaveLineBreakKernel() {
#if ZOLK_KERNELS
    const TProcessorFeatures& processor = ProcessorFeatures();
    return processor.FAvx512BW && processor.FAvx512Vbmi2;
#else
    return false;
#endif
}

std::size_t RemoveLineBreakGroups(const char* text, std::size_t size, char* out,
                                  std::size_t& kept) {
    // Asked once, at the first call; later calls reuse the answer, since the processor's features
    // stay the same.
    static const bool kHaveKernel = HaveLineBreakKernel();
    // Set before the choice, so that kept is zero where no kernel runs to write it.
    kept = 0;
    return kHaveKernel ? RemoveLineBreaksAvx512(text, size, out, kept) : 0;
}
