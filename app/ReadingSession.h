// A reading session, the same for every front end: the texts of a thread (a clipboard's, files,
// standard input, the page's) read as one, gathered across copies when the person asks for
// it, the files found in them, and the report of each file, including why one could not be
// taken. The session runs on whatever thread its front end gives it, one call at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "codec/uCodes.h"
#include "platform/TError.h"
#include "ReadingReport.h"
#include "SaveNames.h"

// One text of a thread.
struct TThreadInput {
    enum class TKind { Given, File, Stream };
    TKind Kind = TKind::Given;
    // A file's path; the name messages give a stream ("stdin"); empty for given bytes.
    std::string Name;
    // Given: bytes given up to the reading, which may change them and give their memory
    // back; the giver keeps them until the reading is over and reads them no more. With an
    // owner that keeps them alive, the files found may share them instead (the reading
    // then holds the owner as long as it holds the files).
    char* Data = nullptr;
    std::size_t Size = 0;
    std::shared_ptr<const void> Owner;
    std::istream* In = nullptr;

    static TThreadInput Given(char* data, std::size_t size,
                              std::shared_ptr<const void> owner = nullptr);
    static TThreadInput File(std::string path);
    static TThreadInput Stream(std::string name, std::istream& in);
};

// An input that grew past kMostText while it was read; it ends the reading.
class TTooMuchText : public TError {
public:
    using TError::TError;
    explicit TTooMuchText(const TError& error) : TError(error) {}
};

struct TReadOptions {
    bool Strict = false; // the standard reading alone, without the tolerant one
    // The files are taken at once, each as it is written: no content digest is made while
    // collecting, as it is made beside the writing (see TCollectOptions::FollowDigest).
    bool TakenAtOnce = false;
    // Where the files found will be saved, when known: the first one's content is written
    // there while the text is read, and saving it there puts it in its place.
    std::string WriteFolder;
    // Raised by another thread to stop the reading, which then throws TCancelled.
    const std::atomic<bool>* Cancel = nullptr;
    // How much of the files is read, in percent, now and then.
    std::function<void(int percent)> Progress;
    // An input that cannot be read is told here and the others are read; without it, the
    // reading ends with that input's error.
    std::function<void(const std::string& message)> Unreadable;
};

// What came of reading the inputs.
struct TReadOutcome {
    bool AllRead = true; // every input was read to its end
    bool AnyRead = false;
};

class TReadingSession {
public:
    TReadingSession();
    ~TReadingSession();

    // While gathering, every text read is kept, and each reading reads every text kept so
    // far with its own; a text kept already is not kept twice. Ending it forgets them.
    void SetGathering(bool gathering);
    bool Gathering() const { return FGathering; }
    // Forgets the gathered texts and the files found.
    void StartOver();
    // Forgets the files found and keeps the gathered texts: a front end that has taken the
    // contents gives back the memory they were read from until the next reading.
    void ForgetFound();

    // Reads the inputs as one thread, each a text of its own form, in place of what was
    // found before. Cancelled (TCancelled) or failing before the collector has run, the
    // session stays as it was. Failing while collecting (memory running out, say), the
    // complete files met so far are kept and the incomplete ones reported; the error is
    // thrown again.
    TReadOutcome Read(std::vector<TThreadInput> inputs, const TReadOptions& options);

    const TReading& Reading() const { return *FReading; }
    // Counts the readings taken: it changes whenever the found files do.
    std::uint64_t Generation() const { return FGeneration; }
    std::size_t FoundCount() const { return FReading->Found.size(); }
    const TFileFormat& Found(std::size_t file) const;
    // What the reading tells of its files, with what taking them has met so far.
    const TReadingReport& Report() const { return FReport; }
    // The name found file is shown and saved under.
    const std::string& Name(std::size_t file) const { return FReport.Found.at(file).Name; }

    // The content of a found file, checked against its id. Throws TError, noted as the
    // file's failure, when it cannot be taken.
    std::string Content(std::size_t file);
    // The length of a found file's content, checked against its id without holding the
    // content whole where it is not compressed. Throws TError, noted as the file's
    // failure, when it cannot be taken.
    std::int64_t ContentSize(std::size_t file);
    // Writes a found file to path as SaveRecord does. Throws TError, noted as the file's
    // failure, when it cannot be saved.
    void SaveAs(std::size_t file, const std::string& path, TSaveMode mode);
    // Whether the file at path holds the found file's content already.
    bool SameAsFile(std::size_t file, const std::string& path) const;
    // Notes why a found file could not be taken; it stays in the report until the file is
    // tried again. An empty message clears it.
    void NoteFailure(std::size_t file, const std::string& message);
    // The same with the error's message in both its forms.
    void NoteFailure(std::size_t file, const TError& error);
    // Clears what every earlier try met: a new save starts, whose message replaces theirs.
    void ClearFailures();

private:
    // Runs a reading that feed gives its texts, and takes what it found.
    void Run(const TReadOptions& options, const std::function<void(TThreadReader&)>& feed);
    void Take(std::unique_ptr<TReading> reading, const TFoundFiles& incomplete);
    template <typename TWork>
    auto Noting(std::size_t file, TWork work);

    std::unique_ptr<TReading> FReading;
    TReadingReport FReport;
    std::uint64_t FGeneration = 0;
    bool FGathering = false;
    std::vector<std::string> FGathered;
};

// What becomes of a file already at the path a file is saved to.
enum class TExisting {
    Replace,  // the new file takes its place
    KeepSame, // kept: one with the same content counts as saved, another is a failure
    Skip      // kept, and the file is not saved
};

// The save plan of one folder: the files of a session saved under their names, a name that
// an earlier file of the same text took refused, a file already there dealt with as ask
// says, and every failure noted in the session's report, so that one file that cannot be
// saved keeps none of the others back.
class TSavePlan {
public:
    using TAskExisting = std::function<TExisting(std::size_t file, const std::string& path)>;
    struct TResult {
        std::string Path;
        bool Saved = false; // false: skipped, or failed (then Failure says why)
        std::string Failure;
    };

    // What the plan has done so far.
    struct TTally {
        int Saved = 0, Skipped = 0, Failed = 0;
    };

    TSavePlan(TReadingSession& session, std::string folder);
    TResult Save(std::size_t file, const TAskExisting& ask);
    const TTally& Tally() const { return FTally; }

private:
    TResult Try(std::size_t file, const TAskExisting& ask);

    TReadingSession& FSession;
    std::string FFolder;
    TSaveNames FNames;
    std::vector<std::string> FLabels; // what the list calls each file (ChineseListLabels)
    TTally FTally;
};

// What the window says of a save, in its parts, so that a narrow label can shorten the path
// in its middle and keep its last part whole: the words before the path, the path, and the
// words after it.
struct TSaveMessage {
    std::string Lead, Path, Tail;
    // "<lead> <path><tail>"
    std::string Whole() const { return Lead + " " + Path + Tail; }
};

// What the window says once a file is saved: "已保存到 <path>".
TSaveMessage ChineseSavedMessage(const std::string& path);
std::string ChineseSavedTo(const std::string& path);
// What it says when the file could not be saved there: "未能保存到 <path>，原因见左侧。".
TSaveMessage ChineseNotSavedMessage(const std::string& path);
// What the window says once a plan is through: "已保存 3 个文件到 <folder>", and "，跳过 1 个"
// and "，2 个未能保存" where there are such.
TSaveMessage ChineseSaveTallyMessage(const TSavePlan::TTally& tally, const std::string& folder);
std::string ChineseSaveTally(const TSavePlan::TTally& tally, const std::string& folder);
