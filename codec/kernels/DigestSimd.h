// The lane kernels of the block digest: the MD5 compression step on many messages side by
// side, one per SIMD lane (see MD5Lanes.h). Each is built for its instruction set in a unit
// of its own and entered only after AvailableDigestKernels has checked the processor.
#pragma once

#include <cstdint>

#if defined(__wasm_simd128__)
// WebAssembly SIMD, 8 lanes (MD5Wasm128.cpp, built for the web page only).
void Md5CompressWasm128(std::uint32_t* state, const unsigned char* const* blocks);
#endif
#if ZOLK_KERNELS
// AVX2, 16 lanes (MD5Avx2.cpp).
void Md5CompressAvx2(std::uint32_t* state, const unsigned char* const* blocks);
// AVX-512 F, 32 lanes (MD5Avx512.cpp).
void Md5CompressAvx512(std::uint32_t* state, const unsigned char* const* blocks);
#endif
