// Base64 encoding and decoding of whole words at once. An encoding kernel encodes whole
// groups of 24 bytes and tells how many bytes it took; the portable encoder does the rest. A kernel
// decodes the text from its start in groups of 32 characters while every character of a group is in
// the alphabet, and tells how many characters it took; the portable decoder goes on from there, so
// the bytes are the same whichever kernel runs. Kernels live in translation units of their own
// (kernels/) and are chosen at run time by what the processor offers.
#pragma once

#include <cstddef>
#include <vector>

// Decodes whole groups of 32 characters of text into out (24 bytes each) up to the first
// group that holds a character outside the alphabet; returns the characters taken.
using TBase64DecodeKernel = std::size_t (*)(const unsigned char* text, std::size_t size, char* out);

// Encodes whole groups of 24 bytes of data into out (32 characters each) and returns the
// bytes taken; it may read up to 4 bytes past the last group it takes, never past size.
using TBase64EncodeKernel = std::size_t (*)(const unsigned char* data, std::size_t size, char* out);

struct TBase64Kernel {
    const char* Name;
    TBase64DecodeKernel Decode; // nullptr: the portable decoder alone
    TBase64EncodeKernel Encode; // nullptr: the portable encoder alone
};

// The kernels this processor can run, the fastest first; the portable one is always last.
std::vector<TBase64Kernel> AvailableBase64Kernels();
