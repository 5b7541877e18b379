// The record's own members; the rest hand over to the unit that does the work.
#include "FileFormat.h"

#include "Compression.h"
#include "Content.h"
#include "Encoder.h"
#include "TError.h"

// Flag changes and block lookups work on the record's own fields, while encoding, content, saving
// and compression go to free functions that take the record or the given data. The compressed flag
// has to be set before EncodeFile, because encoding reads it from the record.
void TFileFormat::SetCompressed(bool flag) {
    if (flag)
        FFlags |= 1;
    else
        FFlags &= ~1;
}

bool TFileFormat::IsComplete() const {
    // Without this test a record with no blocks would pass the loop and count as complete.
    if (FBlocks.empty())
        return false;
    for (const std::string& chunk : FBlocks)
        if (chunk.empty())
            return false;
    return true;
}

const std::string& TFileFormat::GetBlock(std::int32_t index) const {
    // Indexes start at 0, so 3 blocks accept 0 to 2; a negative one must stop here, before the
    // cast makes it huge.
    if (index < 0 || index >= BlockCount())
        throw TError("错误的请求块");
    return FBlocks[static_cast<size_t>(index)];
}

bool TFileFormat::EncodeFile(std::int32_t pageSize) {
    EncodeRecord(*this, pageSize, nullptr);
    // Failure arrives as a TError, never as false.
    return true;
}

bool TFileFormat::EncodeFile(std::int32_t pageSize, const TSealedBlock& sealed) {
    EncodeRecord(*this, pageSize, sealed);
    return true;
}

std::string TFileFormat::GetContent() const {
    return RecordContent(*this);
}

std::string TFileFormat::DecodedContent() const {
    return DecodeContent(*this);
}

void TFileFormat::CheckContentSize() const {
    ::CheckContentSize(*this);
}

bool TFileFormat::SaveToFile(const std::string& path) const {
    return SaveRecord(*this, path, nullptr, TSaveMode::Replace);
}

bool TFileFormat::SaveToFile(const std::string& path, TContentDigest* digest,
                             TSaveMode mode) const {
    return SaveRecord(*this, path, digest, mode);
}

std::string TFileFormat::CompressText(std::string_view data) {
    // The leading :: picks the free function; without it this member would call itself endlessly.
    return ::CompressText(data);
}

std::string TFileFormat::DecompressText(std::string_view data, std::int32_t originalSize) {
    return ::DecompressText(data, originalSize);
}
