// The collector: finds the blocks in a working text (in any order, repeated, with any text
// between), groups them by file id into records and tells the complete files from the
// incomplete ones.
//
// Who owns what: a record owns its fields and its list of chunks; each chunk is a view into
// the working text it was found in and holds a share of that text (Chunk.h), so the text
// lives exactly as long as the last record that holds one of its chunks, and a caller who
// keeps the files keeps their text. A chunk never reaches outside its block: the block's
// fields place it, and only a block whose fields agree with its length is loaded. Where
// the caller gives the text up without handing it over (TCollectOptions::Text empty), each
// chunk is copied instead and the text goes back as the scan passes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/FileFormat.h"
#include "reading/Content.h"

// The found files: an ordered list that owns its records.
using TFoundFiles = std::vector<std::unique_ptr<TFileFormat>>;

// A page whose block stands in the text in the form of one but fails its check (one
// character changed, say): the file id and the page index that its fields claim.
struct TDamagedPage {
    std::array<char, 32> FileId;
    std::int32_t Index;
};

// Collects the files whose blocks stand in text (in any order, repeated, with any text
// between): empties foundFiles and fills it with the complete files, in the order in
// which the first valid block of each was met. Line breaks must be CR LF. Returns the
// incomplete files that were seen, in the same order. A block whose index lies outside its
// count fails its check and is passed over like any other, so a run always ends normally.
// Blocks of one file id are kept apart by their block count, and a few distinct offers are
// kept for each place: when pages compete, the file is the combination whose content
// matches its id, so that what a stranger posts beside the true pages never costs the
// file. One record stands for each id.
TFoundFiles DecodeText(std::string_view text, TFoundFiles& foundFiles);

// DecodeText over a working text (line breaks already removed), which it takes over: the
// records found share it (each chunk is a view into it, see Chunk.h). The pages whose
// blocks fail their check go to damaged, and the ids of files whose pages competed to
// competing, when given (see TCollectOptions).
TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::vector<TDamagedPage>* damaged = nullptr,
                               std::vector<std::string>* competing = nullptr);

// CollectWorkingText that also digests, on the second core, the content of the first
// uncompressed file whose block 0 it loads: each chunk as soon as it and every chunk before
// it are loaded, so that a file whose blocks come in order is digested as it is collected.
// digest receives that digest when the file is found complete and every chunk that was
// digested is still the one the file holds; otherwise it is left empty.
TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::unique_ptr<TContentDigest>& digest);

// How the collector goes over a working text that the caller gives up.
struct TCollectOptions {
    // The text is read again afterwards: none of it is given back.
    bool KeepText = false;
    // What keeps the working text alive, when the caller hands it over: each chunk is then a
    // view into the text and shares it (none of the text is given back, and it lives as
    // long as the last record that holds one of its chunks). Without it, each chunk is
    // copied out of the text, which the collector gives back as it goes.
    std::shared_ptr<const void> Text;
    // Receives the pages whose blocks failed their check, at most one for every 66
    // characters of text (the fixed fields before a block's index hold no marker).
    std::vector<TDamagedPage>* Damaged = nullptr;
    // The first plain file's content is digested on the second core while its blocks are
    // loaded, so that saving it later need not digest it again. A reader whose files are
    // taken at once, as they are written, leaves it off: the content is digested beside
    // the writing then, and neither its pieces nor the decoding are made twice.
    bool FollowDigest = true;
    // Where the files found will be saved, when known: the content digested on the way is
    // also written there, into a new file that saving it there puts in its place.
    std::string WriteFolder;
    // Receives the id of every file whose pages competed: blocks of another block count, or
    // blocks of its count with other content for a place (a forged page, the file posted
    // again at another page size). Such a file is the combination whose content matches
    // its id, when one is found within bounded tries.
    std::vector<std::string>* Competing = nullptr;
};

// The same over a working text that stands in memory the caller gives up: [buffer,
// buffer + size) is the working text. Unless options keep it or hand it over (then the
// found records share it), the collector gives the memory up to buffer + room back to the
// system as it goes, so that the caller must read none of it afterwards.
TFoundFiles CollectWorkingText(char* buffer, std::size_t size, std::size_t room,
                               TFoundFiles& foundFiles, std::unique_ptr<TContentDigest>& digest,
                               const TCollectOptions& options = {});

// Keeps the complete records in foundFiles and returns the incomplete ones, each in the
// order they had.
TFoundFiles PruneIncomplete(TFoundFiles& foundFiles);

// The first record with exactly this file id, or nullptr.
TFileFormat* FindFoundFile(const TFoundFiles& foundFiles, std::string_view fileId);

// The 1-based numbers of the pages that a collected record is missing.
std::vector<std::int32_t> MissingPages(const TFileFormat& record);
