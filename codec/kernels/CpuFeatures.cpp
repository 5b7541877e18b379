// Reading the processor's features once.
#include "kernels/CpuFeatures.h"

namespace {

TProcessorFeatures ReadFeatures() {
    TProcessorFeatures features;
#if defined(__x86_64__)
    // Fills the data __builtin_cpu_supports reads, in case a static initializer gets here before
    // the runtime's own constructor.
    __builtin_cpu_init();
    features.FAvx2 = __builtin_cpu_supports("avx2");
    features.FAvx512F = __builtin_cpu_supports("avx512f");
    features.FAvx512BW = __builtin_cpu_supports("avx512bw");
    features.FAvx512Vbmi = __builtin_cpu_supports("avx512vbmi");
    features.FAvx512Vbmi2 = __builtin_cpu_supports("avx512vbmi2");
#endif
    return features;
}

} // namespace

const TProcessorFeatures& ProcessorFeatures() {
    // Initialized by the first call, with concurrent callers waiting for it; later calls return
    // the same object.
    static const TProcessorFeatures kFeatures = ReadFeatures();
    return kFeatures;
}
