#include "recovery/Recovery.h"

#include <algorithm>
#include <isa-l/erasure_code.h>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "digest/MD5Lanes.h"
#include "format/BlockLayout.h"
#include "format/MagicSearch.h"
#include "format/RecoveryLayout.h"
#include "format/TextCodec.h"
#include "MD5Op.h"

namespace {

// Where the chunks of one encoding lie in its payload, and how long a symbol is.
struct TGeometry {
    std::int32_t DataBlocks, PageSize, PayloadSize, Groups;

    std::int32_t ChunkLength(std::int32_t i) const {
        return static_cast<std::int32_t>(std::min<std::int64_t>(
            PageSize, std::int64_t(PayloadSize) - std::int64_t(i) * PageSize));
    }
    // Bytes of a symbol: the longest chunk (the first) packed.
    std::size_t SymbolBytes() const {
        return (static_cast<std::size_t>(ChunkLength(0)) * 6 + 7) / 8;
    }
    std::size_t RowCharacters() const { return (SymbolBytes() * 8 + 5) / 6; }
    // The data chunks of group g, in order.
    std::vector<std::int32_t> Members(std::int32_t group) const {
        std::vector<std::int32_t> members;
        for (std::int64_t i = group; i < DataBlocks; i += Groups)
            members.push_back(static_cast<std::int32_t>(i));
        return members;
    }
};

// A chunk's 6-bit values packed high bits first, zero bytes after them up to bytes.
std::string PackChunk(std::string_view chunk, std::size_t bytes) {
    std::string packed = Base64Decode(std::string(chunk) + "AAAA");
    packed.resize(bytes, '\0');
    return packed;
}

// The first length characters whose 6-bit values the bytes hold.
std::string UnpackChunk(std::string_view bytes, std::int32_t length) {
    return Base64Encode(bytes).substr(0, static_cast<std::size_t>(length));
}

// The rows of the Cauchy matrix of a group of k symbols with rows recovery rows: the k
// identity rows first, then the recovery rows.
std::vector<unsigned char> CodeMatrix(std::int32_t k, std::int32_t rows) {
    std::vector<unsigned char> matrix(static_cast<std::size_t>((k + rows) * k));
    gf_gen_cauchy1_matrix(matrix.data(), k + rows, k);
    return matrix;
}

// outputs[r] = sum over sources s of coefficients[r][s] * sources[s], byte by byte.
void ApplyCode(const std::vector<unsigned char>& coefficients, std::size_t outputCount,
               std::vector<unsigned char*>& sources, std::vector<unsigned char*>& outputs,
               std::size_t bytes) {
    auto k = static_cast<int>(sources.size());
    std::vector<unsigned char> tables(32 * sources.size() * outputCount);
    ec_init_tables(k, static_cast<int>(outputCount),
                   const_cast<unsigned char*>(coefficients.data()), tables.data());
    ec_encode_data(static_cast<int>(bytes), k, static_cast<int>(outputCount), tables.data(),
                   sources.data(), outputs.data());
}

std::string Hex(std::int64_t value, std::size_t width) {
    return FormatHex(static_cast<std::int32_t>(value), static_cast<int>(width));
}

// Reads the fields of a recovery body one after another, never past its end.
class TFieldReader {
public:
    explicit TFieldReader(std::string_view body) : FBody(body) {}
    bool Ok() const { return FOk; }
    std::size_t Left() const { return FBody.size() - FAt; }
    std::string_view Text(std::size_t width) {
        if (!FOk || Left() < width) {
            FOk = false;
            return {};
        }
        std::string_view field = FBody.substr(FAt, width);
        FAt += width;
        return field;
    }
    std::int32_t Number(std::size_t width) {
        std::string_view field = Text(width);
        std::int32_t value = FOk ? HexToInt(field) : -1;
        FOk = FOk && value >= 0;
        return value;
    }

private:
    std::string_view FBody;
    std::size_t FAt = 0;
    bool FOk = true;
};

bool AllBase64(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBase64Character(c); });
}

// The fields of a block read so far agree with each other.
bool PlanFits(const TRecoveryBlock& block) {
    const std::int64_t n = block.DataBlocks, s = block.PageSize, p = block.PayloadSize;
    const std::int64_t groups = block.Plan.Groups, rows = block.Plan.Rows;
    return n >= 1 && s >= 1 && p >= 1 && (p + s - 1) / s == n && groups >= 1 && groups <= n &&
           rows >= 1 && (n + groups - 1) / groups + rows <= kMostGroupSymbols && block.Group >= 0 &&
           block.Group < groups && block.Row >= 0 && block.Row < rows;
}

TGeometry GeometryOf(const TRecoveryBlock& block) {
    return {block.DataBlocks, block.PageSize, block.PayloadSize, block.Plan.Groups};
}

// The lengths of the chunks at hand, which an encoding must match: every chunk but the last
// as long as a page, the last as long as what the payload leaves it.
struct TChunkProfile {
    std::size_t Count = 0;
    std::int64_t PageLength = -1; // the length of the chunks at hand before the last; -1: none
    bool Uneven = false;          // two of those differ: no encoding fits
    std::int64_t LastLength = -1; // the last chunk's length; -1: not at hand

    explicit TChunkProfile(const std::vector<TChunk>& chunks) : Count(chunks.size()) {
        for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
            if (chunks[i].empty())
                continue;
            auto length = static_cast<std::int64_t>(chunks[i].size());
            Uneven = Uneven || (PageLength >= 0 && length != PageLength);
            PageLength = length;
        }
        if (!chunks.empty() && !chunks.back().empty())
            LastLength = static_cast<std::int64_t>(chunks.back().size());
    }
    // Whether the chunks at hand fit the encoding: as many, each as long as its place says.
    bool Fits(const TGeometry& geometry) const {
        return static_cast<std::int64_t>(Count) == geometry.DataBlocks && !Uneven &&
               (PageLength < 0 || PageLength == geometry.PageSize) &&
               (LastLength < 0 || LastLength == geometry.ChunkLength(geometry.DataBlocks - 1));
    }
};

// Rebuilds the missing members of one group from the rows at hand; false when too few.
// With M the m missing chunks, J the m rows used and A the code's coefficients c(J, M), each
// row p_j = sum over M of c(j, d) x_d + sum over the chunks at hand of c(j, d) x_d, so
// x_M = A^-1 (p_J + c(J, at hand) x_at hand): an m by m inverse, whatever the group's size.
bool RebuildGroup(std::vector<TChunk>& chunks, const TGeometry& geometry,
                  const std::vector<std::int32_t>& members,
                  const std::map<std::int32_t, const TRecoveryBlock*>& rows, std::int32_t rowCount,
                  std::vector<std::int32_t>& rebuilt) {
    std::vector<std::size_t> missing, present;
    for (std::size_t d = 0; d < members.size(); ++d)
        (chunks[static_cast<std::size_t>(members[d])].empty() ? missing : present).push_back(d);
    if (missing.empty())
        return true;
    if (missing.size() > rows.size())
        return false;
    const std::size_t k = members.size(), m = missing.size();
    const std::size_t bytes = geometry.SymbolBytes();
    const std::vector<unsigned char> code = CodeMatrix(static_cast<std::int32_t>(k), rowCount);
    auto coefficient = [&](std::int32_t row, std::size_t d) {
        return code[(k + static_cast<std::size_t>(row)) * k + d];
    };
    // The sources: the chunks at hand packed, then the first m rows at hand.
    std::vector<std::string> symbols;
    for (std::size_t d : present)
        symbols.push_back(PackChunk(chunks[static_cast<std::size_t>(members[d])], bytes));
    std::vector<std::int32_t> used;
    for (auto row = rows.begin(); used.size() < m; ++row) {
        used.push_back(row->first);
        symbols.push_back(Base64Decode(row->second->Chunk));
    }
    std::vector<unsigned char> a(m * m), inverse(m * m);
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = 0; c < m; ++c)
            a[r * m + c] = coefficient(used[r], missing[c]);
    if (gf_invert_matrix(a.data(), inverse.data(), static_cast<int>(m)) != 0)
        return false;
    // Row r of the decoding: A^-1 c(J, at hand) over the chunks at hand, A^-1 over the rows.
    std::vector<unsigned char> decode(m * (present.size() + m));
    const std::size_t width = present.size() + m;
    for (std::size_t r = 0; r < m; ++r) {
        for (std::size_t p = 0; p < present.size(); ++p) {
            unsigned char sum = 0;
            for (std::size_t j = 0; j < m; ++j)
                sum ^= gf_mul(inverse[r * m + j], coefficient(used[j], present[p]));
            decode[r * width + p] = sum;
        }
        for (std::size_t j = 0; j < m; ++j)
            decode[r * width + present.size() + j] = inverse[r * m + j];
    }
    std::vector<unsigned char*> sources;
    for (std::string& symbol : symbols)
        sources.push_back(reinterpret_cast<unsigned char*>(symbol.data()));
    std::vector<std::string> outputs(m, std::string(bytes, '\0'));
    std::vector<unsigned char*> outputPointers;
    for (std::string& output : outputs)
        outputPointers.push_back(reinterpret_cast<unsigned char*>(output.data()));
    ApplyCode(decode, m, sources, outputPointers, bytes);
    for (std::size_t r = 0; r < m; ++r) {
        std::int32_t index = members[missing[r]];
        chunks[static_cast<std::size_t>(index)] =
            UnpackChunk(outputs[r], geometry.ChunkLength(index));
        rebuilt.push_back(index);
    }
    return true;
}

// The payload digest: the block digest of the chunks' own digests, 16 bytes each, in
// order. The chunks are digested side by side, so the payload costs a fraction of one
// serial pass over it, when writing and when checking a rebuilt file alike.
std::string PayloadDigest(const std::vector<std::string_view>& chunks) {
    std::vector<TDigestValue> digests(chunks.size());
    DigestMany(chunks.data(), chunks.size(), DigestsOf(digests));
    std::string list(reinterpret_cast<const char*>(digests.data()),
                     digests.size() * sizeof(TDigest));
    return DigestHex(list);
}

std::string PayloadDigest(const std::vector<TChunk>& chunks) {
    return PayloadDigest(std::vector<std::string_view>(chunks.begin(), chunks.end()));
}

} // namespace

TRecoveryPlan PlanRecovery(std::int32_t dataBlocks, std::int32_t asked) {
    if (dataBlocks < 1 || asked < 1)
        return {};
    const std::int64_t n = dataBlocks;
    // More rows than symbols of data in a group rebuild nothing more.
    const std::int64_t wanted = std::min<std::int64_t>(asked, n * (kMostGroupSymbols - 1));
    for (std::int64_t groups = std::max<std::int64_t>(1, (n + wanted) / kMostGroupSymbols);
         groups <= n; ++groups) {
        std::int64_t rows = (wanted + groups - 1) / groups;
        if ((n + groups - 1) / groups + rows <= kMostGroupSymbols)
            return {static_cast<std::int32_t>(groups), static_cast<std::int32_t>(rows)};
    }
    return {dataBlocks, 1};
}

std::vector<std::string_view> CutPayload(std::string_view payload, std::int32_t pageSize) {
    std::vector<std::string_view> chunks;
    for (std::size_t at = 0; pageSize > 0 && at < payload.size();
         at += static_cast<std::size_t>(pageSize))
        chunks.push_back(payload.substr(at, static_cast<std::size_t>(pageSize)));
    return chunks;
}

std::int64_t RecoveryBlockCharacters(const TRecoverySource& source) {
    const auto pageSize = static_cast<std::int64_t>(std::max(source.PageSize, 0));
    const std::int64_t rowCharacters = ((pageSize * 6 + 7) / 8 * 8 + 5) / 6;
    const auto fixed = static_cast<std::int64_t>(kRecoveryFixedWidth);
    const auto fileFields =
        static_cast<std::int64_t>(FileFieldsWidth(source.Flags, source.Name.size()));
    return fixed + fileFields + static_cast<std::int64_t>(kChunkLengthWidth) + rowCharacters +
           static_cast<std::int64_t>(kDigestWidth);
}

std::vector<std::string> MakeRecoveryBlocks(const TRecoverySource& source,
                                            const TRecoveryPlan& plan) {
    std::vector<std::string> blocks;
    std::int64_t payloadSize = 0;
    for (std::string_view chunk : source.Chunks)
        payloadSize += static_cast<std::int64_t>(chunk.size());
    if (plan.Blocks() < 1 || payloadSize < 1 || payloadSize > 0x7FFFFFFF || source.PageSize < 1)
        return blocks;
    const auto dataBlocks = static_cast<std::int32_t>(source.Chunks.size());
    const TGeometry geometry{dataBlocks, source.PageSize, static_cast<std::int32_t>(payloadSize),
                             plan.Groups};
    for (std::int32_t i = 0; i < dataBlocks; ++i)
        if (static_cast<std::int64_t>(source.Chunks[static_cast<std::size_t>(i)].size()) !=
            geometry.ChunkLength(i))
            return blocks;
    // Everything between the row and the chunk is the same in every block.
    std::string fileFields = PayloadDigest(source.Chunks) + Hex(source.Flags, kFlagsWidth);
    if (source.Flags & 2)
        fileFields += source.ExtraField;
    fileFields +=
        Hex(static_cast<std::int64_t>(source.Name.size()), kNameLengthWidth) + source.Name;
    if (source.Flags & 1)
        fileFields += Hex(source.OriginalSize, kOriginalSizeWidth);
    // Each group's rows go into their blocks at once, so that no more than the blocks and
    // one group's rows are held.
    const std::size_t bytes = geometry.SymbolBytes();
    blocks.reserve(static_cast<std::size_t>(plan.Blocks()));
    for (std::int32_t group = 0; group < plan.Groups; ++group) {
        const std::vector<std::int32_t> members = geometry.Members(group);
        const auto k = static_cast<std::int32_t>(members.size());
        std::vector<std::string> symbols;
        std::vector<unsigned char*> sources;
        for (std::int32_t index : members)
            symbols.push_back(PackChunk(source.Chunks[static_cast<std::size_t>(index)], bytes));
        for (std::string& symbol : symbols)
            sources.push_back(reinterpret_cast<unsigned char*>(symbol.data()));
        std::vector<std::string> parity(static_cast<std::size_t>(plan.Rows),
                                        std::string(bytes, '\0'));
        std::vector<unsigned char*> outputs;
        for (std::string& row : parity)
            outputs.push_back(reinterpret_cast<unsigned char*>(row.data()));
        std::vector<unsigned char> code = CodeMatrix(k, plan.Rows);
        code.erase(code.begin(), code.begin() + std::ptrdiff_t(k) * k);
        ApplyCode(code, parity.size(), sources, outputs, bytes);
        for (std::int32_t row = 0; row < plan.Rows; ++row) {
            const std::string chunk = Base64Encode(parity[static_cast<std::size_t>(row)]);
            std::string rest =
                Hex(1, kRecoveryVersionField.Width) + source.FileId +
                Hex(dataBlocks, kRecoveryDataCountField.Width) +
                Hex(source.PageSize, kRecoveryPageSizeField.Width) +
                Hex(payloadSize, kRecoveryPayloadSizeField.Width) +
                Hex(plan.Groups, kRecoveryGroupsField.Width) +
                Hex(plan.Rows, kRecoveryRowsField.Width) + Hex(group, kRecoveryGroupField.Width) +
                Hex(row, kRecoveryRowField.Width) + fileFields +
                Hex(static_cast<std::int64_t>(chunk.size()), kChunkLengthWidth) + chunk;
            const auto length =
                static_cast<std::int64_t>(kRecoveryLengthField.Width + rest.size() + kDigestWidth);
            blocks.push_back(std::string(kRecoveryMagic) + Hex(length, kRecoveryLengthField.Width) +
                             rest);
        }
    }
    // Each block's digest, of everything after its marker, made side by side.
    std::vector<std::string_view> bodies;
    for (const std::string& block : blocks)
        bodies.push_back(std::string_view(block).substr(kRecoveryMagic.size()));
    std::vector<TDigestValue> digests(blocks.size());
    DigestMany(bodies.data(), bodies.size(), DigestsOf(digests));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] += DigestToHex(digests[i].data());
    return blocks;
}

bool ReadRecoveryBlock(std::string_view text, std::size_t offset, TRecoveryBlock& block) {
    constexpr std::size_t kMagic = kRecoveryMagicField.Width;
    constexpr std::size_t kLength = kRecoveryLengthField.Width;
    if (offset > text.size() || text.size() - offset < kMagic + kLength ||
        text.substr(offset, kMagic) != kRecoveryMagic)
        return false;
    std::int32_t length = HexToInt(text.substr(offset + kMagic, kLength));
    if (length < static_cast<std::int32_t>(kLength + kDigestWidth) ||
        text.size() - offset - kMagic < static_cast<std::size_t>(length))
        return false;
    std::string_view body =
        text.substr(offset + kMagic, static_cast<std::size_t>(length) - kDigestWidth);
    // The fields first, which cost little; the digest, which costs the whole block, last.
    TRecoveryBlock read;
    TFieldReader fields(body.substr(kLength));
    bool versionOne = fields.Number(kRecoveryVersionField.Width) == 1;
    read.FileId = fields.Text(kRecoveryFileIdField.Width);
    read.DataBlocks = fields.Number(kRecoveryDataCountField.Width);
    read.PageSize = fields.Number(kRecoveryPageSizeField.Width);
    read.PayloadSize = fields.Number(kRecoveryPayloadSizeField.Width);
    read.Plan.Groups = fields.Number(kRecoveryGroupsField.Width);
    read.Plan.Rows = fields.Number(kRecoveryRowsField.Width);
    read.Group = fields.Number(kRecoveryGroupField.Width);
    read.Row = fields.Number(kRecoveryRowField.Width);
    read.PayloadDigest = fields.Text(kRecoveryPayloadDigestField.Width);
    read.Flags = fields.Number(kFlagsWidth);
    if (!fields.Ok() || !versionOne || read.Flags > 3 || !PlanFits(read) ||
        !IsDigestText(read.FileId) || !IsDigestText(read.PayloadDigest))
        return false;
    if (read.Flags & 2)
        read.ExtraField = fields.Text(kExtraFieldWidth);
    std::int32_t nameLength = fields.Number(kNameLengthWidth);
    read.Name = fields.Text(static_cast<std::size_t>(std::max(nameLength, 0)));
    if (read.Flags & 1)
        read.OriginalSize = fields.Number(kOriginalSizeWidth);
    std::int32_t chunkLength = fields.Number(kChunkLengthWidth);
    if (!fields.Ok() || static_cast<std::size_t>(chunkLength) != GeometryOf(read).RowCharacters() ||
        fields.Left() != static_cast<std::size_t>(chunkLength))
        return false;
    std::string_view chunk = fields.Text(static_cast<std::size_t>(chunkLength));
    if (!AllBase64(chunk) ||
        text.substr(offset + kMagic + body.size(), kDigestWidth) != DigestHex(body))
        return false;
    read.Chunk = chunk;
    block = std::move(read);
    return true;
}

std::vector<TRecoveryBlock> FindRecoveryBlocks(std::string_view text) {
    std::vector<TRecoveryBlock> found;
    // Markers whose blocks overlap could have every one of them digest the rest of the
    // text; the characters digested stay within twice the text.
    std::size_t budget = 2 * text.size();
    for (std::size_t at = FindMarker(text, 0, kRecoveryMagic); at != std::string_view::npos;) {
        std::int32_t length = HexToInt(text.substr(at + kRecoveryMagic.size(), 8));
        TRecoveryBlock block;
        if (length > 0 && static_cast<std::size_t>(length) <= budget) {
            budget -= static_cast<std::size_t>(length);
            if (ReadRecoveryBlock(text, at, block)) {
                found.push_back(std::move(block));
                at = FindMarker(text, at + kRecoveryMagic.size() + static_cast<std::size_t>(length),
                                kRecoveryMagic);
                continue;
            }
        }
        at = FindMarker(text, at + 1, kRecoveryMagic);
    }
    return found;
}

namespace {

// The most rebuilds tried for one file: a thread carries one or two encodings with one row
// for each place, and every rebuild tried costs digesting the file, so forged encodings or
// rows cannot make the work grow with their number.
constexpr std::size_t kMostRebuildsTried = 8;

// The blocks of each encoding, the encodings with the most blocks first (a forger has to
// post more blocks than the thread holds to come before the true one).
std::vector<std::vector<const TRecoveryBlock*>>
ByEncoding(const std::vector<TRecoveryBlock>& blocks) {
    using TKey = std::tuple<std::string_view, std::string_view, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t>;
    std::map<TKey, std::size_t> index;
    std::vector<std::vector<const TRecoveryBlock*>> encodings;
    for (const TRecoveryBlock& block : blocks) {
        TKey key{block.FileId,      block.PayloadDigest, block.DataBlocks, block.PageSize,
                 block.PayloadSize, block.Plan.Groups,   block.Plan.Rows};
        auto [at, added] = index.emplace(key, encodings.size());
        if (added)
            encodings.emplace_back();
        encodings[at->second].push_back(&block);
    }
    std::stable_sort(encodings.begin(), encodings.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    if (encodings.size() > kMostRebuildsTried)
        encodings.resize(kMostRebuildsTried);
    return encodings;
}

// The rows at hand of one group: for each row, the different chunks posted for it, in the
// order they came (a quoted copy adds none).
using TGroupRows = std::map<std::int32_t, std::vector<const TRecoveryBlock*>>;
// The groups that have rows at hand; a group without any has no entry, so that nothing
// grows with the groups a block claims.
using TRowsByGroup = std::map<std::int32_t, TGroupRows>;

TRowsByGroup RowsByGroup(const std::vector<const TRecoveryBlock*>& blocks) {
    TRowsByGroup rows;
    for (const TRecoveryBlock* block : blocks) {
        std::vector<const TRecoveryBlock*>& candidates = rows[block->Group][block->Row];
        bool seen = std::any_of(candidates.begin(), candidates.end(),
                                [&](const TRecoveryBlock* c) { return c->Chunk == block->Chunk; });
        if (!seen && candidates.size() < kMostRebuildsTried)
            candidates.push_back(block);
    }
    return rows;
}

// How many rebuilds the rows offer: one for each chunk posted for the most contested place.
std::size_t RowChoices(const TRowsByGroup& rows) {
    std::size_t most = 0;
    for (const auto& group : rows)
        for (const auto& row : group.second)
            most = std::max(most, row.second.size());
    return most;
}

// The rows of a group used by the choice-th rebuild: the choice-th chunk posted for each
// place, or its last one when fewer were posted.
std::map<std::int32_t, const TRecoveryBlock*> RowsOfChoice(const TGroupRows& rows,
                                                           std::size_t choice) {
    std::map<std::int32_t, const TRecoveryBlock*> chosen;
    for (const auto& [row, candidates] : rows)
        chosen.emplace(row, candidates[std::min(choice, candidates.size() - 1)]);
    return chosen;
}

// The chunks each group lost, for the groups that lost any; nothing when some group lost
// more than it has rows at hand, since then the file cannot be made whole.
std::optional<std::map<std::int32_t, std::int32_t>> LostByGroup(const std::vector<TChunk>& chunks,
                                                                const TGeometry& geometry,
                                                                const TRowsByGroup& rows) {
    std::map<std::int32_t, std::int32_t> lost;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (!chunks[i].empty())
            continue;
        auto group = static_cast<std::int32_t>(static_cast<std::int64_t>(i) % geometry.Groups);
        auto at = rows.find(group);
        if (at == rows.end() || static_cast<std::size_t>(++lost[group]) > at->second.size())
            return std::nullopt;
    }
    return lost;
}

// One rebuild of the lost groups from the choice-th rows; kept when the payload matches
// the digest the blocks carry and check accepts it, undone otherwise.
std::vector<std::int32_t> RebuildChoice(std::vector<TChunk>& chunks, const TRecoveryBlock& first,
                                        const TRowsByGroup& rows,
                                        const std::map<std::int32_t, std::int32_t>& lost,
                                        std::size_t choice, const TRebuildCheck& check) {
    const TGeometry geometry = GeometryOf(first);
    std::vector<std::int32_t> rebuilt;
    bool solved = true;
    for (const auto& entry : lost)
        solved = solved &&
                 RebuildGroup(chunks, geometry, geometry.Members(entry.first),
                              RowsOfChoice(rows.at(entry.first), choice), first.Plan.Rows, rebuilt);
    if (solved && PayloadDigest(chunks) == first.PayloadDigest &&
        (!check || check(chunks, first))) {
        std::sort(rebuilt.begin(), rebuilt.end());
        return rebuilt;
    }
    for (std::int32_t index : rebuilt)
        chunks[static_cast<std::size_t>(index)].clear();
    return {};
}

} // namespace

std::vector<std::int32_t> RebuildChunks(std::vector<TChunk>& chunks,
                                        const std::vector<TRecoveryBlock>& blocks,
                                        const TRecoveryBlock** used, const TRebuildCheck& check) {
    std::size_t tried = 0;
    for (const auto& encoding : ByEncoding(blocks)) {
        const TRecoveryBlock& first = *encoding.front();
        if (!TChunkProfile(chunks).Fits(GeometryOf(first)))
            continue;
        const TRowsByGroup rows = RowsByGroup(encoding);
        const auto lost = LostByGroup(chunks, GeometryOf(first), rows);
        if (!lost || lost->empty())
            continue;
        const std::size_t choices = RowChoices(rows);
        for (std::size_t choice = 0; choice < choices && tried < kMostRebuildsTried;
             ++choice, ++tried) {
            std::vector<std::int32_t> rebuilt =
                RebuildChoice(chunks, first, rows, *lost, choice, check);
            if (!rebuilt.empty()) {
                if (used != nullptr)
                    *used = &first;
                return rebuilt;
            }
        }
    }
    return {};
}

TShortfall RecoveryShortfall(const std::vector<TChunk>& chunks,
                             const std::vector<TRecoveryBlock>& blocks) {
    for (const auto& encoding : ByEncoding(blocks)) {
        const TGeometry geometry = GeometryOf(*encoding.front());
        if (!TChunkProfile(chunks).Fits(geometry))
            continue;
        const TRowsByGroup rows = RowsByGroup(encoding);
        TShortfall shortfall;
        // The groups never outnumber the chunks, which the text bounds: one pass over
        // each group's members is linear in the chunks.
        for (std::int32_t group = 0; group < geometry.Groups; ++group) {
            std::int64_t missing = 0;
            for (std::int64_t i = group; i < geometry.DataBlocks; i += geometry.Groups)
                missing += chunks[static_cast<std::size_t>(i)].empty();
            auto at = rows.find(group);
            std::int64_t more =
                missing - (at == rows.end() ? 0 : static_cast<std::int64_t>(at->second.size()));
            if (more <= 0)
                continue;
            if (shortfall.Groups.size() == kMostShortfallGroups) {
                ++shortfall.MoreGroups;
                continue;
            }
            std::vector<std::int32_t> lost;
            for (std::int32_t index : geometry.Members(group))
                if (chunks[static_cast<std::size_t>(index)].empty())
                    lost.push_back(index);
            shortfall.Groups.push_back({group, static_cast<std::int32_t>(more), std::move(lost)});
        }
        return shortfall;
    }
    return {};
}
