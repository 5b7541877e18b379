#include "reading/Collector.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "format/BlockCheck.h"
#include "format/BlockLayout.h"
#include "format/TextCodec.h"
#include "platform/MemoryPages.h"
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

// A record's chunk entries are made at once while all records together hold no more than
// the text could fill; past that, only once its blocks have shown a good part of what its
// count claims. So a claim of many pages made by a block or two costs little however large,
// and no claim keeps another file from its entries.
constexpr std::int64_t kClaimPerPage = 4;

// One encoding of a file: the record of one block count (its entries made once its pages
// bear the count out, its first offers kept apart until then), and what other blocks of
// that count offered for places already filled.
struct TEncoding {
    TFileFormat* Record = nullptr;
    std::int32_t Count = 0;
    std::int64_t Loaded = 0; // places filled
    bool Dense = false;      // the record's entries are made
    std::unordered_map<std::int32_t, TPlaceOffer> Sparse;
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

    // Takes the block at offset, which passed its check, as a block of fileId: it fills its
    // place, repeats what is there, or is another offer for it. A block without a chunk
    // fills nothing and is passed over.
    void Load(size_t found, const std::string& fileId) {
        auto magic = static_cast<std::int64_t>(found);
        TPlaceOffer offer = TFileFormat::ReadOffer(FWorking, magic + 1, FOptions.Text);
        if (offer.Chunk.empty())
            return;
        TEncoding& encoding = EncodingOf(fileId, BlockNumberAt(FWorking, magic, kCountField));
        TFileFormat& record = *encoding.Record;
        if (!encoding.Dense) {
            auto [first, added] = encoding.Sparse.try_emplace(offer.Index, offer);
            if (!added) {
                OfferBeside(encoding, first->second, std::move(offer));
                return;
            }
            ++encoding.Loaded;
            if (encoding.Count <= kClaimPerPage * encoding.Loaded)
                MakeEntries(encoding);
            return;
        }
        TChunk& place = record.FBlocks[static_cast<size_t>(offer.Index)];
        if (!place.empty()) {
            OfferBeside(encoding, record.OfferAt(offer.Index), std::move(offer));
            return;
        }
        record.TakeOffer(offer);
        ++encoding.Loaded;
        if (FFollower)
            FFollower->Loaded(record);
    }

    // The files of every id, one record each in the order their first block was met: the
    // combination of offers whose content matches the id where pages competed, and the
    // incomplete ones apart, as many as the text could fill. Returns the incomplete ones.
    TFoundFiles Finish() {
        TFoundFiles all = std::move(FFoundFiles);
        std::unordered_map<const TFileFormat*, std::unique_ptr<TFileFormat>*> owned;
        for (auto& record : all)
            owned.emplace(record.get(), &record);
        FFoundFiles.clear();
        try {
            std::vector<TEncoding*> chosen;
            std::int64_t entries = 0; // of the complete files
            for (const std::string& fileId : FOrder) {
                TFileEncodings& file = FFiles.at(fileId);
                chosen.push_back(file.Competing ? Choose(file) : file.Encodings[0]);
                if (chosen.back()->Record->IsComplete())
                    entries += chosen.back()->Count;
                if (file.Competing && FOptions.Competing)
                    FOptions.Competing->push_back(fileId);
            }
            // Incomplete files have their entries made in the order they came, as long as
            // all records stay within what the text could fill.
            for (TEncoding* encoding : chosen) {
                if (!encoding->Record->IsComplete()) {
                    if (entries + encoding->Count > FEntryBudget)
                        continue;
                    entries += encoding->Count;
                    if (!encoding->Dense)
                        MakeEntries(*encoding, false);
                }
                FFoundFiles.push_back(std::move(*owned.at(encoding->Record)));
            }
            // The records not kept go with all: the one followed must not outlive them.
            if (FFollower && FFollower->Followed() != nullptr &&
                std::none_of(FFoundFiles.begin(), FFoundFiles.end(), [&](const auto& record) {
                    return record.get() == FFollower->Followed();
                }))
                FFollower->GiveUp();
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
    // The encoding of fileId with count blocks, made when it is the first.
    TEncoding& EncodingOf(const std::string& fileId, std::int32_t count) {
        std::string key = fileId + FormatHex(count, 8);
        auto [known, added] = FEncodings.try_emplace(std::move(key));
        TEncoding& encoding = known->second;
        if (!added)
            return encoding;
        FFoundFiles.push_back(std::make_unique<TFileFormat>());
        encoding.Record = FFoundFiles.back().get();
        encoding.Record->FFileId = fileId;
        encoding.Count = count;
        if (FEntries + count <= FEntryBudget)
            MakeEntries(encoding);
        auto [file, first] = FFiles.try_emplace(fileId);
        if (first)
            FOrder.push_back(fileId);
        file->second.Encodings.push_back(&encoding);
        file->second.Competing = file->second.Encodings.size() > 1;
        return encoding;
    }

    // The record's entries, its first offers put in their places; the record is followed
    // from then on when it is the one to follow.
    void MakeEntries(TEncoding& encoding, bool follow = true) {
        TFileFormat& record = *encoding.Record;
        record.FBlocks.resize(static_cast<size_t>(encoding.Count));
        FEntries += encoding.Count;
        for (auto& [index, offer] : encoding.Sparse)
            record.TakeOffer(offer);
        encoding.Sparse.clear();
        encoding.Dense = true;
        if (follow && FFollower)
            FFollower->Loaded(record);
    }

    // Another block for a place already filled with first: a repeat costs nothing, other
    // content is kept beside it (a few offers a place).
    void OfferBeside(TEncoding& encoding, const TPlaceOffer& first, TPlaceOffer offer) {
        if (SameOffer(first, offer))
            return;
        std::vector<TPlaceOffer>& others = encoding.Others[offer.Index];
        for (const TPlaceOffer& other : others)
            if (SameOffer(other, offer))
                return;
        FFiles.at(encoding.Record->FFileId).Competing = true;
        if (others.size() + 1 < kOffersPerPlace)
            others.push_back(std::move(offer));
    }

    // The same chunk and, at place 0, the same file fields (those the flags give).
    static bool SameOffer(const TPlaceOffer& one, const TPlaceOffer& other) {
        if (one.Chunk != other.Chunk.View())
            return false;
        if (one.Index != 0)
            return true;
        return one.Flags == other.Flags && one.FileName == other.FileName &&
               (!(one.Flags & 2) || one.ExtraField == other.ExtraField) &&
               (!(one.Flags & 1) || one.OriginalSize == other.OriginalSize);
    }

    // The encoding that stands for a file whose pages competed: the first complete
    // combination, newest encoding first, whose content matches the id; else the most
    // complete of its incomplete encodings; else the first offers of its newest encoding,
    // which saving then refuses as it refuses any content that fails its id. The content
    // digested on the way may no longer be the one kept: it is given up.
    TEncoding* Choose(TFileEncodings& file) {
        if (FFollower && FFollower->Followed() != nullptr &&
            FFollower->Followed()->FFileId == file.Encodings[0]->Record->FFileId)
            FFollower->GiveUp();
        int tries = kTriesPerFile;
        for (auto at = file.Encodings.rbegin(); at != file.Encodings.rend() && tries > 0; ++at) {
            TEncoding& encoding = **at;
            if (!encoding.Dense || !encoding.Record->IsComplete())
                continue;
            TCombination combination(encoding);
            if (combination.Each(tries, [&] { return Matches(*encoding.Record); }))
                return &encoding;
        }
        TEncoding* best = nullptr;
        for (TEncoding* encoding : file.Encodings)
            if (!encoding->Record->IsComplete() && (!best || encoding->Loaded > best->Loaded))
                best = encoding;
        return best ? best : file.Encodings.back();
    }

    bool Matches(const TFileFormat& record) {
        std::int64_t cost = TryCost(record);
        if (cost > FTryBudget)
            return false;
        FTryBudget -= cost;
        return ContentMatchesId(record);
    }

    std::string_view FWorking;
    TFoundFiles& FFoundFiles;
    TInOrderDigest* FFollower;
    const TCollectOptions& FOptions;
    // Chunk entries the records found may hold: what the text could ever fill; and those
    // made so far.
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
    // The scan goes left to right, one candidate after the other; the digests of each
    // window of candidates are made beforehand, side by side.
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
            collection.Load(found, fileId);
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
