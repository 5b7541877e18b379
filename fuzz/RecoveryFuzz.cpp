// Recovery blocks as a thread may carry them: made for a payload at a page size and plan the
// input chooses, then any of them with one or two fields lying (counts, sizes, plan, group,
// row, payload digest, flags, name length, chunk, length), sealed again with a valid digest,
// cut short or put among other text. The data chunks at hand miss the pages the input
// chooses. Whatever the blocks claim:
// - a block read has fields that agree: its group and row inside its plan, a group within
//   255 symbols, its chunk as long as a row;
// - rebuilding either changes nothing, or fills exactly the chunks that were missing, and
//   the payload then matches the digest its blocks carry; with the true blocks alone and no
//   group missing more than its rows, it gives back the true chunks;
// - with a forger's encodings and rows that compete with true ones posted beside every true
//   block, a rebuild whose content check fails is undone, and the true chunks still come
//   back.
#include <algorithm>
#include <set>

#include "codec/MD5Op.h"
#include "format/TextCodec.h"
#include "FuzzCommon.h"
#include "FuzzProgram.h"
#include "recovery/Recovery.h"

namespace {

// Puts field at offset of the block and seals it again.
std::string Resealed(std::string block, std::size_t offset, const std::string& field) {
    if (offset + field.size() + 32 > block.size())
        return block;
    block.replace(offset, field.size(), field);
    std::string body = block.substr(8, block.size() - 8 - 32);
    return block.substr(0, 8) + body + DigestHex(body);
}

std::string Hex(std::uint32_t value, int width) {
    return FormatHex(static_cast<std::int32_t>(value), width);
}

// One field of the block lies, as the program chooses; offsets from the marker.
std::string Lie(const std::string& block, TFuzzProgram& program) {
    switch (program.Choose(12)) {
    case 0: // data count
        return Resealed(
            block, 50, Hex(program.Pick<std::uint32_t>({0, 1, 2, 0x7FFFFFFF, 0xFFFFFFFF, 300}), 8));
    case 1: // page size
        return Resealed(
            block, 58, Hex(program.Pick<std::uint32_t>({1, 2, 0x7FFFFFFF, 0x80000000, 59, 61}), 8));
    case 2: // payload size
        return Resealed(block, 66,
                        Hex(program.Pick<std::uint32_t>({1, 0x7FFFFFFF, 599, 601, 6000}), 8));
    case 3: // groups
        return Resealed(block, 74,
                        Hex(program.Pick<std::uint32_t>({0, 1, 2, 3, 10, 0x7FFFFFFF}), 8));
    case 4: // rows
        return Resealed(block, 82, Hex(program.Pick<std::uint32_t>({0, 1, 2, 3, 254, 255}), 2));
    case 5: // group
        return Resealed(block, 84, Hex(program.Pick<std::uint32_t>({0, 1, 2, 0xFFFFFFFF}), 8));
    case 6: // row
        return Resealed(block, 92, Hex(program.Pick<std::uint32_t>({0, 1, 2, 0xFF}), 2));
    case 7: // payload digest
        return Resealed(block, 94, DigestHex(program.Bytes(8)));
    case 8: // flags
        return Resealed(block, 126, Hex(program.Byte(), 2));
    case 9: // name length
        return Resealed(block, 128, Hex(program.Byte(), 2));
    case 10: { // the chunk's characters
        std::size_t back = 33 + program.Choose(40);
        return block.size() < back ? block : Resealed(block, block.size() - back, program.Bytes(4));
    }
    default: { // the length field, the body cut or filled to it
        std::uint32_t length = program.Pick<std::uint32_t>({40, 41, 0x7FFFFFFF, 100});
        std::string body = Hex(length, 8) + block.substr(16, block.size() - 16 - 32);
        body.resize(std::min<std::size_t>(length > 32 ? length - 32 : 8, body.size() + 64), 'A');
        return "ZOLKRcvM" + body + DigestHex(body);
    }
    }
}

// The payload digest of chunks as the format defines it, made one chunk at a time.
std::string PayloadDigestOf(const std::vector<TChunk>& chunks) {
    std::string list;
    for (const TChunk& chunk : chunks) {
        TDigest digest;
        DigestString(chunk, digest);
        list.append(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    return DigestHex(list);
}

void CheckRead(const TRecoveryBlock& block) {
    FUZZ_CHECK(block.Plan.Groups >= 1 && block.Plan.Rows >= 1);
    FUZZ_CHECK(block.Group >= 0 && block.Group < block.Plan.Groups);
    FUZZ_CHECK(block.Row >= 0 && block.Row < block.Plan.Rows);
    FUZZ_CHECK((std::int64_t(block.DataBlocks) + block.Plan.Groups - 1) / block.Plan.Groups +
                   block.Plan.Rows <=
               kMostGroupSymbols);
    std::int64_t longest = std::min(block.PageSize, block.PayloadSize);
    FUZZ_CHECK(block.Chunk.size() == static_cast<std::size_t>(((longest * 6 + 7) / 8 * 8 + 5) / 6));
}

// The blocks made for chunks with one chunk changed: a forger's own encoding of the file,
// with the file's id and geometry and a payload digest of its own.
std::vector<std::string> ForgedEncoding(TRecoverySource source, const std::string& payload,
                                        const TRecoveryPlan& plan, TFuzzProgram& program) {
    std::string forged = payload;
    std::size_t at = program.Choose(forged.size());
    forged[at] = forged[at] == 'Q' ? 'R' : 'Q';
    source.Chunks = CutPayload(forged, source.PageSize);
    return MakeRecoveryBlocks(source, plan);
}

// A forger's blocks beside every true one: up to two encodings of its own, and up to two
// rows that compete with a true row for its place (posted before it). With no group lost
// beyond its rows, the true chunks come back all the same, and nothing else is kept: a
// true page is never hidden by a forged one within the candidates tried.
void CheckCompetitors(const std::vector<TChunk>& chunks, const TRecoverySource& source,
                      const std::string& payload, const TRecoveryPlan& plan,
                      const std::vector<std::string>& made, TFuzzProgram& program) {
    std::vector<std::string> texts;
    for (std::size_t f = program.Choose(3); f > 0; --f)
        for (const std::string& block : ForgedEncoding(source, payload, plan, program))
            texts.push_back(block);
    bool forgedFirst = program.Choose(2) == 0;
    const std::size_t place = program.Choose(made.size());
    std::vector<std::string> ordered = forgedFirst ? texts : std::vector<std::string>();
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (std::size_t c = i == place ? program.Choose(3) : 0; c > 0; --c) {
            std::size_t back = 33 + c;
            ordered.push_back(Resealed(made[i], made[i].size() - back, c == 1 ? "Q" : "R"));
        }
        ordered.push_back(made[i]);
    }
    if (!forgedFirst)
        ordered.insert(ordered.end(), texts.begin(), texts.end());
    std::vector<TRecoveryBlock> read;
    for (const std::string& text : ordered) {
        TRecoveryBlock block;
        if (ReadRecoveryBlock(text, 0, block))
            read.push_back(block);
    }
    // Each group loses at most its rows.
    std::vector<TChunk> atHand = chunks;
    std::vector<std::int32_t> lost(static_cast<std::size_t>(plan.Groups), 0);
    bool anyLost = false;
    for (std::size_t i = 0; i < atHand.size(); ++i) {
        std::int32_t& inGroup = lost[i % static_cast<std::size_t>(plan.Groups)];
        if (program.Choose(2) == 0 && inGroup < plan.Rows) {
            atHand[i].clear();
            ++inGroup;
            anyLost = true;
        }
    }
    // The content check stands in for the file id: only the true chunks pass it.
    std::vector<std::int32_t> rebuilt = RebuildChunks(
        atHand, read, nullptr,
        [&](const std::vector<TChunk>& given, const TRecoveryBlock&) { return given == chunks; });
    FUZZ_CHECK(atHand == chunks || !anyLost);
    FUZZ_CHECK(anyLost == !rebuilt.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzProgram program(data, size);
    const std::int32_t pageSize = program.Pick<std::int32_t>({60, 7, 1, 100, 13});
    const std::size_t payloadSize = program.Pick<std::size_t>({600, 599, 1, 60, 2000});
    std::string bytes(payloadSize, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + 7);
    const std::string payload = Base64Encode(bytes).substr(0, payloadSize);
    TRecoverySource source;
    source.FileId = std::string(32, 'F');
    source.Chunks = CutPayload(payload, pageSize);
    source.PageSize = pageSize;
    source.Flags = program.Choose(4);
    source.ExtraField = std::string(32, 'E');
    source.Name = "YS50eHQ";
    source.OriginalSize = 99;
    std::vector<TChunk> chunks;
    for (std::size_t at = 0; at < payload.size(); at += static_cast<std::size_t>(pageSize))
        chunks.emplace_back(payload.substr(at, static_cast<std::size_t>(pageSize)));
    const auto dataBlocks = static_cast<std::int32_t>(chunks.size());
    const TRecoveryPlan plan = PlanRecovery(dataBlocks, 1 + program.Choose(2 * dataBlocks + 2));
    const std::vector<std::string> made = MakeRecoveryBlocks(source, plan);
    FUZZ_CHECK(static_cast<std::int32_t>(made.size()) == plan.Blocks());

    // The blocks a thread carries: true ones, lying ones, cut ones, among other text.
    std::vector<TRecoveryBlock> read;
    bool allTrue = true;
    for (int steps = 0; steps < 32 && !program.Done(); ++steps) {
        std::string block = made[program.Choose(made.size())];
        std::size_t lies = program.Choose(3);
        allTrue = allTrue && lies == 0;
        for (; lies > 0; --lies)
            block = Lie(block, program);
        std::string before = program.Bytes(8);
        std::string text =
            before + block.substr(0, block.size() - program.Choose(2)) + program.Bytes(8);
        TRecoveryBlock taken;
        if (ReadRecoveryBlock(text, before.size(), taken)) {
            CheckRead(taken);
            read.push_back(taken);
        }
    }
    // The chunks at hand, some lost.
    std::vector<TChunk> atHand = chunks;
    for (std::size_t i = 0; i < atHand.size(); ++i)
        if (program.Choose(3) == 0)
            atHand[i].clear();
    const std::vector<TChunk> before = atHand;
    std::vector<std::int32_t> rebuilt = RebuildChunks(atHand, read);
    if (rebuilt.empty()) {
        FUZZ_CHECK(atHand == before);
    } else {
        for (std::size_t i = 0; i < atHand.size(); ++i) {
            bool wasMissing = before[i].empty();
            bool isRebuilt =
                std::find(rebuilt.begin(), rebuilt.end(), std::int32_t(i)) != rebuilt.end();
            FUZZ_CHECK(wasMissing == isRebuilt);
            FUZZ_CHECK(!atHand[i].empty());
            FUZZ_CHECK(isRebuilt || atHand[i] == before[i]);
        }
        std::string digest = PayloadDigestOf(atHand);
        FUZZ_CHECK(std::any_of(read.begin(), read.end(),
                               [&](const TRecoveryBlock& b) { return b.PayloadDigest == digest; }));
        if (digest == PayloadDigestOf(chunks))
            FUZZ_CHECK(atHand == chunks);
    }
    if (!made.empty())
        CheckCompetitors(chunks, source, payload, plan, made, program);
    // The true blocks alone rebuild every group that lost no more than its rows.
    if (allTrue && !read.empty()) {
        std::vector<std::int32_t> lost(static_cast<std::size_t>(plan.Groups), 0);
        std::vector<std::set<std::int32_t>> rows(static_cast<std::size_t>(plan.Groups));
        for (const TRecoveryBlock& block : read)
            rows[static_cast<std::size_t>(block.Group)].insert(block.Row);
        bool enough = true, anyLost = false;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].empty()) {
                anyLost = true;
                ++lost[i % static_cast<std::size_t>(plan.Groups)];
            }
        for (std::size_t g = 0; g < lost.size(); ++g)
            enough = enough && static_cast<std::size_t>(lost[g]) <= rows[g].size();
        if (enough && anyLost)
            FUZZ_CHECK(atHand == chunks);
    }
    return 0;
}
