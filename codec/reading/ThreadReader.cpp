#include "reading/ThreadReader.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "format/TextCodec.h"
#include "platform/FileIo.h"
#include "platform/MemoryPages.h"
#include "platform/TError.h"
#include "reading/PageNumbers.h"
#include "reading/TolerantReading.h"

namespace {

// Pieces of a given-up buffer read between two releases: large enough that releasing costs
// little, small enough that little of the buffer is held besides the working text.
constexpr std::size_t kReleasePiece = std::size_t(4) << 20;

void TakeBlockZeroFields(const TRecoveryBlock& block, TFileFormat& record) {
    record.FFlags = static_cast<std::uint8_t>(block.Flags);
    record.FExtraField = block.ExtraField;
    record.FFileName = Base64Decode(block.Name);
    record.FOriginalSize = block.OriginalSize;
}

// The recovery blocks of each file id, in the order they came, the files in the order
// their first block came; found by id without a search.
struct TRecoveryByFile {
    std::vector<std::pair<std::string, std::vector<TRecoveryBlock>>> Files;
    std::unordered_map<std::string, std::size_t> At;

    explicit TRecoveryByFile(std::vector<TRecoveryBlock> blocks) {
        for (TRecoveryBlock& block : blocks) {
            auto [at, added] = At.emplace(block.FileId, Files.size());
            if (added)
                Files.emplace_back(block.FileId, std::vector<TRecoveryBlock>());
            Files[at->second].second.push_back(std::move(block));
        }
    }
    const std::vector<TRecoveryBlock>* Of(const std::string& fileId) const {
        auto at = At.find(fileId);
        return at == At.end() ? nullptr : &Files[at->second].second;
    }
};

// A record for a file that no data block named, shaped by the encoding with the most
// recovery blocks and named by their block-0 fields, so that what is missing can be told.
// Nothing when its data blocks would take the entries of such records past the budget:
// claimed counts never drive allocation past what the text could fill.
std::unique_ptr<TFileFormat> RecordFromRecovery(const std::string& fileId,
                                                const std::vector<TRecoveryBlock>& blocks,
                                                std::int64_t& budget) {
    std::map<std::tuple<std::string_view, std::int32_t, std::int32_t, std::int32_t>, std::int64_t>
        counts;
    const TRecoveryBlock* best = nullptr;
    std::int64_t most = 0;
    for (const TRecoveryBlock& block : blocks) {
        std::int64_t count =
            ++counts[{block.PayloadDigest, block.DataBlocks, block.PageSize, block.PayloadSize}];
        if (count > most)
            best = &block, most = count;
    }
    if (best == nullptr || best->DataBlocks > budget)
        return nullptr;
    budget -= best->DataBlocks;
    auto record = std::make_unique<TFileFormat>();
    record->FFileId = fileId;
    record->FBlocks.resize(static_cast<std::size_t>(best->DataBlocks));
    TakeBlockZeroFields(*best, *record);
    return record;
}

// Block 0's fields of a record, kept while a rebuild is tried with another encoding's.
struct TBlockZeroFields {
    std::uint8_t Flags;
    std::string ExtraField, FileName;
    std::int32_t OriginalSize;
};

TBlockZeroFields BlockZeroOf(const TFileFormat& record) {
    return {record.FFlags, record.FExtraField, record.FFileName, record.FOriginalSize};
}

void PutBlockZero(const TBlockZeroFields& fields, TFileFormat& record) {
    record.FFlags = fields.Flags;
    record.FExtraField = fields.ExtraField;
    record.FFileName = fields.FileName;
    record.FOriginalSize = fields.OriginalSize;
}

// Rebuilds what the recovery blocks can of the incomplete files, and of files known by
// their recovery blocks alone; a file made whole moves to the found ones. The records made
// for files known by recovery blocks alone take their entries from budget, shared by every
// run of one reading. Run again after more pages were found, it reports the files still
// incomplete anew.
void ApplyRecovery(std::vector<TRecoveryBlock> blocks, std::int64_t& budget, TReading& reading) {
    if (blocks.empty())
        return;
    const TRecoveryByFile byFile(std::move(blocks));
    std::vector<std::string> stale;
    for (const auto& record : reading.Incomplete)
        stale.push_back(record->FFileId);
    reading.DropRecovery(stale);
    std::unordered_set<std::string> known;
    for (const TFoundFiles* files : {&reading.Found, &reading.Incomplete})
        for (const auto& record : *files)
            known.insert(record->FFileId);
    for (const auto& [fileId, own] : byFile.Files)
        if (known.count(fileId) == 0)
            if (auto record = RecordFromRecovery(fileId, own, budget))
                reading.Incomplete.push_back(std::move(record));
    // Files made whole leave an empty place, all taken out at the end.
    for (auto& entry : reading.Incomplete) {
        TFileFormat& record = *entry;
        const std::vector<TRecoveryBlock>* own = byFile.Of(record.FFileId);
        if (own == nullptr)
            continue;
        // Block 0's fields come with every recovery block; those of the blocks that
        // rebuilt the file stand for block 0 when no data block 0 was read.
        bool blockZeroRead = !record.FBlocks.empty() && !record.FBlocks[0].empty();
        const TBlockZeroFields before = BlockZeroOf(record);
        // A rebuild stays only when the content then matches the file id: a forged
        // recovery block that carries its own payload digest is undone, and the blocks
        // after it are still tried.
        auto check = [&](const std::vector<TChunk>&, const TRecoveryBlock& encoding) {
            if (!blockZeroRead)
                TakeBlockZeroFields(encoding, record);
            if (ContentMatchesId(record))
                return true;
            PutBlockZero(before, record);
            return false;
        };
        std::vector<std::int32_t> rebuilt = RebuildChunks(record.FBlocks, *own, nullptr, check);
        if (rebuilt.empty()) {
            if (!HasName(record)) // only to name the file in what is reported
                TakeBlockZeroFields(own->front(), record);
            reading.AddRecovery({record.FFileId, {}, RecoveryShortfall(record.FBlocks, *own)});
            continue;
        }
        reading.AddRecovery({record.FFileId, std::move(rebuilt), {}});
        reading.Found.push_back(std::move(entry));
    }
    std::erase_if(reading.Incomplete, [](const auto& record) { return record == nullptr; });
}

} // namespace

const TRecoveryReport* TReading::RecoveryOf(const std::string& fileId) const {
    auto at = FRecoveryAt.find(fileId);
    return at == FRecoveryAt.end() ? nullptr : &Recovery[at->second];
}

void TReading::AddRecovery(TRecoveryReport report) {
    FRecoveryAt[report.FileId] = Recovery.size();
    Recovery.push_back(std::move(report));
}

void TReading::DropRecovery(const std::vector<std::string>& fileIds) {
    std::unordered_set<std::string_view> drop(fileIds.begin(), fileIds.end());
    std::erase_if(Recovery,
                  [&](const TRecoveryReport& report) { return drop.count(report.FileId) != 0; });
    FRecoveryAt.clear();
    for (std::size_t i = 0; i < Recovery.size(); ++i)
        FRecoveryAt[Recovery[i].FileId] = i;
}

void TReading::NoteDamaged(const std::vector<TDamagedPage>& pages) {
    FDamaged.clear();
    std::unordered_map<std::string_view, const TFileFormat*> incomplete;
    for (const auto& record : Incomplete)
        incomplete.emplace(record->FFileId, record.get());
    for (const TDamagedPage& page : pages) {
        auto at = incomplete.find(std::string_view(page.FileId.data(), page.FileId.size()));
        if (at == incomplete.end() || page.Index >= at->second->BlockCount() ||
            !at->second->FBlocks[static_cast<std::size_t>(page.Index)].empty())
            continue;
        FDamaged[at->second->FFileId].push_back(page.Index + 1);
    }
    for (auto& [fileId, numbers] : FDamaged) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
}

void TReading::NoteCompeting(const std::vector<std::string>& fileIds) {
    FCompeting.insert(fileIds.begin(), fileIds.end());
}

std::vector<std::int32_t> TReading::DamagedOf(const TFileFormat& record) const {
    auto at = FDamaged.find(record.FFileId);
    return at == FDamaged.end() ? std::vector<std::int32_t>() : at->second;
}

void TReading::Clear() {
    Found.clear();
    Incomplete.clear();
    Recovery.clear();
    Digest.reset();
    FRecoveryAt.clear();
    FDamaged.clear();
    FCompeting.clear();
}

bool TReading::Save(const TFileFormat& record, const std::string& path, TSaveMode mode) const {
    return SaveRecord(record, path, Digest.get(), mode);
}

void TThreadReader::Reserve(std::size_t size) {
    FWorking.Reserve(size);
}

void TThreadReader::NextText() {
    FTextEnded = true;
}

void TThreadReader::CheckCancel() const {
    if (FCancelled != nullptr && FCancelled->load(std::memory_order_relaxed))
        throw TCancelled();
}

void TThreadReader::StartPiece() {
    CheckCancel();
    if (FGiven != nullptr)
        AddGiven();
    if (FTextEnded) {
        FTolerant.EndText();
        FTextEnded = false;
    }
}

void TThreadReader::Add(std::string_view piece) {
    if (piece.empty())
        return;
    StartPiece();
    AddPiece(piece);
}

void TThreadReader::AddPiece(std::string_view piece) {
    FBuilding = true;
    if (!FStrict)
        FTolerant.Add(piece, FWorking.Size());
    FWorking.Add(piece);
}

void TThreadReader::AddReleasing(char* text, std::size_t size, std::shared_ptr<const void> owner) {
    if (!FBuilding && FGiven == nullptr) {
        // The whole text so far: its working text is made in its own memory in Finish.
        FGiven = text;
        FGivenSize = size;
        FGivenOwner = std::move(owner);
        return;
    }
    StartPiece();
    CopyReleasing(text, size);
}

void TThreadReader::AddGiven() {
    char* given = std::exchange(FGiven, nullptr);
    FGivenOwner.reset();
    CopyReleasing(given, std::exchange(FGivenSize, 0));
}

void TThreadReader::CopyReleasing(char* text, std::size_t size) {
    // The room is made as it is written, while the buffer shrinks behind the reading: room
    // made ahead would be held beside the whole buffer.
    FBuilding = true;
    FWorking.Reserve(FWorking.Size() + size, false);
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = std::min(kReleasePiece, size - at);
        CheckCancel();
        AddPiece(std::string_view(text + at, piece));
        ReleasePages(text + at, text + at + piece);
        at += piece;
    }
}

void TThreadReader::Finish(TReading& reading) {
    CheckCancel();
    reading.Clear();
    // The working text, in the memory of a given-up text or in the one built from pieces.
    // The records found share it when it has an owner (the one built always has); a
    // given-up text without one is the collector's to give back as it goes.
    std::shared_ptr<const void> owner;
    char* working = nullptr;
    std::size_t size = 0, room = 0;
    if (FGiven != nullptr) {
        // Made in place, the working text never stands beside the text it comes from; what
        // the tolerant reading needs of the raw text is taken before.
        working = std::exchange(FGiven, nullptr);
        room = std::exchange(FGivenSize, 0);
        if (!FStrict)
            FTolerant.Add(std::string_view(working, room), 0);
        size = MakeWorkingText(working, room);
        owner = std::move(FGivenOwner);
    } else {
        auto built = std::make_shared<std::string>(FWorking.Take());
        working = built->data();
        size = built->size();
        room = built->capacity();
        owner = std::move(built);
    }
    const std::string_view text(working, size);
    bool rawForm = !FStrict && FTolerant.AnyRawForm();
    TToleranceNeed need = FStrict ? TToleranceNeed() : ToleranceNeed(text);
    // The second reading goes beside the first where the standard reading cannot read the
    // text whole: a form only the raw text shows, damaged markers, pages missing that no
    // recovery block stands for, or junk after the full lines of a page's block (whose
    // marker and digest field may still look whole). It needs the text that the collector gives
    // back as it goes, so its alphabet is kept first.
    bool tolerant = rawForm || need.Damaged || (need.PagesMissing && !need.Recovery) ||
                    (!FStrict && FTolerant.AnyLineJunk());
    // Recovery blocks in a text that reads whole are looked for once the collector has
    // told which files lack pages (a page that failed its check is lost too); the text
    // stays whole until then.
    bool later = !FStrict && !tolerant && need.Recovery;
    std::string alphabetOnly;
    std::vector<TRecoveryBlock> recovery;
    CheckCancel();
    if (tolerant) {
        alphabetOnly = FTolerant.Take(text);
        // Recovery blocks hold only the alphabet too: they stand whole in its text.
        recovery = FindRecoveryBlocks(alphabetOnly);
    }
    if (!later)
        FTolerant = TTolerantTexts();
    std::vector<TDamagedPage> damaged;
    std::vector<std::string> competing;
    CheckCancel();
    reading.Incomplete =
        CollectWorkingText(working, size, room, reading.Found, reading.Digest,
                           TCollectOptions{.KeepText = later,
                                           .Text = owner, // kept: the text is read again below
                                           .Damaged = &damaged,
                                           .FollowDigest = FFollowDigest,
                                           .WriteFolder = FWriteFolder,
                                           .Competing = &competing});
    // Content written on the way that does not match its file id is no file: it goes now,
    // not only when the reading is dropped.
    if (reading.Digest && reading.Digest->HasWritten() &&
        reading.Digest->Hex() != reading.Digest->Record().FFileId)
        reading.Digest->TakeWritten();
    CheckCancel();
    if (tolerant)
        AddTolerantReading(std::move(alphabetOnly), reading.Found, reading.Incomplete, &damaged,
                           &competing);
    CheckCancel();
    // Records of files known by their recovery blocks alone: an entry (32 bytes) for every
    // 16 characters of text, at most twice the text's memory however many pages a block
    // claims. A file that its recovery pages alone could rebuild has as many of them as
    // data pages, each longer than 16 characters.
    std::int64_t budget = static_cast<std::int64_t>(size / 16);
    ApplyRecovery(std::move(recovery), budget, reading);
    if (later && (!reading.Incomplete.empty() || need.PagesMissing))
        RecoverLater(text, reading, damaged, competing, budget);
    FTolerant = TTolerantTexts();
    reading.NoteDamaged(damaged);
    reading.NoteCompeting(competing);
}

void TThreadReader::RecoverLater(std::string_view text, TReading& reading,
                                 std::vector<TDamagedPage>& damaged,
                                 std::vector<std::string>& competing, std::int64_t& budget) {
    ApplyRecovery(FindRecoveryBlocks(text), budget, reading);
    if (reading.Incomplete.empty())
        return;
    // Files that still lack pages get the second reading, and its recovery blocks.
    CheckCancel();
    std::string alphabetOnly = FTolerant.Take(text);
    std::vector<TRecoveryBlock> recovery = FindRecoveryBlocks(alphabetOnly);
    AddTolerantReading(std::move(alphabetOnly), reading.Found, reading.Incomplete, &damaged,
                       &competing);
    CheckCancel();
    ApplyRecovery(std::move(recovery), budget, reading);
}
