// The text codec of the block format: Base64 for the payload and the name, upper-case hex
// for the number fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648) without "=" padding and without line breaks: n bytes give
// exactly ceil(8n / 6) characters.
std::string Base64Encode(std::string_view data);
// Appends the Base64 of data to text.
void Base64EncodeTo(std::string_view data, std::string& text);

// Whether c is one of the 64 characters of the Base64 alphabet (A-Z a-z 0-9 + /).
bool IsBase64Character(char c);

// Decodes Base64 up to the first character outside the alphabet ("=", blanks, line
// breaks, any non-ASCII byte); that character and all after it are ignored. Fewer than 8
// bits left at the end are dropped. Never fails.
std::string Base64Decode(std::string_view text);

// Decodes Base64 handed over in pieces exactly as Base64Decode decodes the pieces joined.
class TBase64Decoder {
public:
    // Appends the bytes that the piece completes to output.
    void Decode(std::string_view piece, std::string& output);

private:
    std::uint32_t FBits = 0; // pending bits, the oldest highest
    int FBitCount = 0;       // how many bits are pending (0 to 7 between calls)
    bool FStopped = false;   // a character outside the alphabet has been met
};

// The value as an unsigned 32-bit number in upper-case hex, padded on the left with 0 to
// width digits; a value that needs more digits is written in full, never cut.
std::string FormatHex(std::int32_t value, int width);

// Reads the whole text, up to its first NUL, as a hex number of 1 or more digits in
// either case. Anything else (empty text, blanks, signs, prefixes, a value above 32 bits)
// gives -1. Values from 80000000 up read as the negative number with the same bits.
std::int32_t HexToInt(std::string_view text);
