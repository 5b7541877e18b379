// The check both collector targets make of the digest that a collection made on the way.
#pragma once

#include <string>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "FuzzCommon.h"
#include "platform/TError.h"

// The digest speaks for a file found in files and is that file's content digest. Content
// that cannot be a file (empty, say) has no digest to compare with.
inline void CheckFollowedDigest(TContentDigest& digest, const TFoundFiles& files) {
    FUZZ_CHECK(FindFoundFile(files, digest.Record().FFileId) == &digest.Record());
    std::string content;
    try {
        content = DecodeContent(digest.Record());
    } catch (const TError&) {
        return;
    }
    FUZZ_CHECK(digest.Hex() == DigestHex(content));
}
