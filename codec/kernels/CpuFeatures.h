// What this processor offers the SIMD kernels, read once. Every kernel family asks here
// before it offers a kernel, so that one check decides what runs.
#pragma once

struct TProcessorFeatures {
    bool FAvx2 = false;
    bool FAvx512F = false;
    bool FAvx512BW = false;
    bool FAvx512Vbmi = false;
    bool FAvx512Vbmi2 = false;
};

// The features of the processor this runs on; all false on a processor that is not x86-64.
const TProcessorFeatures& ProcessorFeatures();
