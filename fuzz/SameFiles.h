// Whether two readings found the same records: the same files, in the same order, with the
// same chunks.
#pragma once

#include <cstddef>

#include "codec/uCodes.h"

inline bool SameFiles(const TFoundFiles& a, const TFoundFiles& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i]->FFileId != b[i]->FFileId || a[i]->FBlocks != b[i]->FBlocks)
            return false;
    return true;
}
