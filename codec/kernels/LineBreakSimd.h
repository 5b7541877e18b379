// The line-break kernel (LineBreaks.h), built for AVX-512 in a unit of its own and entered
// only where HaveLineBreakKernel says the processor runs it.
#pragma once

#include <cstddef>

// Copies whole groups of 64 characters of text to out without their line breaks: every LF,
// and every CR that stands right before an LF. A group is taken only while the character
// after it is in the text, so that a CR at its end is decided; at least one character is
// left. out needs room for size characters, all of which it may overwrite. Returns the
// characters taken; kept receives the characters written.
#if ZOLK_KERNELS
std::size_t RemoveLineBreaksAvx512(const char* text, std::size_t size, char* out,
                                   std::size_t& kept);
#else
// Built without kernels, the name stays for code that names the kernel, and does what the
// kernel does a character at a time. HaveLineBreakKernel is false, so nothing enters it on
// the way into the working text.
inline std::size_t RemoveLineBreaksAvx512(const char* text, std::size_t size, char* out,
                                          std::size_t& kept) {
    std::size_t taken = size == 0 ? 0 : (size - 1) / 64 * 64;
    kept = 0;
    for (std::size_t i = 0; i < taken; ++i)
        if (text[i] != '\n' && !(text[i] == '\r' && text[i + 1] == '\n'))
            out[kept++] = text[i];
    return taken;
}
#endif
