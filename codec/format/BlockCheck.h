// CheckBlock in two halves, so that the collector can digest many candidate blocks side by
// side between them. Offsets are 0-based here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "MD5Op.h"

// The magic stands at offset and the length field gives a length of at least the shortest
// block that keeps the block inside the text; body is then the text the digest covers.
bool BlockCandidate(std::string_view text, std::size_t offset, std::string_view& body,
                    std::int32_t& length);

// The rest of the check once the body's digest is known: the stored digest equals it, the
// version is 1, the index lies inside the count and the fields agree with the length (the
// chunk ends where the digest begins); fileId then receives the block's file id.
bool BlockMatches(std::string_view text, std::size_t offset, std::int32_t length,
                  const TDigest digest, std::string& fileId);
