// Whether the line-break kernel may run on this processor.
#include "LineBreaks.h"

#include "Processor.h"

bool HaveLineBreakKernel() {
#if ZOLK_KERNELS
    const TProcessorFeatures& processor = ProcessorFeatures();
    return processor.FAvx512BW && processor.FAvx512Vbmi2;
#else
    return false;
#endif
}
