// The attachment record and the reader of the block format.
//
// Block layout, p being the 1-based position of the magic:
//   p     8  magic "ZOLKAttM"
//   p+8   8  block length L (hex): characters from here through the digest
//   p+16  2  version, 01
//   p+18 32  file id
//   p+50  8  block count N
//   p+58  8  block index i
//   block 0 only: flags (2), extra field (32, flag bit 1), name length n (2),
//                 name (n, Base64 of the GBK name), original size (8, flag bit 0)
//   then  8  chunk length c, the chunk (c), and the 32-character digest of
//            everything from p+8 through the chunk.
#include "uCodes.h"

#include <algorithm>

#include "BlockCheck.h"
#include "MD5Op.h"
#include "TError.h"

namespace {

// The shortest block: L counts length, version, file id, count, index, chunk length and
// digest, 98 characters with an empty chunk.
constexpr std::int32_t kMinBlockLength = 98;

// The field of the given width at a 1-based position. It never reads outside the text: a
// start before the text starts at its first character, a start past its end or a
// negative width gives an empty field, and a field running past the end is cut there.
std::string_view Field(std::string_view text, std::int64_t position, std::int64_t width) {
    if (position < 1)
        position = 1;
    auto size = static_cast<std::int64_t>(text.size());
    if (width < 0 || position > size)
        return {};
    return text.substr(static_cast<size_t>(position - 1),
                       static_cast<size_t>(std::min(width, size - position + 1)));
}

std::int32_t HexField(std::string_view text, std::int64_t position, std::int64_t width) {
    return HexToInt(Field(text, position, width));
}

} // namespace

void TFileFormat::SetCompressed(bool flag) {
    if (flag)
        FFlags |= 1;
    else
        FFlags &= ~1;
}

bool BlockCandidate(std::string_view text, std::size_t offset, std::string_view& body,
                    std::int32_t& length) {
    auto position = static_cast<std::int64_t>(offset) + 1;
    if (Field(text, position, 8) != kBlockMagic) /* magic */
        return false;
    length = HexField(text, position + 8, 8); /* L */
    // A length below the shortest block, negative ones included, or one that reaches past
    // the text describes no block; refusing it here keeps every scan moving forward.
    if (length < kMinBlockLength || position + length + 7 > static_cast<std::int64_t>(text.size()))
        return false;
    // What the digest cannot change is looked at first: a digest field of anything but
    // upper-case hex, or a version other than 01, fails however the body digests.
    std::string_view stored = Field(text, position + length - 24, 32);
    if (stored.find_first_not_of("0123456789ABCDEF") != std::string_view::npos ||
        (HexField(text, position + 16, 2) & 0xFF) != 1)
        return false;
    body = Field(text, position + 8, length - 32);
    return true;
}

namespace {

// The fields that fix where a block's chunk stands, read at the block whose magic is at
// the 1-based position.
struct TBlockLayout {
    std::int32_t Count = 0;
    std::int32_t Index = 0;
    std::int32_t Flags = 0;
    std::int32_t NameLength = 0;
    std::int32_t ChunkLength = 0;
    std::int64_t ChunkPosition = 0; // where the chunk begins, 1-based
};

TBlockLayout ReadLayout(std::string_view text, std::int64_t position) {
    TBlockLayout layout;
    layout.Count = HexField(text, position + 50, 8); /* N */
    layout.Index = HexField(text, position + 58, 8); /* i */
    std::int64_t cursor = position + 66;
    if (layout.Index == 0) {
        layout.Flags = HexField(text, cursor, 2);      /* flags */
        cursor += 2 + ((layout.Flags & 2) ? 32 : 0);   /* extra field */
        layout.NameLength = HexField(text, cursor, 2); /* n */
        cursor += 2 + std::max(layout.NameLength, 0);  /* name */
        cursor += (layout.Flags & 1) ? 8 : 0;          /* original size */
    }
    layout.ChunkLength = HexField(text, cursor, 8); /* c */
    layout.ChunkPosition = cursor + 8;
    return layout;
}

// The block's fields agree with each other and with its length L: the index lies inside
// the count, the flags and lengths read as numbers, and the chunk ends right where the
// digest begins. A block sealed with fields that claim more (or less) than it holds
// describes nothing and is no block.
bool LayoutAgrees(std::string_view text, std::int64_t position, std::int32_t length) {
    TBlockLayout layout = ReadLayout(text, position);
    if (layout.Count < 1 || layout.Index < 0 || layout.Index >= layout.Count)
        return false;
    if (layout.Index == 0 && (layout.Flags < 0 || layout.NameLength < 0))
        return false;
    return layout.ChunkLength >= 0 &&
           layout.ChunkPosition + layout.ChunkLength == position + length - 24;
}

} // namespace

bool BlockMatches(std::string_view text, std::size_t offset, std::int32_t length,
                  const TDigest digest, std::string& fileId) {
    auto position = static_cast<std::int64_t>(offset) + 1;
    if (Field(text, position + length - 24, 32) != DigestToHex(digest)) /* digest */
        return false;
    if ((HexField(text, position + 16, 2) & 0xFF) != 1) /* version */
        return false;
    if (!LayoutAgrees(text, position, length))
        return false;
    fileId = Field(text, position + 18, 32); /* file id */
    return true;
}

bool TFileFormat::CheckBlock(std::string_view text, std::int64_t position, std::string& fileId,
                             std::int32_t& length) {
    // A magic must begin inside the text; the field rule would read from its start.
    if (position < 1 || position > static_cast<std::int64_t>(text.size()))
        return false;
    std::string_view body;
    if (!BlockCandidate(text, static_cast<size_t>(position - 1), body, length))
        return false;
    TDigest digest;
    DigestString(body, digest);
    return BlockMatches(text, static_cast<size_t>(position - 1), length, digest, fileId);
}

bool TFileFormat::LoadBlock(std::string_view text, std::int64_t position) {
    FVersion = static_cast<std::uint8_t>(HexField(text, position + 16, 2));
    FFileId = Field(text, position + 18, 32);
    std::int32_t count = HexField(text, position + 50, 8); /* N */
    if (static_cast<std::int64_t>(FBlocks.size()) != count) {
        FBlocks.clear();
        if (count > 0)
            FBlocks.resize(static_cast<size_t>(count));
    }
    std::int32_t index = HexField(text, position + 58, 8); /* i */
    std::int64_t cursor = position + 66;
    if (index == 0) {
        FFlags = static_cast<std::uint8_t>(HexField(text, cursor, 2)); /* flags */
        cursor += 2;
        if (HasExtraField()) {
            FExtraField = Field(text, cursor, 32); /* extra field */
            cursor += 32;
        }
        std::int32_t nameLength = HexField(text, cursor, 2); /* n */
        cursor += 2;
        FFileName = Base64Decode(Field(text, cursor, nameLength)); /* name */
        cursor += nameLength;
        if (IsCompressed()) {
            FOriginalSize = HexField(text, cursor, 8); /* original size */
            cursor += 8;
        }
    }
    std::int32_t chunkLength = HexField(text, cursor, 8); /* c */
    cursor += 8;
    if (index < 0 || index >= BlockCount())
        throw TError("List index out of bounds (" + std::to_string(index) + ")");
    FBlocks[static_cast<size_t>(index)] = Field(text, cursor, chunkLength); /* chunk */
    return true;
}

bool TFileFormat::IsComplete() const {
    if (FBlocks.empty())
        return false;
    for (const std::string& chunk : FBlocks)
        if (chunk.empty())
            return false;
    return true;
}

std::vector<std::int32_t> MissingPages(const TFileFormat& record) {
    std::vector<std::int32_t> pages;
    for (size_t i = 0; i < record.FBlocks.size(); ++i)
        if (record.FBlocks[i].empty())
            pages.push_back(static_cast<std::int32_t>(i + 1));
    return pages;
}
