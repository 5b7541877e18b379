// Taking the line breaks out of a text on its way into the working text. Pasted pages hold
// a line break every 82 characters, so a search that stops at each of them spends more on
// stopping than on copying; the AVX-512 kernel drops the breaks of 64 characters at once.
#pragma once

// The working text calls the kernel by its name.
#include "kernels/LineBreakSimd.h"

// Whether this build and this processor run RemoveLineBreaksAvx512 (AVX-512 BW and VBMI2).
bool HaveLineBreakKernel();
