// Taking the line breaks out of a text on its way into the working text. Pasted pages hold
// a line break every 82 characters, so a search that stops at each of them spends more on
// stopping than on copying; the AVX-512 kernel drops the breaks of 64 characters at once.
#pragma once

#include <cstddef>

// Whether this build and this processor run the line-break kernel (AVX-512 BW and VBMI2).
bool HaveLineBreakKernel();

// Copies whole groups of 64 characters of text to out without their line breaks, as the
// kernel does (kernels/LineBreakSimd.h), where the processor runs it; elsewhere it takes
// nothing and leaves the whole text to the caller. Returns the characters taken; kept
// receives the characters written.
std::size_t RemoveLineBreakGroups(const char* text, std::size_t size, char* out, std::size_t& kept);
