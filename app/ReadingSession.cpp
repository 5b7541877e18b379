#include "ReadingSession.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <istream>
#include <new>

#include "platform/FileIo.h"
#include "platform/FsPath.h"

namespace {

// Text is read through a buffer small enough to stay in the processor's cache.
constexpr std::size_t kReadPiece = std::size_t(1) << 20;

TError TooMuchText(const std::string& name) {
    return TError("\"" + name + "\": text longer than 512 MiB; a thread's text is never that long",
                  "“" + name +
                      "”的文字超过 512 MiB，不会是一个帖子的文字；请只选帖子的网页或文本文件");
}

// Reads what comes next from a stream into [into, into + size); 0 at its end.
std::size_t ReadStream(const TThreadInput& input, char* into, std::size_t size) {
    errno = 0;
    input.In->read(into, static_cast<std::streamsize>(size));
    if (input.In->bad())
        throw TError("Cannot read standard input. " + SystemReason(errno != 0 ? errno : EIO),
                     "不能读取标准输入：" + SystemReason(errno != 0 ? errno : EIO));
    return static_cast<std::size_t>(input.In->gcount());
}

// Hands what read gives to take, piece after piece, until read gives 0.
void ReadLimited(const std::string& name,
                 const std::function<std::size_t(char*, std::size_t)>& read,
                 const std::function<void(std::string_view)>& take) {
    std::string buffer(kReadPiece, '\0');
    std::uint64_t done = 0;
    while (std::size_t got = read(buffer.data(), buffer.size())) {
        done += got;
        if (done > kMostText)
            throw TTooMuchText(TooMuchText(name));
        take(std::string_view(buffer.data(), got));
    }
}

// Reads a file or a stream, handing its text to take. A file that is no regular file or
// pipe, or one larger than kMostText, is refused before anything of it is read.
void ReadInput(const TThreadInput& input, const std::function<void(std::string_view)>& take) {
    if (input.Kind == TThreadInput::TKind::Stream) {
        ReadLimited(
            input.Name, [&](char* into, std::size_t size) { return ReadStream(input, into, size); },
            take);
        return;
    }
    TTextInput file(input.Name);
    if (file.Size().value_or(0) > kMostText)
        throw TooMuchText(input.Name);
    ReadLimited(
        input.Name, [&](char* into, std::size_t size) { return file.Read(into, size); }, take);
}

// The length of the files that are regular files within the limit, for the reader to make
// room for once.
std::size_t ExpectedText(const std::vector<TThreadInput>& inputs) {
    std::size_t expected = 0;
    for (const TThreadInput& input : inputs) {
        std::error_code failed;
        if (input.Kind != TThreadInput::TKind::File ||
            !std::filesystem::is_regular_file(FsPath(input.Name), failed))
            continue;
        std::uintmax_t size = std::filesystem::file_size(FsPath(input.Name), failed);
        if (!failed && size <= kMostText)
            expected += static_cast<std::size_t>(size);
    }
    return expected;
}

TError OutOfMemoryReading(const TThreadInput& input) {
    const bool stream = input.Kind == TThreadInput::TKind::Stream;
    return TError("Out of memory while reading " +
                      (stream ? std::string("standard input") : "\"" + input.Name + "\""),
                  "读取" + (stream ? std::string("标准输入") : "“" + input.Name + "”") +
                      "时内存不足");
}

// Feeds the inputs to the reader in their order, each a text of its own. Given bytes are
// given up to it; files and streams are read in pieces.
class TFeeder {
public:
    TFeeder(TThreadReader& reader, const TReadOptions& options, std::size_t expected)
        : FReader(reader), FOptions(options), FExpected(expected) {}

    // One input; an unreadable one is told to the options' Unreadable when there is one.
    void Feed(const TThreadInput& input, TReadOutcome& outcome) {
        FReader.NextText();
        if (input.Kind == TThreadInput::TKind::Given) {
            FReader.AddReleasing(input.Data, input.Size, input.Owner);
            outcome.AnyRead = true;
            return;
        }
        try {
            ReadInput(input, [&](std::string_view piece) { Add(input, piece); });
            outcome.AnyRead = true;
        } catch (const TTooMuchText&) {
            throw;
        } catch (const TError& error) {
            if (!FOptions.Unreadable)
                throw;
            FOptions.Unreadable(error.what());
            outcome.AllRead = false;
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryReading(input);
        }
    }

private:
    void Add(const TThreadInput& input, std::string_view piece) {
        FReader.Add(piece);
        if (input.Kind != TThreadInput::TKind::File || !FOptions.Progress)
            return;
        FDone += piece.size();
        FOptions.Progress(static_cast<int>(100 * FDone / std::max(FExpected, FDone)));
    }

    TThreadReader& FReader;
    const TReadOptions& FOptions;
    std::size_t FExpected;
    std::size_t FDone = 0;
};

// The whole text of an input, for gathering.
std::string WholeText(const TThreadInput& input) {
    if (input.Kind == TThreadInput::TKind::Given)
        return std::string(input.Data, input.Size);
    std::string text;
    ReadInput(input, [&](std::string_view piece) { text.append(piece); });
    return text;
}

} // namespace

TThreadInput TThreadInput::Given(char* data, std::size_t size, std::shared_ptr<const void> owner) {
    TThreadInput input;
    input.Data = data;
    input.Size = size;
    input.Owner = std::move(owner);
    return input;
}

TThreadInput TThreadInput::File(std::string path) {
    TThreadInput input;
    input.Kind = TKind::File;
    input.Name = std::move(path);
    return input;
}

TThreadInput TThreadInput::Stream(std::string name, std::istream& in) {
    TThreadInput input;
    input.Kind = TKind::Stream;
    input.Name = std::move(name);
    input.In = &in;
    return input;
}

TReadingSession::TReadingSession() : FReading(std::make_unique<TReading>()) {}

TReadingSession::~TReadingSession() = default;

void TReadingSession::SetGathering(bool gathering) {
    FGathering = gathering;
    if (!gathering)
        FGathered = std::vector<std::string>(); // its memory goes back too
}

void TReadingSession::StartOver() {
    FGathered = std::vector<std::string>();
    Take(std::make_unique<TReading>(), {});
}

void TReadingSession::ForgetFound() {
    Take(std::make_unique<TReading>(), {});
}

TReadOutcome TReadingSession::Read(std::vector<TThreadInput> inputs, const TReadOptions& options) {
    TReadOutcome outcome;
    if (!FGathering) {
        // A text given up alone is read in its own memory, with no room made ahead; files
        // are copied as they come, into room made once.
        const bool given = std::any_of(inputs.begin(), inputs.end(), [](const auto& input) {
            return input.Kind == TThreadInput::TKind::Given;
        });
        const std::size_t expected = ExpectedText(inputs);
        Run(options, [&](TThreadReader& reader) {
            if (!given)
                reader.Reserve(expected);
            TFeeder feeder(reader, options, expected);
            for (const TThreadInput& input : inputs)
                feeder.Feed(input, outcome);
        });
        return outcome;
    }
    // The texts are kept, so the reading takes copies; a text gathered before (the same
    // copy read twice) is not kept twice.
    std::vector<std::string> added;
    for (const TThreadInput& input : inputs)
        added.push_back(WholeText(input));
    std::erase_if(added, [&](const std::string& text) {
        return std::find(FGathered.begin(), FGathered.end(), text) != FGathered.end();
    });
    Run(options, [&](TThreadReader& reader) {
        std::size_t total = 0;
        for (const auto* texts : {&FGathered, &added})
            for (const std::string& text : *texts)
                total += text.size();
        reader.Reserve(total);
        for (const auto* texts : {&FGathered, &added})
            for (const std::string& text : *texts) {
                reader.NextText();
                reader.Add(text);
            }
    });
    outcome.AnyRead = !inputs.empty();
    for (std::string& text : added)
        FGathered.push_back(std::move(text));
    return outcome;
}

void TReadingSession::Run(const TReadOptions& options,
                          const std::function<void(TThreadReader&)>& feed) {
    auto reading = std::make_unique<TReading>();
    bool finishing = false;
    try {
        TThreadReader reader(options.Strict);
        reader.SetCancel(options.Cancel);
        reader.SetFollowDigest(!options.TakenAtOnce);
        reader.SetWriteFolder(options.WriteFolder);
        feed(reader);
        finishing = true;
        reader.Finish(*reading);
    } catch (const TCancelled&) {
        throw;
    } catch (...) {
        if (finishing) {
            reading->Digest.reset();
            TFoundFiles incomplete = PruneIncomplete(reading->Found);
            Take(std::move(reading), incomplete);
        }
        throw;
    }
    const TFoundFiles& incomplete = reading->Incomplete;
    Take(std::move(reading), incomplete);
}

void TReadingSession::Take(std::unique_ptr<TReading> reading, const TFoundFiles& incomplete) {
    FReport = ReportReading(*reading, incomplete);
    FReading = std::move(reading);
    ++FGeneration;
}

const TFileFormat& TReadingSession::Found(std::size_t file) const {
    return *FReading->Found.at(file);
}

template <typename TWork>
auto TReadingSession::Noting(std::size_t file, TWork work) {
    NoteFailure(file, ""); // what an earlier try met is over
    try {
        return work();
    } catch (const TError& error) {
        NoteFailure(file, error);
        throw;
    } catch (const std::bad_alloc&) {
        const TError outOfMemory("Out of memory", "内存不足");
        NoteFailure(file, outOfMemory);
        throw outOfMemory;
    }
}

std::string TReadingSession::Content(std::size_t file) {
    const TFileFormat& record = Found(file);
    return Noting(file, [&] { return RecordContent(record, FReading->Digest.get()); });
}

std::int64_t TReadingSession::ContentSize(std::size_t file) {
    const TFileFormat& record = Found(file);
    return Noting(file, [&] { return CheckedContentSize(record, FReading->Digest.get()); });
}

void TReadingSession::SaveAs(std::size_t file, const std::string& path, TSaveMode mode) {
    const TFileFormat& record = Found(file);
    Noting(file, [&] { FReading->Save(record, path, mode); });
}

bool TReadingSession::SameAsFile(std::size_t file, const std::string& path) const {
    std::error_code failed;
    if (!std::filesystem::is_regular_file(FsPath(path), failed) ||
        std::filesystem::file_size(FsPath(path), failed) >
            static_cast<std::uintmax_t>(kMaxFileSize) ||
        failed)
        return false;
    return RecordContent(Found(file)) == ReadWholeFile(path);
}

void TReadingSession::NoteFailure(std::size_t file, const std::string& message) {
    FReport.Found.at(file).Failure = message;
    FReport.Found.at(file).ChineseFailure = message;
}

void TReadingSession::NoteFailure(std::size_t file, const TError& error) {
    FReport.Found.at(file).Failure = error.what();
    FReport.Found.at(file).ChineseFailure = error.Chinese();
}

TSavePlan::TSavePlan(TReadingSession& session, std::string folder)
    : FSession(session), FFolder(std::move(folder)), FLabels(ChineseListLabels(session.Report())) {}

TSavePlan::TResult TSavePlan::Save(std::size_t file, const TAskExisting& ask) {
    TResult result = Try(file, ask);
    if (result.Saved)
        ++FTally.Saved;
    else if (result.Failure.empty())
        ++FTally.Skipped;
    else
        ++FTally.Failed;
    return result;
}

void TReadingSession::ClearFailures() {
    for (TFileReport& report : FReport.Found) {
        report.Failure.clear();
        report.ChineseFailure.clear();
    }
}

TSaveMessage ChineseSavedMessage(const std::string& path) {
    return {"已保存到", path, ""};
}

std::string ChineseSavedTo(const std::string& path) {
    return ChineseSavedMessage(path).Whole();
}

TSaveMessage ChineseNotSavedMessage(const std::string& path) {
    return {"未能保存到", path, "，原因见左侧。"};
}

TSaveMessage ChineseSaveTallyMessage(const TSavePlan::TTally& tally, const std::string& folder) {
    TSaveMessage message{"已保存 " + std::to_string(tally.Saved) + " 个文件到", folder, ""};
    if (tally.Skipped > 0)
        message.Tail += "，跳过 " + std::to_string(tally.Skipped) + " 个";
    if (tally.Failed > 0)
        message.Tail += "，" + std::to_string(tally.Failed) + " 个未能保存";
    return message;
}

std::string ChineseSaveTally(const TSavePlan::TTally& tally, const std::string& folder) {
    return ChineseSaveTallyMessage(tally, folder).Whole();
}

TSavePlan::TResult TSavePlan::Try(std::size_t file, const TAskExisting& ask) {
    TResult result;
    result.Path = PathIn(FFolder, FSession.Name(file));
    FSession.NoteFailure(file, "");
    try {
        FNames.Check(FSession.Name(file), result.Path, FLabels.at(file));
        std::error_code failed;
        TSaveMode mode = TSaveMode::KeepExisting;
        // Nothing there yet: whatever comes meanwhile is kept.
        if (std::filesystem::exists(std::filesystem::symlink_status(FsPath(result.Path), failed))) {
            switch (ask(file, result.Path)) {
            case TExisting::Replace:
                mode = TSaveMode::Replace;
                break;
            case TExisting::KeepSame:
                break;
            case TExisting::Skip:
                return result;
            }
        }
        FSession.SaveAs(file, result.Path, mode);
        FNames.Take(FSession.Name(file));
        result.Saved = true;
    } catch (const TError& error) {
        // Whatever failed (the name, the question about the file there, the saving), the
        // report says it too.
        result.Failure = error.what();
        FSession.NoteFailure(file, error);
    }
    return result;
}
