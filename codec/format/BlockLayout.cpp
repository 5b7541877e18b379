/*
 * Finds a block's fields by walking them from its magic, then tests whether they fit the length
 * the block claims. ReadLayout takes its numbers through BlockNumberAt, which cuts them with
 * BlockFieldAt, so damaged fields cannot lead it outside the text. Its offsets remain unchecked
 * until LayoutAgrees accepts them.
 */
#include "format/BlockLayout.h"

#include <algorithm>

#include "format/TextCodec.h"

std::string_view BlockFieldAt(std::string_view text, std::int64_t offset, std::int64_t width) {
    offset = std::max<std::int64_t>(offset, 0);
    auto size = static_cast<std::int64_t>(text.size());
    if (width < 0 || offset >= size)
        return {};
    // Comparing width with what remains, rather than adding it to offset, keeps a huge width from
    // overflowing.
    return text.substr(static_cast<size_t>(offset),
                       static_cast<size_t>(std::min(width, size - offset)));
}

std::int32_t BlockNumberAt(std::string_view text, std::int64_t offset, std::int64_t width) {
    return HexToInt(BlockFieldAt(text, offset, width));
}

TBlockLayout ReadLayout(std::string_view text, std::int64_t magic) {
    TBlockLayout layout;
    layout.Count = BlockNumberAt(text, magic, kCountField); /* N */
    layout.Index = BlockNumberAt(text, magic, kIndexField); /* i */
    std::int64_t cursor = magic + static_cast<std::int64_t>(kIndexField.End());
    if (layout.Index == 0) {
        layout.Flags = BlockNumberAt(text, cursor, kFlagsWidth); /* flags */
        cursor += kFlagsWidth;
        if (layout.Flags & 2) {
            layout.ExtraField = cursor; /* extra field */
            cursor += kExtraFieldWidth;
        }
        layout.NameLength = BlockNumberAt(text, cursor, kNameLengthWidth); /* n */
        cursor += kNameLengthWidth;
        layout.Name = cursor; /* name */
        // An unreadable length is -1 and must not move the cursor back; LayoutAgrees refuses it
        // later.
        cursor += std::max(layout.NameLength, 0);
        if (layout.Flags & 1) {
            layout.OriginalSize = cursor; /* original size */
            cursor += kOriginalSizeWidth;
        }
    }
    layout.ChunkLength = BlockNumberAt(text, cursor, kChunkLengthWidth); /* c */
    layout.Chunk = cursor + static_cast<std::int64_t>(kChunkLengthWidth);
    return layout;
}

bool LayoutAgrees(const TBlockLayout& layout, std::int64_t magic, std::int32_t length) {
    if (layout.Count < 1 || layout.Index < 0 || layout.Index >= layout.Count)
        return false;
    if (layout.Index == 0 && (layout.Flags < 0 || layout.NameLength < 0))
        return false;
    // With an empty chunk outside block 0, Chunk is magic + 74 and L is 98, so the digest begins
    // at 8 + 98 - 32 = 74.
    return layout.ChunkLength >= 0 &&
           layout.Chunk + layout.ChunkLength == magic + DigestOffset(length);
}
