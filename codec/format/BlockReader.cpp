// The block reader: whether a block stands at a place in a text, and its fields into the
// record. Every field is found through the block layout.
#include <algorithm>

#include "format/BlockCheck.h"
#include "format/FileFormat.h"
#include "format/TextCodec.h"
#include "MD5Op.h"
#include "platform/TError.h"

bool BlockCandidate(std::string_view text, std::size_t offset, std::string_view& body,
                    std::int32_t& length) {
    auto magic = static_cast<std::int64_t>(offset);
    if (BlockFieldAt(text, magic, kMagicField) != kBlockMagic) /* magic */
        return false;
    length = BlockNumberAt(text, magic, kLengthField); /* L */
    // A length below the shortest block, negative ones included, or one that reaches past
    // the text describes no block; refusing it here keeps every scan moving forward.
    if (length < kMinBlockLength ||
        offset + kLengthField.Offset + static_cast<std::size_t>(length) > text.size())
        return false;
    // What the digest cannot change is looked at first: a digest or file id field of
    // anything but upper-case hex, or a version other than 01, fails however the body
    // digests.
    std::string_view stored = text.substr(offset + DigestOffset(length), kDigestWidth);
    if (!IsDigestText(stored) || !IsDigestText(BlockFieldAt(text, magic, kFileIdField)) ||
        (BlockNumberAt(text, magic, kVersionField) & 0xFF) != 1)
        return false;
    body =
        text.substr(offset + kLengthField.Offset, static_cast<std::size_t>(length) - kDigestWidth);
    return true;
}

bool BlockMatches(std::string_view text, std::size_t offset, std::int32_t length,
                  const TDigest digest, std::string& fileId) {
    auto magic = static_cast<std::int64_t>(offset);
    if (BlockFieldAt(text, magic + DigestOffset(length), kDigestWidth) !=
        DigestToHex(digest)) /* digest */
        return false;
    if ((BlockNumberAt(text, magic, kVersionField) & 0xFF) != 1) /* version */
        return false;
    if (!LayoutAgrees(ReadLayout(text, magic), magic, length))
        return false;
    fileId = BlockFieldAt(text, magic, kFileIdField); /* file id */
    return true;
}

bool TFileFormat::CheckBlock(std::string_view text, std::int64_t position, std::string& fileId,
                             std::int32_t& length) {
    // A magic must begin inside the text; the field rule would read from its start.
    if (position < 1 || position > static_cast<std::int64_t>(text.size()))
        return false;
    auto offset = static_cast<std::size_t>(position - 1);
    std::string_view body;
    if (!BlockCandidate(text, offset, body, length))
        return false;
    TDigest digest;
    DigestString(body, digest);
    return BlockMatches(text, offset, length, digest, fileId);
}

namespace {

TChunk ChunkOf(std::string_view text, const TBlockLayout& layout,
               const std::shared_ptr<const void>& owner) {
    std::string_view chunk = BlockFieldAt(text, layout.Chunk, layout.ChunkLength); /* chunk */
    return owner ? TChunk(chunk, owner) : TChunk(std::string(chunk));
}

} // namespace

TPlaceOffer TFileFormat::ReadOffer(std::string_view text, std::int64_t position,
                                   const std::shared_ptr<const void>& owner) {
    TBlockLayout layout = ReadLayout(text, position - 1);
    TPlaceOffer offer;
    offer.Index = layout.Index;
    if (layout.Index == 0) {
        offer.Flags = static_cast<std::uint8_t>(layout.Flags); /* flags */
        if (offer.Flags & 2)
            offer.ExtraField = BlockFieldAt(text, layout.ExtraField, kExtraFieldWidth); /* extra */
        offer.FileName =
            Base64Decode(BlockFieldAt(text, layout.Name, layout.NameLength)); /* name */
        if (offer.Flags & 1)
            offer.OriginalSize =
                BlockNumberAt(text, layout.OriginalSize, kOriginalSizeWidth); /* original size */
    }
    offer.Chunk = ChunkOf(text, layout, owner);
    return offer;
}

TPlaceOffer TFileFormat::OfferAt(std::int32_t index) const {
    TPlaceOffer offer;
    offer.Index = index;
    offer.Chunk = FBlocks.at(static_cast<size_t>(index));
    if (index == 0) {
        offer.Flags = FFlags;
        offer.ExtraField = FExtraField;
        offer.FileName = FFileName;
        offer.OriginalSize = FOriginalSize;
    }
    return offer;
}

bool TFileFormat::Holds(const TPlaceOffer& offer) const {
    if (FBlocks.at(static_cast<size_t>(offer.Index)) != offer.Chunk.View())
        return false;
    if (offer.Index != 0)
        return true;
    return FFlags == offer.Flags && FFileName == offer.FileName &&
           (!(offer.Flags & 2) || FExtraField == offer.ExtraField) &&
           (!(offer.Flags & 1) || FOriginalSize == offer.OriginalSize);
}

void TFileFormat::TakeOffer(const TPlaceOffer& offer) {
    FBlocks.at(static_cast<size_t>(offer.Index)) = offer.Chunk;
    if (offer.Index != 0)
        return;
    FFlags = offer.Flags;
    FExtraField = offer.ExtraField;
    FFileName = offer.FileName;
    FOriginalSize = offer.OriginalSize;
}

bool TFileFormat::LoadBlock(std::string_view text, std::int64_t position,
                            const std::shared_ptr<const void>& owner) {
    std::int64_t magic = position - 1;
    FVersion = static_cast<std::uint8_t>(BlockNumberAt(text, magic, kVersionField));
    FFileId = BlockFieldAt(text, magic, kFileIdField);
    TBlockLayout layout = ReadLayout(text, magic);
    if (static_cast<std::int64_t>(FBlocks.size()) != layout.Count) {
        FBlocks.clear();
        if (layout.Count > 0)
            FBlocks.resize(static_cast<size_t>(layout.Count));
    }
    if (layout.Index == 0) {
        FFlags = static_cast<std::uint8_t>(layout.Flags); /* flags */
        if (HasExtraField())
            FExtraField = BlockFieldAt(text, layout.ExtraField, kExtraFieldWidth);    /* extra */
        FFileName = Base64Decode(BlockFieldAt(text, layout.Name, layout.NameLength)); /* name */
        if (IsCompressed())
            FOriginalSize =
                BlockNumberAt(text, layout.OriginalSize, kOriginalSizeWidth); /* original size */
    }
    if (layout.Index < 0 || layout.Index >= BlockCount())
        throw TError("List index out of bounds (" + std::to_string(layout.Index) + ")");
    FBlocks[static_cast<size_t>(layout.Index)] = ChunkOf(text, layout, owner);
    return true;
}
