// Whether the line-break kernel may run on this processor.
#include "LineBreaks.h"

bool HaveLineBreakKernel() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
#else
    return false;
#endif
}
