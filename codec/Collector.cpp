// The collector: finds the blocks in a text, groups them by file id, keeps the complete
// files, and turns a complete record back into the file's content.
#include "uCodes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "BlockCheck.h"
#include "CodePage.h"
#include "FileIo.h"
#include "LineBreaks.h"
#include "MagicSearch.h"
#include "MD5Lanes.h"
#include "MD5Op.h"
#include "Names.h"
#include "Parallel.h"
#include "TError.h"

namespace {

// The shortest block takes 8 + 98 characters; no text holds more blocks than this allows.
constexpr size_t kMinBlockCharacters = 106;

// How far the scan moves on before it gives the text behind it back.
constexpr size_t kReleaseStep = size_t(16) << 20;

// Linux names have at most 255 bytes.
constexpr size_t kMaxNameBytes = 255;

} // namespace

std::string RemoveCrLf(std::string_view text) {
    std::string working;
    working.reserve(text.size());
    size_t start = 0;
    for (size_t found; (found = text.find("\r\n", start)) != std::string_view::npos;
         start = found + 2)
        working.append(text.substr(start, found - start));
    working.append(text.substr(start));
    return working;
}

namespace {

bool IsControl(unsigned char byte, unsigned char next) {
    return byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F);
}

} // namespace

TFoundFiles PruneIncomplete(TFoundFiles& foundFiles) {
    TFoundFiles complete, incomplete;
    for (auto& record : foundFiles)
        (record->IsComplete() ? complete : incomplete).push_back(std::move(record));
    foundFiles = std::move(complete);
    return incomplete;
}

TFileFormat* FindFoundFile(const TFoundFiles& foundFiles, std::string_view fileId) {
    for (const auto& record : foundFiles)
        if (record->FFileId == fileId)
            return record.get();
    return nullptr;
}

TFoundFiles DecodeText(std::string_view text, TFoundFiles& foundFiles) {
    return CollectWorkingText(RemoveCrLf(text), foundFiles);
}

void MakeWorkingText(std::string& text) {
    size_t kept = 0;
    size_t start = 0;
    bool crBefore = false; // the character before this stretch, in the text as given, is CR
    for (;;) {
        size_t lineFeed = text.find('\n', start);
        size_t end = lineFeed == std::string::npos ? text.size() : lineFeed;
        if (end > start) {
            crBefore = text[end - 1] == '\r';
            std::memmove(&text[kept], &text[start], end - start);
            kept += end - start;
        }
        if (lineFeed == std::string::npos)
            break;
        // A line feed goes, and the CR right before it in the text as given.
        if (crBefore && end > start)
            --kept;
        crBefore = false;
        start = lineFeed + 1;
    }
    text.resize(kept);
}

namespace {

// Whole groups of the piece through the line-break kernel, where the processor has it,
// appended to text; returns the characters taken. The room is made a step at a time, so
// that it is still in the cache when the kernel writes it.
size_t AddGroups(std::string& text, std::string_view piece) {
    static const bool kHaveKernel = HaveLineBreakKernel();
    constexpr size_t kStep = size_t(64) << 10;
    size_t taken = 0;
    while (kHaveKernel && piece.size() - taken > 64) {
        // One character more than the step, so that the kernel can decide a CR at its end.
        size_t size = std::min(kStep + 1, piece.size() - taken);
        size_t old = text.size(), kept = 0;
        text.resize(old + size);
        taken += RemoveLineBreaksAvx512(piece.data() + taken, size, text.data() + old, kept);
        text.resize(old + kept);
    }
    return taken;
}

} // namespace

TWorkingTextBuilder::TWorkingTextBuilder() = default;

TWorkingTextBuilder::~TWorkingTextBuilder() = default; // waits for the preparing

void TWorkingTextBuilder::Reserve(std::size_t size) {
    WaitForRoom();
    FText.reserve(size);
    // Fresh memory costs most at its first write; the second core has the system provide
    // it ahead, in steps from the front, where the writing begins.
    char* begin = FText.data() + FText.size();
    char* end = FText.data() + FText.capacity();
    FPreparing = std::make_unique<TBackground>([begin, end] {
        constexpr size_t kStep = size_t(4) << 20;
        for (char* at = begin; at < end; at += std::min<size_t>(kStep, end - at))
            PreparePages(at, at + std::min<size_t>(kStep, end - at));
    });
}

void TWorkingTextBuilder::WaitForRoom() {
    if (FPreparing)
        FPreparing->Join();
    FPreparing.reset();
}

void TWorkingTextBuilder::Add(std::string_view piece) {
    if (piece.empty())
        return;
    if (FText.size() + piece.size() + 1 > FText.capacity())
        WaitForRoom(); // the buffer is about to move
    if (FHeldCr && piece.front() != '\n')
        FText += '\r';
    FHeldCr = false;
    // The kernel decides every character it takes, a CR before an LF that follows included.
    size_t start = AddGroups(FText, piece);
    for (;;) {
        size_t lineFeed = piece.find('\n', start);
        if (lineFeed == std::string_view::npos)
            break;
        // A line feed goes, and the CR right before it in the text as given.
        size_t end = lineFeed > start && piece[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
        FText.append(piece.substr(start, end - start));
        start = lineFeed + 1;
    }
    std::string_view rest = piece.substr(start);
    FHeldCr = !rest.empty() && rest.back() == '\r';
    FText.append(rest.substr(0, rest.size() - (FHeldCr ? 1 : 0)));
}

std::string TWorkingTextBuilder::Take() {
    WaitForRoom();
    if (FHeldCr)
        FText += '\r';
    FHeldCr = false;
    return std::move(FText);
}

namespace {

// A place where the magic stands and the length fits, with what its digest says.
struct TCandidate {
    size_t Offset;
    std::int32_t Length;
    std::string_view Body;
    TDigest Digest;
};

// Text whose candidates are found and digested at a time: small enough for the scan to
// find it still in the processor's cache, large enough to keep both cores busy.
constexpr size_t kCandidateWindow = size_t(4) << 20;

// The candidate blocks of the text, found and digested window by window (side by side on
// both cores), so that the scan reads each window right after its digests. A candidate
// that the scan later skips (it lies inside an accepted block) costs a digest for nothing,
// which happens only where a chunk itself holds the magic.
class TCandidateWindows {
public:
    explicit TCandidateWindows(std::string_view working)
        : FWorking(working), FNext(FindMagic(working, 0)),
          FBudget(std::uint64_t(working.size()) * 8 + (std::uint64_t(16) << 20)) {}

    // The next window's candidates, digested (on both cores unless the second one is taken);
    // false when the text holds no more.
    bool Next(std::vector<TCandidate>& candidates, bool secondCoreTaken) {
        candidates.clear();
        if (FNext == std::string_view::npos)
            return false;
        size_t windowEnd = FNext + kCandidateWindow;
        for (; FNext != std::string_view::npos && FNext < windowEnd;
             FNext = FindMagic(FWorking, FNext + 1))
            Consider(FNext, candidates);
        auto digest = [&](size_t begin, size_t end) {
            std::vector<std::string_view> bodies;
            for (size_t i = begin; i < end; ++i)
                bodies.push_back(candidates[i].Body);
            std::vector<TDigest> digests(bodies.size());
            DigestMany(bodies.data(), bodies.size(), digests.data());
            for (size_t i = begin; i < end; ++i)
                std::memcpy(candidates[i].Digest, digests[i - begin], sizeof(TDigest));
        };
        if (secondCoreTaken)
            digest(0, candidates.size());
        else
            ParallelFor(candidates.size(), digest);
        return true;
    }

private:
    void Consider(size_t found, std::vector<TCandidate>& candidates) {
        TCandidate candidate{found, 0, {}, {}};
        if (!BlockCandidate(FWorking, found, candidate.Body, candidate.Length))
            return;
        // Blocks that pass lie apart, so no byte of the text is digested twice for them.
        // Candidates that claim stretches that earlier ones claimed already are the mark of
        // a text made to keep the collector digesting: past a budget of digesting bytes
        // over again, such candidates are passed over.
        size_t start = found + kBlockMagic.size(), end = start + candidate.Body.size();
        size_t again = FClaimedEnd <= start ? 0 : std::min(end, FClaimedEnd) - start;
        if (again > FBudget)
            return;
        FBudget -= again;
        FClaimedEnd = std::max(FClaimedEnd, end);
        candidates.push_back(candidate);
    }

    std::string_view FWorking;
    size_t FNext;
    std::uint64_t FBudget;
    size_t FClaimedEnd = 0;
};

// Digests the content of the first uncompressed file whose block 0 the collector loads while
// it loads the file's blocks: each chunk is decoded here as soon as it and every chunk before
// it are loaded, and the second core digests the decoded pieces. A block that changes a chunk
// already digested, or the file's block count, ends the following, and saving the file then
// digests it as usual.
class TInOrderDigest {
public:
    bool Following() const { return FDigest != nullptr; }

    // LoadBlock of the block at offset into record, followed.
    void Load(TFileFormat& record, std::string_view working, size_t offset) {
        if (&record != FRecord || !FDigest) {
            record.LoadBlock(working, static_cast<std::int64_t>(offset) + 1);
            if (FRecord == nullptr && IndexAt(working, offset) == 0 && !record.IsCompressed())
                Start(record);
            return;
        }
        // A block over a chunk already digested may only repeat it. While the file is
        // followed its count has not changed, so every chunk digested is still an entry.
        std::int64_t index = IndexAt(working, offset);
        size_t count = record.FBlocks.size();
        bool over = index >= 0 && static_cast<size_t>(index) < FNext;
        std::string before = over ? record.FBlocks[static_cast<size_t>(index)] : std::string();
        record.LoadBlock(working, static_cast<std::int64_t>(offset) + 1);
        if (record.FBlocks.size() != count ||
            (over && record.FBlocks[static_cast<size_t>(index)] != before))
            Stop();
        else
            Feed();
    }

    // The digest, when the followed file is complete and every chunk of it is digested.
    std::unique_ptr<TContentDigest> Take() {
        if (!FDigest || FNext != FRecord->FBlocks.size() || FRecord->IsCompressed())
            return nullptr;
        if (!FPiece->empty())
            FDigest->Hand();
        return std::make_unique<TContentDigest>(*FRecord, std::move(FDigest));
    }

private:
    // Pieces are small, so that the digest starts soon after block 0 is loaded; the decoding
    // may run ahead of it by many of them, as the collector decodes faster than one core
    // digests and should not wait for it.
    static constexpr size_t kPiece = size_t(1) << 20;
    static constexpr size_t kAhead = 32;

    static std::int64_t IndexAt(std::string_view working, size_t offset) {
        return HexToInt(working.substr(offset + 58, 8));
    }

    void Start(TFileFormat& record) {
        FRecord = &record;
        FDigest = std::make_unique<TPieceDigest>(kAhead);
        FPiece = &FDigest->Next();
        Feed();
    }

    // Ends the following for good: the record is loaded as any other from now on, and no
    // other file is followed in its place.
    void Stop() {
        FDigest.reset();
        FPiece = nullptr;
        FNext = 0;
    }

    void Feed() {
        const std::vector<std::string>& chunks = FRecord->FBlocks;
        for (; FNext < chunks.size() && !chunks[FNext].empty(); ++FNext) {
            FDecoder.Decode(chunks[FNext], *FPiece);
            if (FPiece->size() >= kPiece) {
                FDigest->Hand();
                FPiece = &FDigest->Next();
            }
        }
    }

    const TFileFormat* FRecord = nullptr;
    std::unique_ptr<TPieceDigest> FDigest;
    std::string* FPiece = nullptr;
    TBase64Decoder FDecoder;
    size_t FNext = 0; // chunks decoded
};

TFoundFiles Collect(std::string working, TFoundFiles& foundFiles, TInOrderDigest* follower) {
    foundFiles.clear();
    // Files by id, so that a thread of many files costs no search per block.
    std::unordered_map<std::string, TFileFormat*> byId;
    // Chunk entries held by all records: a block whose count would take them past what
    // the text could ever fill is passed over, so claimed counts never drive allocation.
    const std::int64_t entryBudget =
        static_cast<std::int64_t>(working.size() / kMinBlockCharacters);
    std::int64_t entries = 0;
    // Entries made anew when a block changes its record's count. Counts that keep changing
    // (K, K-1, K, ...) would rebuild a record at every block; past eight times what the text
    // could fill, such blocks are passed over, so the work stays linear in the text.
    const std::int64_t resetBudget = 8 * entryBudget;
    std::int64_t resets = 0;
    std::string fileId;
    size_t scan = 0;
    // Memory the text no longer needs goes back as the scan moves on: what lies beyond its
    // end, and what lies before the candidate at hand, whose chunks have been copied.
    ReleasePages(working.data() + working.size() + 1, working.data() + working.capacity());
    size_t released = 0;
    // The scan goes left to right as before; only the digests of each window of candidates
    // were made beforehand.
    TCandidateWindows windows(working);
    std::vector<TCandidate> window;
    while (windows.Next(window, follower && follower->Following()))
        for (const TCandidate& candidate : window) {
            size_t found = candidate.Offset;
            if (found - released >= kReleaseStep) {
                ReleasePages(working.data(), working.data() + found);
                released = found;
            }
            if (found < scan ||
                !BlockMatches(working, found, candidate.Length, candidate.Digest, fileId))
                continue;
            auto known = byId.find(fileId);
            TFileFormat* record = known == byId.end() ? nullptr : known->second;
            std::int64_t held = record ? static_cast<std::int64_t>(record->FBlocks.size()) : 0;
            std::int64_t count = HexToInt(std::string_view(working).substr(found + 50, 8));
            std::int64_t after =
                count == held ? entries : entries - held + std::max<std::int64_t>(count, 0);
            if (after > entryBudget || (count != held && resets + count > resetBudget))
                continue;
            if (count != held)
                resets += count;
            if (record == nullptr) {
                foundFiles.push_back(std::make_unique<TFileFormat>());
                record = byId[fileId] = foundFiles.back().get();
            }
            entries = after;
            if (follower)
                follower->Load(*record, working, found);
            else
                record->LoadBlock(working, static_cast<std::int64_t>(found) + 1);
            scan = found + static_cast<size_t>(candidate.Length);
        }
    return PruneIncomplete(foundFiles);
}

} // namespace

TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles) {
    return Collect(std::move(working), foundFiles, nullptr);
}

TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::unique_ptr<TContentDigest>& digest) {
    digest.reset();
    TInOrderDigest follower;
    TFoundFiles incomplete = Collect(std::move(working), foundFiles, &follower);
    digest = follower.Take();
    return incomplete;
}

TContentDigest::TContentDigest(const TFileFormat& record, std::unique_ptr<TPieceDigest> digest)
    : FRecord(&record), FDigest(std::move(digest)) {}

TContentDigest::~TContentDigest() = default;

std::string TContentDigest::Hex() {
    if (FDigest) {
        FHex = FDigest->Finish();
        FDigest.reset();
    }
    return FHex;
}

namespace {

bool IsBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// How many bytes the chunks decode to: Base64 decoding ends at the first character outside
// the alphabet.
std::int64_t DecodedSize(const std::vector<std::string>& chunks) {
    std::int64_t characters = 0;
    for (const std::string& chunk : chunks) {
        size_t valid = 0;
        while (valid < chunk.size() && IsBase64Character(chunk[valid]))
            ++valid;
        characters += static_cast<std::int64_t>(valid);
        if (valid < chunk.size())
            break;
    }
    return characters * 6 / 8;
}

} // namespace

void TFileFormat::CheckContentSize() const {
    if (IsCompressed()) {
        if (FOriginalSize <= 0)
            throw TError("文件不能为空！");
        if (FOriginalSize > kMaxFileSize)
            throw TError("文件太大了，不能超过100M");
        return;
    }
    // Counted only where the plain bound leaves a doubt: payloads of a real file start with
    // two alphabet characters and give at most 3 bytes for every 4 of them.
    std::int64_t total = 0;
    for (const std::string& chunk : FBlocks)
        total += static_cast<std::int64_t>(chunk.size());
    bool startsWell = !FBlocks.empty() && FBlocks[0].size() >= 2 &&
                      IsBase64Character(FBlocks[0][0]) && IsBase64Character(FBlocks[0][1]);
    if (startsWell && total * 6 / 8 <= kMaxFileSize)
        return;
    std::int64_t size = DecodedSize(FBlocks);
    if (size == 0)
        throw TError("文件不能为空！");
    if (size > kMaxFileSize)
        throw TError("文件太大了，不能超过100M");
}

std::string TFileFormat::DecodedContent() const {
    CheckContentSize();
    size_t total = 0;
    for (const std::string& chunk : FBlocks)
        total += chunk.size();
    std::string content;
    content.reserve(total / 4 * 3 + 3);
    // Decoding chunk by chunk gives the same bytes as decoding the joined text.
    TBase64Decoder decoder;
    for (const std::string& chunk : FBlocks)
        decoder.Decode(chunk, content);
    if (IsCompressed())
        content = DecompressText(content, FOriginalSize);
    return content;
}

namespace {

// Blocks of different encodings of one file share its id; joined, they would give
// something else than the file, and the digest tells.
void CheckContentId(const std::string& digest, const TFileFormat& record) {
    if (digest != record.FFileId)
        throw TError("文件校验失败，内容与文件标识不符：" + DisplayName(record));
}

} // namespace

std::string TFileFormat::GetContent() const {
    std::string content = DecodedContent();
    CheckContentId(DigestHex(content), *this);
    return content;
}

namespace {

// Bytes of content written at a time while saving (and digested on the second core where no
// digest was made while collecting) as the next piece is decoded, so that the content is
// never held whole and its buffers are reused while still warm.
constexpr size_t kSavePiece = size_t(4) << 20;

// Writes the Base64 chunks decoded, a piece at a time, handing each piece to digest as well
// when there is one.
void WriteDecoded(const std::vector<std::string>& chunks, TAtomicFile& file, TPieceDigest* digest) {
    std::string own;
    std::string* piece = digest ? &digest->Next() : &own;
    auto handOn = [&] {
        if (digest)
            digest->Hand();
        file.Write(*piece);
        if (digest)
            piece = &digest->Next();
        else
            piece->clear();
    };
    TBase64Decoder decoder;
    for (const std::string& chunk : chunks) {
        decoder.Decode(chunk, *piece);
        if (piece->size() >= kSavePiece)
            handOn();
    }
    if (!piece->empty())
        handOn();
    file.Sync(); // the disk catches up while the digest ends
}

} // namespace

bool TFileFormat::SaveToFile(const std::string& path) const {
    return SaveToFile(path, nullptr);
}

bool TFileFormat::SaveToFile(const std::string& path, TContentDigest* digest,
                             TSaveMode mode) const {
    if (!IsComplete())
        return false;
    const bool replace = mode == TSaveMode::Replace;
    // The new file takes the target's place only when the content's digest matches.
    if (IsCompressed()) { // DecodedContent refuses what cannot be a file
        std::string content = DecodedContent();
        std::string hex;
        TBackground check([&] { hex = DigestHex(content); });
        TAtomicFile file(path);
        file.Write(content);
        file.Sync();
        check.Join();
        CheckContentId(hex, *this);
        file.Commit(replace);
        return true;
    }
    CheckContentSize();
    TAtomicFile file(path);
    if (digest && &digest->Record() == this) {
        WriteDecoded(FBlocks, file, nullptr);
        CheckContentId(digest->Hex(), *this);
    } else {
        TPieceDigest pieces;
        WriteDecoded(FBlocks, file, &pieces);
        CheckContentId(pieces.Finish(), *this);
    }
    file.Commit(replace);
    return true;
}

std::string DisplayName(const TFileFormat& record) {
    std::string name = BareName(GbkToUtf8(record.FFileName));
    for (size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        auto next = static_cast<unsigned char>(i + 1 < name.size() ? name[i + 1] : 0);
        if (IsControl(byte, next))
            name.replace(i, byte == 0xC2 ? 2 : 1, "_");
    }
    if (name.empty() || name == "." || name == "..")
        return record.FFileId;
    // A received name never makes a hidden file (.bashrc, .profile): its leading dots
    // become "_".
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i)
        name[i] = '_';
    return ShortenName(name, kMaxNameBytes, [](const std::string& n) { return n.size(); });
}
