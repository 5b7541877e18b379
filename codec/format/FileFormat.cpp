// The record's own members, which need nothing above the block layout.
#include "format/FileFormat.h"

#include "platform/TError.h"

void TFileFormat::SetCompressed(bool flag) {
    if (flag)
        FFlags |= 1;
    else
        FFlags &= ~1;
}

bool TFileFormat::IsComplete() const {
    // With no blocks the loop below would find nothing empty and report completeness, so that case
    // is settled first.
    if (FBlocks.empty())
        return false;
    for (const TChunk& chunk : FBlocks)
        if (chunk.empty())
            return false;
    return true;
}

TError FileTooLarge() {
    return TError("File too large: more than 100 MiB (104857600 bytes)",
                  "文件太大了，不能超过100M");
}

TError FileEmpty() {
    return TError("The file is empty: there is nothing to carry", "文件不能为空！");
}

std::string_view TFileFormat::GetBlock(std::int32_t index) const {
    if (index < 0 || index >= BlockCount())
        throw TError("No block " + std::to_string(index) + " in the encoded file", "错误的请求块");
    return FBlocks[static_cast<size_t>(index)];
}
