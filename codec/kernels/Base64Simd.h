// The Base64 kernels, with the contracts of TBase64DecodeKernel and TBase64EncodeKernel
// (Base64Kernels.h). Each is built for its instruction set in a unit of its own and entered
// only after AvailableBase64Kernels has checked the processor.
#pragma once

#include <cstddef>

#if defined(__wasm_simd128__)
// WebAssembly SIMD (Base64Wasm128.cpp, built for the web page only).
std::size_t Base64DecodeWasm128(const unsigned char* text, std::size_t size, char* out);
std::size_t Base64EncodeWasm128(const unsigned char* data, std::size_t size, char* out);
#endif
#if ZOLK_KERNELS
// AVX-512 BW and VBMI, and so AVX2 (Base64Avx512.cpp).
std::size_t Base64DecodeAvx512(const unsigned char* text, std::size_t size, char* out);
// AVX2 (Base64Avx2.cpp).
std::size_t Base64DecodeAvx2(const unsigned char* text, std::size_t size, char* out);
std::size_t Base64EncodeAvx2(const unsigned char* data, std::size_t size, char* out);
#endif
