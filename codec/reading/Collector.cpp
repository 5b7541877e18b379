#include "reading/Collector.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "FileIo.h"
#include "format/BlockCheck.h"
#include "format/BlockLayout.h"
#include "format/TextCodec.h"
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

// Distinct offers kept for one place of one encoding, the first one included: a forged
// page or two beside each true one costs nothing, and all of them together are bounded by
// the blocks of the text.
constexpr size_t kOffersPerPlace = 4;
// The combinations of offers tried for one file id, and the content that all the tries of
// a reading may decode: sixteen times the text, and never less than two of the largest
// files, so that a true file beside forged pages is always tried.
constexpr int kTriesPerFile = 256;
constexpr std::int64_t kTryFactor = 16;
constexpr std::int64_t kTryFloor = 2 * kMaxFileSize;

// One encoding of a file: the record of one block count, and what other blocks of that
// count offered for places already filled.
struct TEncoding {
    TFileFormat* Record = nullptr;
    std::unordered_map<std::int32_t, std::vector<TPlaceOffer>> Others;
};

// Every encoding of one file id, in the order their first block was met.
struct TFileEncodings {
    std::vector<TEncoding*> Encodings;
    bool Competing = false; // another encoding, or other content for a place
};

// The places of an encoding where other offers stand, and which offer each place takes.
class TCombination {
public:
    explicit TCombination(TEncoding& encoding) : FRecord(*encoding.Record) {
        for (auto& [index, others] : encoding.Others)
            FPlaces.push_back({FRecord.OfferAt(index), &others});
        std::sort(FPlaces.begin(), FPlaces.end(), [](const TPlace& one, const TPlace& other) {
            return one.First.Index < other.First.Index;
        });
    }
    // Puts back what the record held, unless a combination was taken.
    ~TCombination() {
        for (const TPlace& place : FPlaces)
            FRecord.TakeOffer(place.First);
    }
    TCombination(const TCombination&) = delete;
    TCombination& operator=(const TCombination&) = delete;

    // Puts the first offer in every place, then another offer in one place, then in two,
    // and so on (forged pages are usually few, so the true file comes early), and calls
    // tryIt on each combination until it returns true: the record then keeps that one.
    // Each call takes one of tries; false when none was taken.
    template <class TTry>
    bool Each(int& tries, TTry tryIt) {
        for (size_t deviating = 0; deviating <= FPlaces.size(); ++deviating) {
            std::vector<size_t> places(deviating); // the places taking another offer
            std::iota(places.begin(), places.end(), size_t(0));
            do {
                std::vector<size_t> other(deviating, 0); // which other offer each takes
                do {
                    if (tries-- <= 0)
                        return false;
                    Apply(places, other);
                    if (tryIt()) {
                        FPlaces.clear();
                        return true;
                    }
                } while (NextOther(places, other));
            } while (NextPlaces(places));
        }
        return false;
    }

private:
    struct TPlace {
        TPlaceOffer First;
        const std::vector<TPlaceOffer>* Others;
    };

    void Apply(const std::vector<size_t>& places, const std::vector<size_t>& other) {
        for (const TPlace& place : FPlaces)
            FRecord.TakeOffer(place.First);
        for (size_t k = 0; k < places.size(); ++k)
            FRecord.TakeOffer((*FPlaces[places[k]].Others)[other[k]]);
    }

    // The next choice of other offers in the same places, counted like digits.
    bool NextOther(const std::vector<size_t>& places, std::vector<size_t>& other) const {
        for (size_t k = other.size(); k-- > 0;) {
            if (++other[k] < FPlaces[places[k]].Others->size())
                return true;
            other[k] = 0;
        }
        return false;
    }

    // The next set of as many places, in ascending order.
    bool NextPlaces(std::vector<size_t>& places) const {
        const size_t count = places.size(), all = FPlaces.size();
        for (size_t k = count; k-- > 0;) {
            if (places[k] < all - count + k) {
                ++places[k];
                for (size_t j = k + 1; j < count; ++j)
                    places[j] = places[j - 1] + 1;
                return true;
            }
        }
        return false;
    }

    TFileFormat& FRecord;
    std::vector<TPlace> FPlaces;
};

// The content a try decodes: what the record's chunks hold, or what block 0 claims.
std::int64_t TryCost(const TFileFormat& record) {
    std::int64_t characters = 0;
    for (const TChunk& chunk : record.FBlocks)
        characters += static_cast<std::int64_t>(chunk.size());
    return record.IsCompressed() ? std::max<std::int64_t>(characters, record.FOriginalSize)
                                 : characters;
}

// Collects the working text [buffer, buffer + size), whose memory up to buffer + room the
// collector may give back as it goes (unless options keep it): the caller reads none of it
// afterwards.
class TCollection {
public:
    TCollection(std::string_view working, TFoundFiles& foundFiles, TInOrderDigest* follower,
                const TCollectOptions& options)
        : FWorking(working), FFoundFiles(foundFiles), FFollower(follower), FOptions(options),
          FEntryBudget(static_cast<std::int64_t>(working.size() / kMinBlockCharacters)),
          FTryBudget(kTryFactor * static_cast<std::int64_t>(working.size()) + kTryFloor) {
        FFoundFiles.clear();
    }

    // Loads the block at offset, which passed its check, as a block of fileId of length L.
    // Returns false when the block is passed over (a claim the text cannot fill).
    bool Load(size_t found, const std::string& fileId) {
        auto magic = static_cast<std::int64_t>(found);
        std::int32_t count = BlockNumberAt(FWorking, magic, kCountField);
        TEncoding* encoding = EncodingOf(fileId, count);
        if (encoding == nullptr)
            return false;
        TFileFormat& record = *encoding->Record;
        std::int32_t index = BlockNumberAt(FWorking, magic, kIndexField);
        if (record.FBlocks[static_cast<size_t>(index)].empty()) {
            if (FFollower)
                FFollower->Load(record, FWorking, found, FOptions.Text);
            else
                record.LoadBlock(FWorking, magic + 1, FOptions.Text);
            return true;
        }
        Offer(*encoding, TFileFormat::ReadOffer(FWorking, magic + 1, FOptions.Text));
        return true;
    }

    // The files of every id, one record each in the order their first block was met: the
    // combination of offers whose content matches the id where pages competed, and the
    // incomplete ones apart. Returns the incomplete ones.
    TFoundFiles Finish() {
        TFoundFiles all = std::move(FFoundFiles);
        std::unordered_map<const TFileFormat*, std::unique_ptr<TFileFormat>*> owned;
        for (auto& record : all)
            owned.emplace(record.get(), &record);
        FFoundFiles.clear();
        try {
            for (const std::string& fileId : FOrder) {
                TFileEncodings& file = FFiles.at(fileId);
                TFileFormat* chosen = file.Competing ? Choose(file) : file.Encodings[0]->Record;
                if (file.Competing && FOptions.Competing)
                    FOptions.Competing->push_back(fileId);
                FFoundFiles.push_back(std::move(*owned.at(chosen)));
            }
        } catch (...) {
            // Every record met so far stays with the caller.
            for (auto& record : all)
                if (record)
                    FFoundFiles.push_back(std::move(record));
            throw;
        }
        return PruneIncomplete(FFoundFiles);
    }

private:
    // The encoding of fileId with count blocks, made when it is the first; null when the
    // entries it needs would take all records past what the text could ever fill, so that
    // claimed counts never drive allocation.
    TEncoding* EncodingOf(const std::string& fileId, std::int32_t count) {
        std::string key = fileId + FormatHex(count, 8);
        auto known = FEncodings.find(key);
        if (known != FEncodings.end())
            return &known->second;
        if (count < 1 || FEntries + count > FEntryBudget)
            return nullptr;
        FEntries += count;
        FFoundFiles.push_back(std::make_unique<TFileFormat>());
        TEncoding& encoding = FEncodings[key];
        encoding.Record = FFoundFiles.back().get();
        encoding.Record->FBlocks.resize(static_cast<size_t>(count));
        auto [file, added] = FFiles.try_emplace(fileId);
        if (added)
            FOrder.push_back(fileId);
        file->second.Encodings.push_back(&encoding);
        file->second.Competing = file->second.Encodings.size() > 1;
        return &encoding;
    }

    // Another block for a place already filled: a repeat costs nothing, other content is
    // kept beside it (a few offers a place).
    void Offer(TEncoding& encoding, TPlaceOffer offer) {
        if (encoding.Record->Holds(offer))
            return;
        std::vector<TPlaceOffer>& others = encoding.Others[offer.Index];
        for (const TPlaceOffer& other : others)
            if (SameOffer(other, offer))
                return;
        MarkCompeting(encoding);
        if (others.size() + 1 < kOffersPerPlace)
            others.push_back(std::move(offer));
    }

    static bool SameOffer(const TPlaceOffer& one, const TPlaceOffer& other) {
        return one.Chunk == other.Chunk.View() && one.Flags == other.Flags &&
               one.FileName == other.FileName && one.ExtraField == other.ExtraField &&
               one.OriginalSize == other.OriginalSize;
    }

    void MarkCompeting(const TEncoding& encoding) {
        FFiles.at(encoding.Record->FFileId).Competing = true;
    }

    // The record that stands for a file whose pages competed: the first complete
    // combination, newest encoding first, whose content matches the id; else the most
    // complete of its incomplete encodings; else the first offers of its newest encoding,
    // which saving then refuses as it refuses any content that fails its id. The content
    // digested on the way may no longer be the one kept: it is given up.
    TFileFormat* Choose(TFileEncodings& file) {
        if (FFollower && FFollower->Followed() != nullptr &&
            FFollower->Followed()->FFileId == file.Encodings[0]->Record->FFileId)
            FFollower->GiveUp();
        int tries = kTriesPerFile;
        for (auto at = file.Encodings.rbegin(); at != file.Encodings.rend(); ++at) {
            TEncoding& encoding = **at;
            if (!encoding.Record->IsComplete())
                continue;
            TCombination combination(encoding);
            if (combination.Each(tries, [&] { return Matches(*encoding.Record); }))
                return encoding.Record;
            if (tries <= 0)
                break;
        }
        TFileFormat* best = nullptr;
        std::int64_t most = -1;
        for (TEncoding* encoding : file.Encodings) {
            if (encoding->Record->IsComplete())
                continue;
            std::int64_t loaded = LoadedPagesOf(*encoding->Record);
            if (loaded > most)
                best = encoding->Record, most = loaded;
        }
        return best ? best : file.Encodings.back()->Record;
    }

    bool Matches(const TFileFormat& record) {
        std::int64_t cost = TryCost(record);
        if (cost > FTryBudget)
            return false;
        FTryBudget -= cost;
        return ContentMatchesId(record);
    }

    static std::int64_t LoadedPagesOf(const TFileFormat& record) {
        return std::count_if(record.FBlocks.begin(), record.FBlocks.end(),
                             [](const TChunk& chunk) { return !chunk.empty(); });
    }

    std::string_view FWorking;
    TFoundFiles& FFoundFiles;
    TInOrderDigest* FFollower;
    const TCollectOptions& FOptions;
    // Chunk entries held by all records: a block whose count would take them past what
    // the text could ever fill is passed over.
    const std::int64_t FEntryBudget;
    std::int64_t FEntries = 0;
    // The content that tries may still decode.
    std::int64_t FTryBudget;
    // Encodings by file id and count, files by id, so that a thread of many files costs no
    // search per block; the ids in the order their first block was met.
    std::unordered_map<std::string, TEncoding> FEncodings;
    std::unordered_map<std::string, TFileEncodings> FFiles;
    std::vector<std::string> FOrder;
};

TFoundFiles Collect(char* buffer, size_t size, size_t room, TFoundFiles& foundFiles,
                    TInOrderDigest* follower, const TCollectOptions& options = {}) {
    std::string_view working(buffer, size);
    TCollection collection(working, foundFiles, follower, options);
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
            if (collection.Load(found, fileId))
                scan = found + static_cast<size_t>(candidate.Length);
        }
    return collection.Finish();
}

} // namespace

TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::vector<TDamagedPage>* damaged,
                               std::vector<std::string>* competing) {
    auto text = std::make_shared<std::string>(std::move(working));
    TCollectOptions options;
    options.Text = text;
    options.Damaged = damaged;
    options.Competing = competing;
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
