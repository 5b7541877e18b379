#include "reading/Collector.h"

#include <algorithm>
#include <unordered_map>

#include "FileIo.h"
#include "format/BlockCheck.h"
#include "format/BlockLayout.h"
#include "reading/CandidateWindows.h"
#include "reading/InOrderDigest.h"
#include "reading/WorkingText.h"

namespace {

// How far the scan moves on before it gives the text behind it back.
constexpr size_t kReleaseStep = size_t(16) << 20;

// Notes the page that a block which failed its check claims to be, when its fields say.
void NoteDamaged(std::string_view working, size_t found, std::vector<TDamagedPage>& damaged) {
    auto magic = static_cast<std::int64_t>(found);
    std::int32_t count = BlockNumberAt(working, magic, kCountField);
    std::int32_t index = BlockNumberAt(working, magic, kIndexField);
    std::string_view fileId = BlockFieldAt(working, magic, kFileIdField);
    if (index < 0 || index >= count || !IsDigestText(fileId))
        return;
    TDamagedPage page{};
    std::copy(fileId.begin(), fileId.end(), page.FileId.begin());
    page.Index = index;
    damaged.push_back(page);
}

// Collects the working text [buffer, buffer + size), whose memory up to buffer + room the
// collector may give back as it goes (unless options keep it): the caller reads none of it
// afterwards.
TFoundFiles Collect(char* buffer, size_t size, size_t room, TFoundFiles& foundFiles,
                    TInOrderDigest* follower, const TCollectOptions& options = {}) {
    std::string_view working(buffer, size);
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
    const bool giveBack = !options.KeepText && !options.Text;
    if (giveBack)
        ReleasePages(buffer + std::min(size + 1, room), buffer + room);
    size_t released = 0;
    // The scan goes left to right as before; only the digests of each window of candidates
    // were made beforehand.
    TCandidateWindows windows(working);
    std::vector<TCandidate> window;
    while (windows.Next(window, follower && follower->Following()))
        for (const TCandidate& candidate : window) {
            size_t found = candidate.Offset;
            if (giveBack && found - released >= kReleaseStep) {
                ReleasePages(buffer, buffer + found);
                released = found;
            }
            if (found < scan)
                continue;
            if (!BlockMatches(working, found, candidate.Length, candidate.Digest, fileId)) {
                if (options.Damaged)
                    NoteDamaged(working, found, *options.Damaged);
                continue;
            }
            auto known = byId.find(fileId);
            TFileFormat* record = known == byId.end() ? nullptr : known->second;
            std::int64_t held = record ? static_cast<std::int64_t>(record->FBlocks.size()) : 0;
            std::int64_t count =
                BlockNumberAt(working, static_cast<std::int64_t>(found), kCountField);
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
                follower->Load(*record, working, found, options.Text);
            else
                record->LoadBlock(working, static_cast<std::int64_t>(found) + 1, options.Text);
            scan = found + static_cast<size_t>(candidate.Length);
        }
    return PruneIncomplete(foundFiles);
}

} // namespace

TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::vector<TDamagedPage>* damaged) {
    auto text = std::make_shared<std::string>(std::move(working));
    TCollectOptions options;
    options.Text = text;
    options.Damaged = damaged;
    return Collect(text->data(), text->size(), text->capacity(), foundFiles, nullptr, options);
}

TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::unique_ptr<TContentDigest>& digest) {
    auto text = std::make_shared<std::string>(std::move(working));
    TCollectOptions options;
    options.Text = text;
    return CollectWorkingText(text->data(), text->size(), text->capacity(), foundFiles, digest,
                              options);
}

TFoundFiles CollectWorkingText(char* buffer, std::size_t size, std::size_t room,
                               TFoundFiles& foundFiles, std::unique_ptr<TContentDigest>& digest,
                               const TCollectOptions& options) {
    digest.reset();
    TInOrderDigest follower(options.WriteFolder);
    TFoundFiles incomplete = Collect(buffer, size, room, foundFiles,
                                     options.FollowDigest ? &follower : nullptr, options);
    digest = follower.Take();
    return incomplete;
}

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

std::vector<std::int32_t> MissingPages(const TFileFormat& record) {
    std::vector<std::int32_t> pages;
    for (size_t i = 0; i < record.FBlocks.size(); ++i)
        if (record.FBlocks[i].empty())
            pages.push_back(static_cast<std::int32_t>(i + 1));
    return pages;
}
