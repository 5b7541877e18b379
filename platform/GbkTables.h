// The tables of the GBK and GB18030 conversions, generated at build time from the C
// library's iconv (tools/GbkTableGen.cpp). Each is a run of big-endian numbers:
#pragma once

// code point (U+0000-U+FFFF) to GBK, 4 bytes each (1, 2 or 4 bytes of code); 0: none;
// 0xFFFFFFFE: written as nothing
extern const char kGbkOfCodePoint[];
// code point (U+0000-U+FFFF) to GB18030, the same way
extern const char kGb18030OfCodePoint[];
// beyond the BMP, pairs of code point and code, ending in a code point 0xFFFFFFFF: every
// character GBK writes at all (mostly as nothing), and every one for which GB18030 does
// not write its own four-byte code (0xFFFFFFFF: refused)
extern const char kGbkBeyondBmp[];
extern const char kGb18030BeyondBmp[];
// two-byte GB18030 codes, lead 0x81-0xFE and trail 0x40-0xFE in order, to code points,
// 4 bytes each; 0xFFFFFFFF: none
extern const char kCodePointOfGb2[];
// four-byte codes 81 30 81 30 to 84 39 FE 39 in order to code points, 4 bytes each;
// 0xFFFFFFFF: none
extern const char kCodePointOfGb4[];
