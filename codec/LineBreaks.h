// Taking the line breaks out of a text on its way into the working text. Pasted pages hold
// a line break every 82 characters, so a search that stops at each of them spends more on
// stopping than on copying; the AVX-512 kernel drops the breaks of 64 characters at once.
#pragma once

#include <cstddef>

// Whether the processor runs RemoveLineBreaksAvx512 (AVX-512 BW and VBMI2).
bool HaveLineBreakKernel();

// Copies whole groups of 64 characters of text to out without their line breaks: every LF,
// and every CR that stands right before an LF. A group is taken only while the character
// after it is in the text, so that a CR at its end is decided; at least one character is
// left. out needs room for size characters, all of which it may overwrite. Returns the
// characters taken; kept receives the characters written.
std::size_t RemoveLineBreaksAvx512(const char* text, std::size_t size, char* out,
                                   std::size_t& kept);
