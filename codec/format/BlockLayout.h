// The block layout, written down once for the reader, the writer and the collector: where
// every field of a block stands, counted in characters from the first character of its
// magic, how wide it is, and the rules that tie the fields to the block length L.
//
//   magic         8  "ZOLKAttM"
//   length        8  L, hex: the characters from here through the digest
//   version       2  01
//   file id      32  the digest of the file's content
//   count         8  N, the file's block count
//   index         8  i, this block's number, from 0
//   block 0 only:    flags (2; bit 0 compressed, bit 1 extra field), extra field (32, when
//                    flag bit 1), name length n (2), name (n, Base64 of the GBK name),
//                    original size (8, when flag bit 0)
//   chunk length  8  c
//   chunk         c  this block's piece of the Base64 payload
//   digest       32  the block digest of everything from the length through the chunk
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The magic that opens every block.
inline constexpr std::string_view kBlockMagic = "ZOLKAttM";

// A field of fixed width at a fixed offset from the magic.
struct TBlockField {
    std::size_t Offset;
    std::size_t Width;
    constexpr std::size_t End() const { return Offset + Width; }
};

// The fields every block opens with, each right after the one before.
inline constexpr TBlockField kMagicField{0, kBlockMagic.size()};
inline constexpr TBlockField kLengthField{kMagicField.End(), 8};
inline constexpr TBlockField kVersionField{kLengthField.End(), 2};
inline constexpr TBlockField kFileIdField{kVersionField.End(), 32};
inline constexpr TBlockField kCountField{kFileIdField.End(), 8};
inline constexpr TBlockField kIndexField{kCountField.End(), 8};

// The widths of the fields whose place depends on the fields before them.
inline constexpr std::size_t kFlagsWidth = 2;
inline constexpr std::size_t kExtraFieldWidth = 32;
inline constexpr std::size_t kNameLengthWidth = 2;
inline constexpr std::size_t kOriginalSizeWidth = 8;
inline constexpr std::size_t kChunkLengthWidth = 8;
inline constexpr std::size_t kDigestWidth = 32;

// Whether field holds a digest as every encoder writes one: kDigestWidth upper-case hex
// digits. File ids are digests too; a field of anything else (a path, control bytes) is
// no block's.
constexpr bool IsDigestText(std::string_view field) {
    if (field.size() != kDigestWidth)
        return false;
    for (char c : field)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The shortest L: a block other than block 0 with an empty chunk.
inline constexpr std::int32_t kMinBlockLength = static_cast<std::int32_t>(
    kIndexField.End() - kLengthField.Offset + kChunkLengthWidth + kDigestWidth);

// The characters of the shortest block; no text holds more blocks than its length over this.
inline constexpr std::size_t kMinBlockCharacters = kLengthField.Offset + kMinBlockLength;

// Where the digest of a block of length L begins, from the magic: the digest closes the L
// characters that follow the magic.
constexpr std::int64_t DigestOffset(std::int32_t length) {
    return static_cast<std::int64_t>(kLengthField.Offset) + length -
           static_cast<std::int64_t>(kDigestWidth);
}

// The file fields of block 0 (flags to original size) for a name of nameLength characters.
constexpr std::size_t FileFieldsWidth(std::int32_t flags, std::size_t nameLength) {
    return kFlagsWidth + ((flags & 2) ? kExtraFieldWidth : 0) + kNameLengthWidth + nameLength +
           ((flags & 1) ? kOriginalSizeWidth : 0);
}

// L of a block: fileFields is 0 except in block 0.
constexpr std::int32_t BlockLength(std::size_t fileFields, std::size_t chunkLength) {
    return static_cast<std::int32_t>(kMinBlockLength + fileFields + chunkLength);
}

// Where the fields after the index stand in one block, from its magic, as its own fields
// place them.
struct TBlockLayout {
    std::int32_t Count = 0;
    std::int32_t Index = 0;
    std::int32_t Flags = 0;         // block 0 only
    std::int64_t ExtraField = -1;   // offset, block 0 with flag bit 1 only
    std::int32_t NameLength = 0;    // block 0 only
    std::int64_t Name = -1;         // offset, block 0 only
    std::int64_t OriginalSize = -1; // offset, block 0 with flag bit 0 only
    std::int32_t ChunkLength = 0;
    std::int64_t Chunk = 0; // offset
};

// The field of the given width at offset from the start of text. It never reads outside
// the text: a start before the text starts at its first character, a start past its end
// or a negative width gives an empty field, and a field running past the end is cut there.
std::string_view BlockFieldAt(std::string_view text, std::int64_t offset, std::int64_t width);

// The fixed field of the block whose magic stands at offset in text.
inline std::string_view BlockFieldAt(std::string_view text, std::int64_t magic,
                                     const TBlockField& field) {
    return BlockFieldAt(text, magic + static_cast<std::int64_t>(field.Offset),
                        static_cast<std::int64_t>(field.Width));
}

// A hex field read as a number: -1 when it does not read (see HexToInt).
std::int32_t BlockNumberAt(std::string_view text, std::int64_t offset, std::int64_t width);
inline std::int32_t BlockNumberAt(std::string_view text, std::int64_t magic,
                                  const TBlockField& field) {
    return BlockNumberAt(text, magic + static_cast<std::int64_t>(field.Offset),
                         static_cast<std::int64_t>(field.Width));
}

// The layout of the block whose magic stands at offset magic in text; offsets in it are
// counted from the start of text. Reads whatever stands there, agreeing or not.
TBlockLayout ReadLayout(std::string_view text, std::int64_t magic);

// The fields agree with each other and with L: the index lies inside the count, block 0's
// flags and name length read as numbers, and the chunk ends right where the digest begins.
// A block sealed with fields that claim more (or less) than it holds describes nothing.
bool LayoutAgrees(const TBlockLayout& layout, std::int64_t magic, std::int32_t length);
