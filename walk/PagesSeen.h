// The attachment pages that the pages of a thread hold, each forum page read on its own as
// it comes: which data pages of which file were met, and whether a page added one. The
// walk stops by it once every file is complete; the poster checks by it that a reply
// arrived.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"

// Which data pages of each file the walk has met so far, from each page read on its own.
// A page is read by the reader, which reads every form a thread comes in but, alone, only
// files of no more pages than the page's own text could hold; and for the blocks that stand
// whole in its text, or in the block characters of its markup, whatever their count. A page with
// block markers that neither reading could read counts as one that added something: the walk cannot
// tell that it did not. Files complete only through their recovery pages are not told complete
// here, so that their walk goes on to the thread's end.
class TPagesSeen {
public:
    // With chunkDigests, each page met is kept with the digests of its chunks, for Holds to
    // tell a page's own block from another sealed under its id and place (the poster); the
    // walk, which asks only which pages were met, spends no digest on them.
    explicit TPagesSeen(bool chunkDigests = false) : FChunkDigests(chunkDigests) {}

    // Notes the blocks of one page's text; true when it held one not met before.
    bool Add(const std::string& text) {
        bool anyBlock = false;
        return Add(text, anyBlock);
    }
    // The same; anyBlock tells whether it held a block, or a block's marker, at all.
    bool Add(const std::string& text, bool& anyBlock) {
        bool added = false;
        std::size_t read = 0;
        {
            TThreadReader reader;
            reader.SetFollowDigest(false);
            reader.Add(text);
            TReading reading;
            reader.Finish(reading);
            for (const TFoundFiles* files : {&reading.Found, &reading.Incomplete})
                for (const auto& record : *files)
                    for (std::size_t i = 0; i < record->FBlocks.size(); ++i)
                        if (!record->FBlocks[i].empty()) {
                            ++read;
                            added |= Note(record->FFileId, record->FBlocks.size(), i,
                                          [&] { return record->FBlocks[i].View(); });
                        }
        }
        std::size_t markers = 0, whole = 0;
        std::string working = text;
        MakeWorkingText(working);
        added |= AddWholeBlocks(working, markers, whole);
        // A forum page's markup, with tags between a block's lines: the blocks stand whole in
        // the characters a block may hold, taken out of it.
        TTextForm form = DetectTextForm(std::string_view(text).substr(0, kFormHead));
        if (form.Html || form.NeedsRawText()) {
            std::string kept;
            TAlphabetFilter filter(form);
            filter.Add(text, kept);
            filter.Finish(kept);
            std::size_t keptMarkers = 0, keptWhole = 0;
            added |= AddWholeBlocks(kept, keptMarkers, keptWhole);
            whole = std::max(whole, keptWhole);
        }
        anyBlock = read > 0 || markers > 0;
        return added || std::max(read, whole) < markers;
    }
    int Files() const { return static_cast<int>(FFiles.size()); }
    // Whether data page index (from 0) of the file of that id and count was met; with a
    // chunk digest (ChunkDigest; kept when made with chunkDigests), whether it was met
    // carrying that chunk: a block sealed by a
    // stranger under the same id and index but with other content is no such page.
    bool Holds(const std::string& fileId, std::size_t count, std::size_t index,
               const std::string& chunkDigest = "") const {
        auto file = FFiles.find(fileId);
        if (file == FFiles.end())
            return false;
        auto cut = file->second.find(count);
        if (cut == file->second.end())
            return false;
        auto place = cut->second.find(index);
        return place != cut->second.end() &&
               (chunkDigest.empty() || place->second.count(chunkDigest) != 0);
    }
    // The digest of the chunk that the first whole block in text carries (a page's text, as
    // encoded); empty when it holds none.
    static std::string ChunkDigest(const std::string& text) {
        std::string working = text;
        MakeWorkingText(working);
        for (std::size_t at = FindMagic(working, 0); at != std::string::npos;
             at = FindMagic(working, at + 1)) {
            std::string fileId;
            std::int32_t length = 0;
            const auto position = static_cast<std::int64_t>(at) + 1;
            if (TFileFormat::CheckBlock(working, position, fileId, length))
                return DigestHex(TFileFormat::ReadOffer(working, position).Chunk.View());
        }
        return "";
    }
    int Complete() const {
        int complete = 0;
        for (const auto& [id, file] : FFiles)
            complete += std::any_of(file.begin(), file.end(),
                                    [](const auto& cut) { return cut.second.size() == cut.first; })
                            ? 1
                            : 0;
        return complete;
    }

private:
    // The pages met of one file id, by the count of pages they claim (a forged count is
    // kept apart and costs the true pages nothing), each page with the digests of the chunks
    // met for it (one, but for forged blocks; each took a whole block of the text).
    using TPages = std::unordered_map<std::size_t, std::set<std::string>>;
    using TFile = std::map<std::size_t, TPages>;

    // The blocks that stand whole in the working text; markers counts the block magics met,
    // whole those that began a block. A forged magic costs the digest of what it claims:
    // past twice the text, the rest is not looked at, and the page counts as adding.
    bool AddWholeBlocks(std::string_view working, std::size_t& markers, std::size_t& whole) {
        bool added = false;
        std::uint64_t digested = 0;
        for (std::size_t at = FindMagic(working, 0); at != std::string_view::npos;) {
            ++markers;
            if (digested > 2 * static_cast<std::uint64_t>(working.size()))
                return true;
            std::string fileId;
            std::int32_t length = 0;
            auto magic = static_cast<std::int64_t>(at);
            digested += static_cast<std::uint64_t>(
                std::max<std::int32_t>(0, BlockNumberAt(working, magic, kLengthField)));
            if (!TFileFormat::CheckBlock(working, magic + 1, fileId, length)) {
                at = FindMagic(working, at + 1);
                continue;
            }
            ++whole;
            added |=
                Note(fileId, static_cast<std::size_t>(BlockNumberAt(working, magic, kCountField)),
                     static_cast<std::size_t>(BlockNumberAt(working, magic, kIndexField)),
                     [&] { return TFileFormat::ReadOffer(working, magic + 1).Chunk; });
            at = FindMagic(working, at + kLengthField.Offset + static_cast<std::size_t>(length));
        }
        return added;
    }

    // Notes block index of a file of count blocks, whose chunk chunk() gives (asked for only
    // when digests are kept); true when the index was not met before. The pages met are
    // kept, not the pages claimed.
    template <typename TChunkOf>
    bool Note(const std::string& fileId, std::size_t count, std::size_t index,
              const TChunkOf& chunk) {
        if (index >= count)
            return false;
        auto [place, added] = FFiles[fileId][count].try_emplace(index);
        if (FChunkDigests)
            place->second.insert(DigestHex(std::string_view(chunk())));
        return added;
    }

    bool FChunkDigests;
    std::map<std::string, TFile> FFiles;
};
