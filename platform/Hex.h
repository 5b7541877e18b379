// Hex digits as every reader of this program takes them: the block format's number fields,
// the settings store and the page-size text all accept either letter case.
#pragma once

// The value of one hex digit, 0 to 15, in either letter case; -1 for any other character.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
