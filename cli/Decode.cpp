#include "Decode.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ReadingReport.h"
#include "app/ReadingSession.h"
#include "Cli.h"
#include "codec/uCodes.h"
#include "online/WalkedReading.h"
#include "Output.h"
#include "platform/TError.h"

namespace {

// What the command line asks of a decoding.
struct TDecodeRequest {
    bool List = false, Force = false, Strict = false, Progress = true;
    std::string Folder = ".";
    std::vector<std::string> Files;
    TThreadAddresses Threads;
};

// The pages --max-pages allows: 1 or more, as a walk that may fetch nothing reads nothing.
int PagesOption(const std::string& text) {
    std::int32_t pages = ParseNumber(text, "number of pages");
    if (pages < 1)
        throw TUsageError("invalid number of pages: " + text + " (1 or more)");
    return pages;
}

// Takes one option of the thread walk; false when arg is none of them.
bool TakeWalkOption(const std::string& arg, TArgs& args, TThreadAddresses& threads) {
    if (arg == "--max-pages")
        threads.Walk.MaxPages = PagesOption(args.ValueOf(arg));
    else if (arg == "--all-pages")
        threads.Walk.AllPages = true;
    else if (arg == "--cookies")
        threads.Fetch.CookiesFile = args.ValueOf(arg);
    else if (arg == "--rate")
        threads.Fetch.Rate = std::max(1, ParseNumber(args.ValueOf(arg), "rate"));
    else if (arg == "--timeout")
        threads.Fetch.TimeoutSeconds = std::max(1, ParseNumber(args.ValueOf(arg), "timeout"));
    else if (arg == "--insecure")
        threads.Fetch.Insecure = true;
    else
        return false;
    return true;
}

TDecodeRequest ReadRequest(TArgs& args, bool progress) {
    TDecodeRequest request;
    request.Progress = progress;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (!args.IsOption(arg))
            (IsWebAddress(arg) ? request.Threads.Urls : request.Files).push_back(arg);
        else if (TakeWalkOption(arg, args, request.Threads))
            continue;
        else if (arg == "-l" || arg == "--list")
            request.List = true;
        else if (arg == "-f" || arg == "--force")
            request.Force = true;
        else if (arg == "--strict")
            request.Strict = true;
        else if (arg == "-o")
            request.Folder = args.ValueOf(arg);
        else if (arg == "-q" || arg == "--quiet")
            request.Progress = false;
        else
            throw TUsageError("unknown option " + arg);
    }
    if (request.Files.empty() && request.Threads.Urls.empty())
        request.Files.push_back("-");
    return request;
}

void Tell(const std::string& line, std::ostream& err) {
    if (!line.empty())
        err << "zolkattach: " << line << '\n';
}

// Walks the threads, then reads what they gave after the files into the session as one
// thread, in their order, telling each walk's end as it comes. An input that cannot be read
// is reported by name and keeps none of the others from being read; one that grows past
// the limit, or memory that runs out, ends the work.
TReadOutcome ReadInputs(const TDecodeRequest& request, std::istream& in, TReadingSession& session,
                        std::ostream& err) {
    TProgressLine line(err, request.Progress, request.Threads.Urls.empty() ? "reading" : "");
    std::size_t walked = 0;
    TWalkWatch watch;
    watch.Progress = [&](const TWalkNews& news) { line.ShowText(news.Progress); };
    watch.Walked = [&](const TThreadWalked& ended) {
        line.Hide();
        Tell(ended.Failure, err);
        Tell(ended.Closing, err);
        Tell(ended.Login, err);
        line.Restart(++walked < request.Threads.Urls.size() ? "" : "reading");
    };
    // The files are saved right after the reading, yet the first one's content is digested
    // on the second core while the text is still being read, and written into the folder
    // that it is saved in: saving it then only puts it in its place.
    TReadOptions options;
    options.Strict = request.Strict;
    if (!request.List)
        options.WriteFolder = request.Folder;
    options.Progress = [&](int percent) { line.Show(percent); };
    options.Unreadable = [&](const std::string& message) {
        line.Hide();
        Tell(message, err);
    };
    std::vector<TThreadInput> inputs;
    for (const std::string& file : request.Files)
        inputs.push_back(file == "-" ? TThreadInput::Stream("stdin", in)
                                     : TThreadInput::File(file));
    return ReadWalkedThreads(session, request.Threads, std::move(inputs), options, watch).Read;
}

void ReportIncomplete(const TReadingReport& report, std::ostream& err) {
    for (const TFileReport& file : report.Incomplete) {
        Tell(IncompleteLine(file), err);
        Tell(CompetedLine(file), err);
    }
}

// Lists one found file: the whole line is made first, so that a file that fails prints
// nothing of it.
void ListFoundFile(TReadingSession& session, std::size_t i, std::ostream& out) {
    const TFileFormat& record = session.Found(i);
    std::string line = session.Name(i) + '\t' + std::to_string(session.ContentSize(i)) + '\t' +
                       std::to_string(record.BlockCount()) + '\t' + record.FFileId + '\n';
    out << line;
}

// Saves or lists every found file, telling what befell each. One file that cannot be saved
// (a forged one, say) keeps none of the others from it. True when every file was taken.
bool TakeFiles(const TDecodeRequest& request, TReadingSession& session, std::ostream& out,
               std::ostream& err) {
    if (!request.List)
        MakeFolder(request.Folder);
    TSavePlan plan(session, request.Folder);
    const auto keep = [&](std::size_t, const std::string&) {
        return request.Force ? TExisting::Replace : TExisting::KeepSame;
    };
    for (std::size_t i = 0; i < session.FoundCount(); ++i) {
        Tell(CompetedLine(session.Report().Found[i]), err);
        Tell(RebuiltLine(session.Report().Found[i]), err);
        if (request.List) {
            try {
                ListFoundFile(session, i, out);
            } catch (const TError&) {
                // The session noted it as the file's failure, told below.
            }
        } else if (TSavePlan::TResult saved = plan.Save(i, keep); saved.Saved) {
            out << saved.Path << '\n';
        }
        Tell(FailureLine(session.Report().Found[i]), err);
        CheckWritten(out);
    }
    return std::none_of(session.Report().Found.begin(), session.Report().Found.end(),
                        [](const TFileReport& file) { return !file.Failure.empty(); });
}

} // namespace

int Decode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress) {
    const TDecodeRequest request = ReadRequest(args, progress);
    TReadingSession session;
    const TReadOutcome read = ReadInputs(request, in, session, err);
    ReportIncomplete(session.Report(), err);
    if (session.FoundCount() == 0) {
        // With no input read there was nothing to find: the inputs' messages say it all.
        if (read.AnyRead)
            Tell("no complete file found", err);
        return kExitFailed;
    }
    const bool allTaken = TakeFiles(request, session, out, err);
    return allTaken && read.AllRead ? kExitFound : kExitFailed;
}
