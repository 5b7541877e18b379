// The attachment record: one file carried as text. Encoding fills one record with the
// block texts of its pages; collecting fills one record per file id with one payload chunk
// per block index, empty until that block has been loaded. The record reads blocks itself
// (Block.cpp); for the rest its members hand over to the unit that does the work: the
// encoder (Encoder.h), the content and its saving (Content.h), compression (Compression.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BlockLayout.h"

// The largest file the tool carries: 100 MiB.
inline constexpr std::int64_t kMaxFileSize = 104857600;

class TFileFormat {
public:
    std::vector<std::string> FBlocks;
    std::uint8_t FVersion = 1;
    std::string FFileId;            // 32 upper-case hex: block digest of the content
    std::uint8_t FFlags = 0;        // bit 0 compressed, bit 1 extra field
    std::string FExtraField;        // 32 characters, only when bit 1 is set
    std::string FFileName;          // encoding: the source path (UTF-8); collecting: GBK name
    std::int32_t FOriginalSize = 0; // content length before compression (when bit 0)

    virtual ~TFileFormat() = default;

    void SetCompressed(bool flag);
    bool IsCompressed() const { return (FFlags & 1) != 0; }
    bool HasExtraField() const { return (FFlags & 2) != 0; }

    // Validates the block whose magic would stand at position (1-based) in text: the
    // magic, a length of at least the shortest block that keeps the block inside the text,
    // the digest, version 1, an index inside the block count, and fields that agree with
    // the length (the chunk ends where the digest begins). On true, fileId and length
    // receive the block's file id and its length L (the block is L + 8 characters long).
    // Changes nothing and never throws.
    static bool CheckBlock(std::string_view text, std::int64_t position, std::string& fileId,
                           std::int32_t& length);

    // Parses the block at position, which has passed CheckBlock, into this record. Throws
    // TError "List index out of bounds (<i>)" when the block index lies outside its count.
    bool LoadBlock(std::string_view text, std::int64_t position);

    // Encoding: see EncodeRecord.
    bool EncodeFile(std::int32_t pageSize);
    // The same, handing each block to sealed, in order, on this thread as soon as it is final,
    // so that its page can go out while later blocks are still being digested.
    bool EncodeFile(std::int32_t pageSize,
                    const std::function<void(const std::string& block)>& sealed);
    std::int32_t BlockCount() const { return static_cast<std::int32_t>(FBlocks.size()); }
    // Throws TError "错误的请求块" for an index outside the blocks.
    const std::string& GetBlock(std::int32_t index) const;

    // Collecting: true when there is at least one chunk and none is empty.
    bool IsComplete() const;

    // The content and its saving: see Content.h.
    std::string GetContent() const;
    std::string DecodedContent() const;
    void CheckContentSize() const;
    bool SaveToFile(const std::string& path) const;
    enum class TSaveMode { Replace, KeepExisting };
    bool SaveToFile(const std::string& path, class TContentDigest* digest,
                    TSaveMode mode = TSaveMode::Replace) const;

    // Compression: see Compression.h.
    static std::string CompressText(std::string_view data);
    static std::string DecompressText(std::string_view data, std::int32_t originalSize);
};
