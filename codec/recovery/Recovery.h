// Recovery blocks: extra blocks, posted after a file's data pages, from which the receiver
// rebuilds data pages that went missing. They are blocks of their own kind, with a marker
// that holds no data block's marker, so a reader that knows only data blocks passes over
// them.
//
// The code. A data chunk's Base64 characters are read as their 6-bit values and packed into
// bytes, high bits first (the chunk's Base64 decoding), each chunk padded with zero bytes to
// the length of the longest. The N chunks are dealt into G groups, chunk i into group
// i mod G, so that a run of lost consecutive pages spreads over the groups. In a group of k
// chunks, recovery row j (0 <= j < R) holds, byte by byte, the sum over the group's chunks d
// (0 <= d < k, in order) of c(j, d) times chunk d, where c(j, d) is the inverse of
// ((k + j) XOR d) in GF(2^8) with the polynomial x^8 + x^4 + x^3 + x^2 + 1 (a Cauchy
// matrix: any k of a group's k + R symbols give back the other R). k + R is at most 255.
// The row's bytes go into the recovery block as Base64.
//
// The layout of a recovery block is in RecoveryLayout.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/Chunk.h"
#include "format/RecoveryLayout.h"

// The most symbols of one group: data chunks and recovery rows together.
inline constexpr std::int32_t kMostGroupSymbols = 255;

// How a file's recovery blocks are laid out.
struct TRecoveryPlan {
    std::int32_t Groups = 0;
    std::int32_t Rows = 0; // recovery blocks in each group
    std::int32_t Blocks() const { return Groups * Rows; }
};

// The plan for dataBlocks data blocks and at least asked recovery blocks in all: the fewest
// groups whose symbols fit, every group given as many rows. Rows = 0 when none are asked.
TRecoveryPlan PlanRecovery(std::int32_t dataBlocks, std::int32_t asked);

// What a file's recovery blocks carry besides the code: its data payload and the fields of
// its block 0.
struct TRecoverySource {
    std::string FileId;
    std::vector<std::string_view> Chunks; // the data chunks, in order: the payload text
    std::int32_t PageSize = 0;
    std::int32_t Flags = 0;
    std::string ExtraField; // 32 characters, when flag bit 1
    std::string Name;       // as in block 0: Base64 of the GBK name
    std::int32_t OriginalSize = 0;
};

// The source's chunks: payload cut into pieces of pageSize characters.
std::vector<std::string_view> CutPayload(std::string_view payload, std::int32_t pageSize);

// The characters of each recovery block of the source, marker and digest included.
std::int64_t RecoveryBlockCharacters(const TRecoverySource& source);

// The sealed recovery blocks of the source, group by group, row by row; none when its
// chunks are not those of one payload cut at its page size.
std::vector<std::string> MakeRecoveryBlocks(const TRecoverySource& source,
                                            const TRecoveryPlan& plan);

// One recovery block as read.
struct TRecoveryBlock {
    std::string FileId, PayloadDigest;
    std::int32_t DataBlocks = 0, PageSize = 0, PayloadSize = 0;
    TRecoveryPlan Plan;
    std::int32_t Group = 0, Row = 0;
    std::int32_t Flags = 0;
    std::string ExtraField, Name;
    std::int32_t OriginalSize = 0;
    std::string Chunk;
};

// Reads the recovery block whose marker stands at offset in text: false unless its length
// keeps it inside the text, its digest holds, its version is 1, and its fields agree with
// each other and with its length (the group and row inside the plan, the plan within
// 255 symbols a group, the payload filling N pages of S, the chunk as long as a row, the
// file id and payload digest 32 upper-case hex digits).
// Never throws.
bool ReadRecoveryBlock(std::string_view text, std::size_t offset, TRecoveryBlock& block);

// The recovery blocks that read in text, in the order they stand. The characters whose
// digest is checked stay within twice the text, whatever the markers in it claim.
std::vector<TRecoveryBlock> FindRecoveryBlocks(std::string_view text);

// Whether the chunks as rebuilt by the blocks of encoding (which carry block 0's fields)
// make the file true: its content matches its file id, say. A rebuild it refuses is undone.
using TRebuildCheck =
    std::function<bool(const std::vector<TChunk>& chunks, const TRecoveryBlock& encoding)>;

// Rebuilds the missing chunks (empty strings) of chunks, the N data chunks of the encoding
// that the recovery blocks were made for, from them. A rebuild is kept only when the file
// is whole, its payload matches the payload digest the blocks carry and check (when given)
// accepts it; otherwise it is undone and the next candidate is tried: the rows of another
// encoding, or other rows posted for the same places (a forged row before the true one).
// The candidates tried are bounded, whatever the blocks claim. Blocks of another geometry
// are passed over. Returns the indices rebuilt, ascending; used receives a block of the
// encoding that rebuilt them.
std::vector<std::int32_t> RebuildChunks(std::vector<TChunk>& chunks,
                                        const std::vector<TRecoveryBlock>& blocks,
                                        const TRecoveryBlock** used = nullptr,
                                        const TRebuildCheck& check = nullptr);

// A group that lost more chunks than it has rows at hand, and how many more of its pages
// (data or recovery) would make it whole.
struct TGroupShortfall {
    std::int32_t Group, More;
    std::vector<std::int32_t> Missing; // the group's data pages that are missing
};

// The groups reported of a shortfall: a screenful, whatever a block claims.
inline constexpr std::size_t kMostShortfallGroups = 20;

// What the recovery blocks at hand still lack: the first groups that lack pages, in
// order, and how many more groups lack pages beyond them.
struct TShortfall {
    std::vector<TGroupShortfall> Groups; // at most kMostShortfallGroups
    std::int64_t MoreGroups = 0;
    bool Empty() const { return Groups.empty(); }
};

// The groups of the first encoding among the blocks that fits the chunks at hand which
// still lack pages; empty when none fits. Work and memory grow with the chunks and the
// blocks, never with the groups a block claims.
TShortfall RecoveryShortfall(const std::vector<TChunk>& chunks,
                             const std::vector<TRecoveryBlock>& blocks);
