// The block digest: the MD5 compression function of RFC 1321 under a padding rule of
// the block format's own. Every file id and every block's trailing digest is made by it,
// so writer and reader must both use this function and not a library MD5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using TDigest = std::uint8_t[16];

// Digests count bytes at data into digest. The empty message gives 16 zero bytes. A
// message whose length is 55 modulo 64 is padded with one whole block more than RFC 1321
// pads it, so its digest differs from MD5's; every other length gives MD5's value.
void DigestBuffer(const void* data, std::uint32_t count, TDigest digest);

// The same digest of a message handed over in pieces.
class TDigestStream {
public:
    void Update(std::string_view piece);
    void Final(TDigest digest);

private:
    std::uint32_t FState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    unsigned char FBuffer[64] = {};
    std::uint32_t FBuffered = 0;
    std::uint32_t FLength = 0; // the message length is an unsigned 32-bit number
};

// Digests the bytes of the string.
void DigestString(std::string_view text, TDigest digest);

// The digest as 32 upper-case hex characters, high nibble first.
std::string DigestToHex(const TDigest digest);

// The hex form of the digest of the bytes of the string, in one call.
std::string DigestHex(std::string_view text);
