// Where the chunks of collected records lie: each inside the text that keeps it alive, and
// a chunk that shares a working text inside one block of it, ending where the block's
// digest field begins. Every text that keeps a chunk alive in the fuzz targets is a
// std::string: a working text, a given-up text, or the chunk's own string.
#pragma once

#include <string>
#include <string_view>

#include "codec/uCodes.h"
#include "format/BlockLayout.h"
#include "FuzzCommon.h"

inline void CheckChunkViews(const TFoundFiles& files) {
    for (const auto& record : files)
        for (const TChunk& chunk : record->FBlocks) {
            if (chunk.empty())
                continue;
            const auto* text = static_cast<const std::string*>(chunk.Owner());
            FUZZ_CHECK(text != nullptr);
            const char* begin = text->data();
            const char* end = begin + text->size();
            FUZZ_CHECK(chunk.begin() >= begin && chunk.end() <= end);
            if (chunk.size() == text->size())
                continue; // a chunk of its own
            FUZZ_CHECK(end - chunk.end() >= 32);
            FUZZ_CHECK(IsDigestText(std::string_view(chunk.end(), 32)));
        }
}
