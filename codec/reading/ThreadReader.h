// The reading of a thread, one pipeline for every front end: the text, handed over in
// pieces as it is read (a file, standard input, the clipboard), becomes the files found in
// it. The stages, in order:
//   1. the line-break rule, applied to each piece as it comes (WorkingText.h);
//   2. the collector over the working text, which digests the first file's content on the
//      way (Collector.h);
//   3. the tolerant reading, only where the working text holds block markers that the
//      collector could not use, or a text came in a form that only its raw text shows
//      (UTF-16, quoted-printable), told from each text's start as it came (TolerantReading.h);
//   4. recovery blocks rebuild the pages they can of the incomplete files (a page whose
//      block failed its check counts as lost), which then go after the complete ones
//      (Recovery.h); a rebuild is kept only when the file's content matches its id. In a
//      text that otherwise reads whole, they are looked for after the collector, and the
//      tolerant reading follows them where files still lack pages;
//   5. the complete files apart from the incomplete ones, which the front end reports.
// A stage that works on the whole working text goes in Finish.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "format/FileFormat.h"
#include "reading/Collector.h"
#include "reading/Content.h"
#include "reading/TolerantReading.h"
#include "reading/WorkingText.h"
#include "recovery/Recovery.h"

// The most text read from one input (a file, standard input, a fetched page): far more
// than any thread, and little enough that an input without end stops well before the
// machine's memory runs out.
inline constexpr std::uint64_t kMostText = std::uint64_t(512) << 20;

// What recovery blocks did for one file: the pages they rebuilt, or for a file still
// incomplete, the groups that lack pages and how many.
struct TRecoveryReport {
    std::string FileId;
    std::vector<std::int32_t> Rebuilt; // ascending
    TShortfall Shortfall;
};

// What reading a thread found.
struct TReading {
    TFoundFiles Found;      // the complete files, in the order their first block was met,
                            // then those rebuilt from recovery blocks
    TFoundFiles Incomplete; // the files seen but not complete, in the same order
    std::vector<TRecoveryReport> Recovery; // for each file that has recovery blocks
    // The content digest of one of the found files, made on the way; null when none was.
    std::unique_ptr<TContentDigest> Digest;

    // Saves one of the found files as SaveRecord does, with the digest when it was made
    // for this file.
    bool Save(const TFileFormat& record, const std::string& path, TSaveMode mode) const;
    // What recovery blocks did for the file with this id, or null; found by id, so that a
    // report of many files costs no search per file.
    const TRecoveryReport* RecoveryOf(const std::string& fileId) const;
    // The pages (1-based, ascending) that an incomplete file lacks because their blocks
    // stood in the text but failed their check, as against pages never seen.
    std::vector<std::int32_t> DamagedOf(const TFileFormat& record) const;

    // Whether pages competed for the file with this id: blocks of another count, or other
    // content for one of its places (see TCollectOptions::Competing).
    bool Competed(const std::string& fileId) const { return FCompeting.count(fileId) != 0; }

    // For the reader: a report added, the reports of these files dropped, the damaged pages
    // and the files whose pages competed noted.
    void AddRecovery(TRecoveryReport report);
    void DropRecovery(const std::vector<std::string>& fileIds);
    void NoteDamaged(const std::vector<TDamagedPage>& pages);
    void NoteCompeting(const std::vector<std::string>& fileIds);
    void Clear();

private:
    std::unordered_map<std::string, std::size_t> FRecoveryAt;
    std::unordered_map<std::string, std::vector<std::int32_t>> FDamaged;
    std::unordered_set<std::string> FCompeting;
};

class TThreadReader {
public:
    // strict reads with the standard rule alone, without the tolerant reading.
    explicit TThreadReader(bool strict = false) : FStrict(strict) {}

    // Whether the first plain file's content is digested while it is collected (see
    // TCollectOptions::FollowDigest); on unless a reader takes its files at once.
    void SetFollowDigest(bool follow) { FFollowDigest = follow; }
    // Where the files found will be saved, when known (see TCollectOptions::WriteFolder).
    void SetWriteFolder(std::string folder) { FWriteFolder = std::move(folder); }
    // A flag that another thread may raise to stop the reading: every piece added and every
    // stage of Finish first looks at it and throws TCancelled when it is up. The flag
    // outlives the reader.
    void SetCancel(const std::atomic<bool>* cancelled) { FCancelled = cancelled; }
    // The length of the whole text, when it is known beforehand: the working text is made
    // room for once, and the room made ready on the second core ahead of the writing.
    void Reserve(std::size_t size);

    // The next piece of the text, of any size, line breaks as they come.
    void Add(std::string_view piece);

    // The next piece of the text, from a buffer that the caller gives up: the reading may
    // change it and gives its memory back to the system as soon as it has been read, so
    // that the text and its working text are never held whole side by side. The caller
    // reads none of the buffer again and keeps it until Finish has returned. Where owner
    // keeps the buffer alive and the buffer is the whole text, its working text is made in
    // place and the records found share it, as they share a working text built from pieces.
    void AddReleasing(char* text, std::size_t size, std::shared_ptr<const void> owner = nullptr);

    // What follows is another text (the next file, the clipboard's HTML after its plain
    // text): its form is told from its own start. The working text runs on as one.
    void NextText();

    // Runs the stages after the line-break rule. reading is emptied first; should a stage
    // fail (memory runs out, say), its Found holds every record met so far, complete or not.
    void Finish(TReading& reading);

private:
    // Before a piece: a given-up text joins the working text, and a text ended.
    void StartPiece();
    void AddPiece(std::string_view piece);
    // The given-up text joins the working text being built, when more text follows it.
    void AddGiven();
    void CopyReleasing(char* text, std::size_t size);
    void CheckCancel() const;
    // With the working text kept whole: its recovery blocks applied, and where files still
    // lack pages, the second reading and its recovery blocks.
    void RecoverLater(std::string_view text, TReading& reading, std::vector<TDamagedPage>& damaged,
                      std::vector<std::string>& competing, std::int64_t& budget);

    bool FStrict;
    bool FFollowDigest = true;
    std::string FWriteFolder;
    const std::atomic<bool>* FCancelled = nullptr;
    TWorkingTextBuilder FWorking;
    TTolerantTexts FTolerant;
    bool FBuilding = false;  // text has gone into FWorking
    bool FTextEnded = false; // NextText came after the last piece
    // A whole text given up by AddReleasing, its working text still to be made in place.
    char* FGiven = nullptr;
    std::size_t FGivenSize = 0;
    std::shared_ptr<const void> FGivenOwner;
};
