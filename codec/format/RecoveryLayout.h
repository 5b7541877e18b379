// The recovery block layout, written down once for the writer, the reader and the marker
// search: where every field stands, counted in characters from the first character of the
// marker, and how wide it is. Hex fields are upper case.
//
//   marker         8  "ZOLKRcvM"
//   length         8  L, the characters from here through the digest
//   version        2  01
//   file id       32  the file's id, as in its data blocks
//   data count     8  N, the file's data blocks
//   page size      8  S, payload characters per data block
//   payload size   8  P, characters of the whole data payload
//   groups         8  G
//   rows           2  R, recovery blocks in each group
//   group          8  g, this block's group
//   row            2  j, this block's row in it
//   payload digest 32 the block digest of the data chunks' block digests (16 bytes
//                     each, in order)
//   flags          2  block 0's flags, and after them block 0's extra field (32, when
//                     flag bit 1), name length (2), name and original size (8, when flag
//                     bit 0), so that a lost block 0 is rebuilt whole
//   chunk length   8  c
//   chunk          c  the row's bytes as Base64
//   digest        32  the block digest of everything from the length through the chunk
#pragma once

#include <string_view>

#include "format/BlockLayout.h"

// The marker that opens every recovery block; it holds no data block's magic.
inline constexpr std::string_view kRecoveryMagic = "ZOLKRcvM";

// The fields every recovery block opens with, each right after the one before.
inline constexpr TBlockField kRecoveryMagicField{0, kRecoveryMagic.size()};
inline constexpr TBlockField kRecoveryLengthField{kRecoveryMagicField.End(), 8};
inline constexpr TBlockField kRecoveryVersionField{kRecoveryLengthField.End(), 2};
inline constexpr TBlockField kRecoveryFileIdField{kRecoveryVersionField.End(), kDigestWidth};
inline constexpr TBlockField kRecoveryDataCountField{kRecoveryFileIdField.End(), 8};
inline constexpr TBlockField kRecoveryPageSizeField{kRecoveryDataCountField.End(), 8};
inline constexpr TBlockField kRecoveryPayloadSizeField{kRecoveryPageSizeField.End(), 8};
inline constexpr TBlockField kRecoveryGroupsField{kRecoveryPayloadSizeField.End(), 8};
inline constexpr TBlockField kRecoveryRowsField{kRecoveryGroupsField.End(), 2};
inline constexpr TBlockField kRecoveryGroupField{kRecoveryRowsField.End(), 8};
inline constexpr TBlockField kRecoveryRowField{kRecoveryGroupField.End(), 2};
inline constexpr TBlockField kRecoveryPayloadDigestField{kRecoveryRowField.End(), kDigestWidth};

// After the payload digest: block 0's file fields (FileFieldsWidth), the chunk length
// (kChunkLengthWidth), the chunk and the digest (kDigestWidth).
inline constexpr std::size_t kRecoveryFixedWidth = kRecoveryPayloadDigestField.End();
