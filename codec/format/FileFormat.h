// The attachment record: one file carried as text. Encoding fills one record with the
// block texts of its pages; collecting fills one record per file id with one payload chunk
// per block index, empty until that block has been loaded. The record is the bottom of the
// codec: it includes nothing above the block layout. It reads blocks itself
// (BlockReader.cpp); its other operations are defined by the unit that does the work, which
// builds on the record: EncodeFile by the encoder (encoding/Encoder.cpp), SaveToFile by the
// content (reading/Content.cpp), CompressText and DecompressText by compression
// (format/Compression.cpp). The rest of that work is free functions over the record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/BlockLayout.h"
#include "format/Chunk.h"
#include "platform/TError.h"

// The largest file the tool carries: 100 MiB.
inline constexpr std::int64_t kMaxFileSize = 104857600;

// The messages of a file the tool cannot carry, in both languages: "文件太大了，不能超过100M"
// above kMaxFileSize, "文件不能为空！" for no byte at all.
TError FileTooLarge();
TError FileEmpty();

// What one block carries for its place in its file: its chunk and, in block 0, the file's
// fields. Two blocks of one file id and count may offer different things for one place (a
// forged page, say); the collector keeps such offers apart until the content chooses.
struct TPlaceOffer {
    std::int32_t Index = 0;
    TChunk Chunk;
    // Block 0 only: the extra field when flag bit 1 is set, the original size when bit 0.
    std::uint8_t Flags = 0;
    std::string ExtraField;
    std::string FileName;
    std::int32_t OriginalSize = 0;
};

class TFileFormat {
public:
    // Encoding: the sealed blocks. Collecting: the chunks, each lying in the working text it
    // was found in, which it keeps alive (Chunk.h).
    std::vector<TChunk> FBlocks;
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
    // The chunk is a view into text where owner keeps text alive, else a copy.
    bool LoadBlock(std::string_view text, std::int64_t position,
                   const std::shared_ptr<const void>& owner = nullptr);

    // What the block at position, which has passed CheckBlock, offers for its place; the
    // chunk is a view into text where owner keeps text alive, else a copy.
    static TPlaceOffer ReadOffer(std::string_view text, std::int64_t position,
                                 const std::shared_ptr<const void>& owner = nullptr);
    // What the record holds at the place of index (inside the blocks), as an offer.
    TPlaceOffer OfferAt(std::int32_t index) const;
    // Whether the record holds what offer carries at its place (inside the blocks): the same
    // chunk and, at place 0, the same file fields.
    bool Holds(const TPlaceOffer& offer) const;
    // Puts offer at its place (inside the blocks): the chunk and, at place 0, every file
    // field as the offer has it, so that OfferAt and TakeOffer undo each other.
    void TakeOffer(const TPlaceOffer& offer);

    // Encoding: EncodeRecord (encoding/Encoder.h) with no one waiting for the blocks.
    bool EncodeFile(std::int32_t pageSize);
    std::int32_t BlockCount() const { return static_cast<std::int32_t>(FBlocks.size()); }
    // Throws TError "错误的请求块" for an index outside the blocks.
    std::string_view GetBlock(std::int32_t index) const;

    // Collecting: true when there is at least one chunk and none is empty.
    bool IsComplete() const;

    // Saving: SaveRecord (reading/Content.h), replacing what is at path.
    bool SaveToFile(const std::string& path) const;

    // Compression: see format/Compression.h.
    static std::string CompressText(std::string_view data);
    static std::string DecompressText(std::string_view data, std::int32_t originalSize);
};
