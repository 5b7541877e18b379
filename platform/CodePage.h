// Conversions between the GBK texts that blocks carry and the UTF-8 texts of Linux.
#pragma once

#include <string>

// Converts a UTF-8 text to GBK (code page 936). A text that GBK cannot write is
// converted to GB18030 instead, the superset that writes every character, so that it
// still comes back exactly. Invalid UTF-8 input is first repaired by GbkSafeUtf8.
std::string Utf8ToGbk(const std::string& utf8);

// Converts GBK (or GB18030) bytes to UTF-8. A byte sequence that is not valid becomes
// U+FFFD, one per byte, so the result is always valid UTF-8 and never loses a character.
std::string GbkToUtf8(const std::string& gbk);

// Returns the text with every byte that starts no well-formed UTF-8 sequence replaced by
// U+FFFD, byte by byte: overlong forms, surrogates, code points above U+10FFFF (F4 90 and
// above, F5 to FF) and the old 5- and 6-byte forms are all invalid.
std::string ValidUtf8(const std::string& text);
