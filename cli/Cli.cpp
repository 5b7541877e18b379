#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <unistd.h>

#include "Encoding.h"
#include "FileIo.h"
#include "FsPath.h"
#include "MD5Op.h"
#include "ReadingReport.h"
#include "ReadingSession.h"
#include "TError.h"
#include "ThreadWalk.h"
#include "uCodes.h"
#include "uSetting.h"

namespace {

const char kUsage[] =
    "usage: zolkattach encode [-s N | --page-size N] [-c MODE | --compress MODE]\n"
    "                         [-r N | -r N% | --recovery N] [-o DIR] [-q] [--] FILE\n"
    "       zolkattach decode [-l | --list] [-f | --force] [--strict] [-o DIR] [-q]\n"
    "                         [--max-pages N] [--all-pages] [--cookies FILE]\n"
    "                         [--rate N] [--timeout SECONDS] [--insecure]\n"
    "                         [--] [FILE | URL ...]\n"
    "       zolkattach settings [--zip-mode N] [--no-zip-exts LIST] [--page-size TEXT]\n"
    "                           [--recovery N | --recovery N%]\n"
    "       zolkattach --help | --version\n";

const char kHelp[] =
    "\n"
    "encode  Turns FILE (- for standard input, named \"stdin\" in the pages) into pages of\n"
    "        text, one per forum post. Without -o every page goes to standard output;\n"
    "        with -o each page is written to a file in DIR (made when missing), and the\n"
    "        page files of an earlier encoding of the same name there are removed: one\n"
    "        encoding per name in the folder.\n"
    "        -s, --page-size N   payload characters per page (default: the setting)\n"
    "        -c, --compress MODE auto (by extension), never or always (default: the\n"
    "                            setting)\n"
    "        -r, --recovery N    N recovery pages after the data pages (N% of them with\n"
    "                            %), from which a reader rebuilds lost pages; rounded up\n"
    "                            so that every recovery group has as many (default: the\n"
    "                            setting)\n"
    "decode  Finds the pages in the text of the FILEs (standard input when none is\n"
    "        given, or for -) and saves every complete file into DIR (default: the\n"
    "        current folder; made when missing), printing each path written. Files that\n"
    "        are incomplete are reported with the pages they miss. An existing file is\n"
    "        never replaced (one with the same content counts as saved) unless -f is\n"
    "        given; a file that cannot be saved is reported by name and the others are\n"
    "        still saved. Each FILE must be a regular file or a pipe (a device such as\n"
    "        /dev/zero is refused), and at most 512 MiB of text is read from each input;\n"
    "        a FILE that cannot be read is reported by name and the others are still read.\n"
    "        An http or https URL is a forum thread's first page: it is fetched, and the\n"
    "        page its next-page link names after it, and so on, within the same host,\n"
    "        until the thread ends or loops back; the pages are read as one thread. A\n"
    "        password in a URL is never shown (http://user:***@host/...).\n"
    "        -l, --list          print name, size, pages and file id instead of saving\n"
    "        -f, --force         replace existing files of the same name\n"
    "        --strict            read blocks only as they stand, line breaks aside; without\n"
    "                            it, blocks split by blanks, quoting or CR line ends are\n"
    "                            read too\n"
    "        --max-pages N       fetch at most N pages of each thread, N 1 or more\n"
    "                            (default 1000)\n"
    "        --all-pages         walk to the thread's end even once every file seen is\n"
    "                            complete and a page added nothing\n"
    "        --cookies FILE      send the cookies of FILE (Netscape format, as curl and\n"
    "                            browsers' exporters write) where their domains say;\n"
    "                            a regular file or a pipe, read within --timeout\n"
    "        --rate N            at most N requests a second (default 2)\n"
    "        --timeout SECONDS   give a page up after SECONDS (default 60)\n"
    "        --insecure          do not check TLS certificates\n"
    "Both:   -q, --quiet         no progress on standard error (shown only for work over\n"
    "                            a second, and only when standard error is a terminal)\n"
    "        --                  ends the options: what follows are FILEs\n"
    "settings  Prints the settings in force; with options, changes and saves them:\n"
    "        --zip-mode N        0 never compress, 1 by extension, 2 always\n"
    "        --no-zip-exts LIST  extensions never compressed by extension, e.g. zip|rar\n"
    "        --page-size TEXT    payload characters per page (decimal, or hex after $ or 0x)\n"
    "        --recovery N        recovery pages encode writes when -r is not given: N, or\n"
    "                            N% of the data pages (default 0)\n"
    "        The settings live in $XDG_CONFIG_HOME/zolkattach/user.reg (~/.config when\n"
    "        XDG_CONFIG_HOME is not set).\n"
    "\n"
    "Exit status: 0 when a file was found and all was done, 1 when no complete file was\n"
    "found, an input could not be read, a file could not be saved or an error stopped the\n"
    "work (standard output that cannot be written included), 2 for a wrong command line.\n";

// A wrong command line: reported with the usage hint and exit status 2.
class TUsageError : public TError {
public:
    using TError::TError;
};

// The arguments of one subcommand, taken one at a time; "--name=value" counts as the
// option followed by its value, and "--" ends the options. A value given with "=" to an
// option that takes none is a wrong command line, never a FILE.
class TArgs {
public:
    explicit TArgs(const std::vector<std::string>& args) {
        for (const std::string& arg : args) {
            size_t equals = arg.find('=');
            bool options = FArgs.size() < FFirstOperand;
            if (options && arg == "--") {
                FFirstOperand = FArgs.size();
            } else if (options && arg.rfind("--", 0) == 0 && equals != std::string::npos) {
                FArgs.push_back({arg.substr(0, equals), false});
                FArgs.push_back({arg.substr(equals + 1), true});
            } else {
                FArgs.push_back({arg, false});
            }
        }
    }
    bool Done() const { return FNext == FArgs.size(); }
    // The next argument; a value that came with "=" is taken only by ValueOf, so here it
    // follows an option that did not ask for one.
    std::string Take() {
        if (FArgs[FNext].Attached)
            throw TUsageError("option " + FArgs[FNext - 1].Text + " takes no value");
        return FArgs[FNext++].Text;
    }
    // Whether the argument just taken is an option: it starts with "-" and is more than
    // "-" (which stands for standard input), and no "--" came before it.
    bool IsOption(const std::string& arg) const {
        return FNext <= FFirstOperand && arg.size() > 1 && arg[0] == '-';
    }
    std::string ValueOf(const std::string& option) {
        if (Done())
            throw TUsageError("option " + option + " needs a value");
        return FArgs[FNext++].Text;
    }

private:
    struct TArg {
        std::string Text;
        bool Attached; // given after "=" in the option's own argument
    };
    std::vector<TArg> FArgs;
    size_t FNext = 0;
    size_t FFirstOperand = SIZE_MAX; // where "--" stood
};

// Progress of long work on standard error, for a person watching a terminal: shown only
// once the work has taken a second, at most ten times a second, and cleared at the end.
class TProgressLine {
public:
    TProgressLine(std::ostream& err, bool enabled, std::string what)
        : FErr(err), FEnabled(enabled), FWhat(std::move(what)),
          FStart(std::chrono::steady_clock::now()), FLast(FStart) {}
    ~TProgressLine() { Hide(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(int percent) { ShowText(FWhat + " " + std::to_string(percent) + "%"); }
    void ShowText(const std::string& text) {
        auto now = std::chrono::steady_clock::now();
        if (!FEnabled || now - FStart < std::chrono::seconds(1) ||
            (FShown && now - FLast < std::chrono::milliseconds(100)))
            return;
        FLast = now;
        FShown = true;
        FErr << "\r\033[Kzolkattach: " << text << std::flush;
    }
    // Clears the line for a message; the next Show brings it back.
    void Hide() {
        if (FShown)
            FErr << "\r\033[K" << std::flush;
        FShown = false;
    }

private:
    std::ostream& FErr;
    bool FEnabled;
    std::string FWhat;
    std::chrono::steady_clock::time_point FStart, FLast;
    bool FShown = false;
};

// Standard output that cannot take what was written (a full disk, say) ends the work: the
// results would be lost without a word.
class TOutputError : public TError {
public:
    using TError::TError;
};

void CheckWritten(std::ostream& out) {
    if (out.good())
        return;
    int error = errno != 0 ? errno : EIO;
    throw TOutputError("Cannot write standard output. " + SystemReason(error));
}

// A decimal number given for the option; what is called for is named in the error.
std::int32_t ParseNumber(const std::string& text, const std::string& what) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw TUsageError("invalid " + what + ": " + text);
    return value;
}

// The pages --max-pages allows: 1 or more, as a walk that may fetch nothing reads nothing.
int PagesOption(const std::string& text) {
    std::int32_t pages = ParseNumber(text, "number of pages");
    if (pages < 1)
        throw TUsageError("invalid number of pages: " + text + " (1 or more)");
    return pages;
}

// The page size given for -s, read as the settings read it. A value that reads but is no
// page size (0, -1) is left to the encoder to refuse.
std::int32_t PageSizeOption(const std::string& text) {
    std::optional<std::int32_t> value = ReadPageSize(text);
    if (!value)
        throw TUsageError("invalid page size: " + text);
    return *value;
}

// The recovery pages -r asks for.
TRecoveryPages RecoveryOption(const std::string& text) {
    std::optional<TRecoveryPages> pages = ReadRecoveryPages(text);
    if (!pages)
        throw TUsageError("invalid number of recovery pages: " + text);
    return *pages;
}

// The zip mode the -c mode stands for; none leaves it to the stored setting.
std::optional<std::int32_t> ZipModeOf(const std::string& mode) {
    if (mode == "never")
        return 0;
    if (mode == "auto")
        return 1;
    if (mode == "always")
        return 2;
    return std::nullopt;
}

void CheckMode(const std::string& mode) {
    if (mode != "" && mode != "auto" && mode != "never" && mode != "always")
        throw TUsageError("invalid compression mode: " + mode + " (auto, never or always)");
}

// A page file's name is its file's stem, ".page-", the page number in three or more digits
// and ".txt"; a name has at most 255 bytes (Linux's limit).
constexpr std::size_t kMaxNameBytes = 255;
const std::string kPageHead = ".page-", kPageTail = ".txt";

// The most a page file's name adds to its stem: ten digits hold any page number.
constexpr std::size_t kMostPageSuffix = 6 + 10 + 4;

std::size_t PageDigits(std::int32_t count) {
    return std::max<std::size_t>(3, std::to_string(count).size());
}

// The longest ending after a name's last "." that counts as its extension.
constexpr std::size_t kMostExtension = 16;

// The stem of the page files of a name too long to stand whole before their suffix: the
// name's start, cut at a character boundary, then "~" and eight hex digits of the whole
// name's digest, then its extension, so that the pages still tell their file by its name
// and two long names that begin alike keep their pages apart. The same whatever the page
// count, so that encoding again finds the earlier pages.
std::string ShortenedStem(const std::string& bareName) {
    const std::string mark = "~" + DigestHex(bareName).substr(0, 8);
    size_t dot = bareName.rfind('.');
    const std::string extension =
        dot == std::string::npos || dot == 0 || bareName.size() - dot > kMostExtension
            ? ""
            : bareName.substr(dot);
    size_t cut = std::min(bareName.size() - extension.size(),
                          kMaxNameBytes - kMostPageSuffix - mark.size() - extension.size());
    while (cut > 0 && (static_cast<unsigned char>(bareName[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    return bareName.substr(0, cut) + mark + extension;
}

// The stems the page files of bareName may have: the name itself, and its shortened stem
// where some page count would call for it.
std::vector<std::string> PageStems(const std::string& bareName) {
    if (bareName.size() + kMostPageSuffix <= kMaxNameBytes)
        return {bareName};
    return {bareName, ShortenedStem(bareName)};
}

// The stem of the page files of an encoding of bareName into count pages: the name itself
// where every page file's name fits, its shortened stem otherwise.
std::string PageStem(const std::string& bareName, std::int32_t count) {
    if (bareName.size() + kPageHead.size() + PageDigits(count) + kPageTail.size() <= kMaxNameBytes)
        return bareName;
    return ShortenedStem(bareName);
}

std::string PageFileName(const std::string& stem, std::int32_t page, std::int32_t count) {
    std::string number = std::to_string(page);
    return stem + kPageHead + std::string(PageDigits(count) - number.size(), '0') + number +
           kPageTail;
}

// Makes the folder pages or files are written into, with its parents, when it is missing.
void MakeFolder(const std::string& folder) {
    std::error_code failed;
    std::filesystem::create_directories(FsPath(folder), failed);
    if (failed)
        throw TError("Cannot create folder \"" + folder + "\". " + failed.message());
}

// Whether name is that of a page file with the stem: the stem, ".page-", three or more
// decimal digits and ".txt", as PageFileName makes them.
bool IsPageFileOf(const std::string& name, const std::string& stem) {
    const std::string head = stem + kPageHead;
    if (name.size() < head.size() + 3 + kPageTail.size() ||
        name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - kPageTail.size(), kPageTail.size(), kPageTail) != 0)
        return false;
    auto digits = name.begin() + static_cast<std::ptrdiff_t>(head.size());
    return std::all_of(digits, name.end() - static_cast<std::ptrdiff_t>(kPageTail.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the page files of bareName in the folder (under either of its stems) other than
// those written, the pages of an earlier encoding that would otherwise pass for pages of
// this one. Each file that cannot be removed is reported; false then.
bool RemoveStalePages(const std::string& folder, const std::string& bareName,
                      const std::set<std::string>& written, std::ostream& err) {
    const std::vector<std::string> stems = PageStems(bareName);
    std::vector<std::string> stale;
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(FsPath(folder), failed), end;
         !failed && entry != end; entry.increment(failed)) {
        std::string name = Utf8Path(entry->path().filename());
        std::error_code ignored; // an entry gone meanwhile is tried and reported below
        if (std::any_of(stems.begin(), stems.end(),
                        [&](const std::string& stem) { return IsPageFileOf(name, stem); }) &&
            written.count(name) == 0 &&
            !std::filesystem::is_directory(entry->symlink_status(ignored)))
            stale.push_back(PathIn(folder, name));
    }
    bool removedAll = !failed;
    if (failed)
        err << "zolkattach: Cannot read folder \"" << folder << "\". " << failed.message() << '\n';
    for (const std::string& path : stale) {
        std::string reason;
        if (RemoveFile(path, reason))
            continue;
        err << "zolkattach: Cannot remove file \"" << path << "\". " << reason << '\n';
        removedAll = false;
    }
    return removedAll;
}

// Writes each page into a file of its own in the folder, printing each path, so that the
// folder then holds the pages of this encoding of bareName and of no other. The files are
// put on the disk once at the end: a sync each would take far longer than the writing.
int WritePageFiles(const std::vector<std::string_view>& pages, const std::string& folder,
                   const std::string& bareName, std::ostream& out, std::ostream& err) {
    MakeFolder(folder);
    TFolderSync sync(folder);
    const auto count = static_cast<std::int32_t>(pages.size());
    const std::string stem = PageStem(bareName, count);
    std::set<std::string> written;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string name = PageFileName(stem, static_cast<std::int32_t>(i + 1), count);
        std::string path = PathIn(folder, name);
        WriteFileAtomically(path, PageText(pages[i]), TSync::Later);
        written.insert(name);
        out << path << '\n';
        CheckWritten(out);
    }
    bool removed = RemoveStalePages(folder, bareName, written, err);
    sync.Finish();
    return removed ? kExitFound : kExitFailed;
}

int Encode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress) {
    std::optional<std::int32_t> pageSize;
    std::optional<TRecoveryPages> recovery;
    std::string mode, folder, file;
    bool haveFile = false;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (!args.IsOption(arg)) {
            if (haveFile)
                throw TUsageError("encode takes one FILE");
            file = arg, haveFile = true;
        } else if (arg == "-s" || arg == "--page-size")
            pageSize = PageSizeOption(args.ValueOf(arg));
        else if (arg == "-c" || arg == "--compress")
            mode = args.ValueOf(arg);
        else if (arg == "-o")
            folder = args.ValueOf(arg);
        else if (arg == "-r" || arg == "--recovery")
            recovery = RecoveryOption(args.ValueOf(arg));
        else if (arg == "-q" || arg == "--quiet")
            progress = false;
        else
            throw TUsageError("unknown option " + arg);
    }
    if (!haveFile)
        throw TUsageError("encode needs a FILE");
    CheckMode(mode);
    // Standard input is read as it comes, known as "stdin"; a file is checked first.
    std::unique_ptr<TByteSource> source;
    if (file == "-") {
        source = std::make_unique<TStreamSource>("stdin", "standard input", in);
    } else {
        CheckSourceFile(file);
        source = std::make_unique<TFileSource>(file);
    }
    file = source->Name();

    // The stored settings decide what the command line leaves open.
    TSetting setting;
    if (!pageSize || !recovery || (mode != "never" && mode != "always"))
        setting.Load();
    const TEncodeOptions options{ZipModeOf(mode), pageSize, recovery};
    TProgressLine line(err, progress, "encoding " + BareName(file));
    TEncodeWatch watch{[&](int percent) { line.Show(percent); }, nullptr};
    if (folder.empty()) {
        // Pages go out while the later blocks are still being sealed.
        TEncodedFile encoded = EncodeAsSettings(
            *source, setting, options,
            [&](const std::string& block) {
                out << PageText(block);
                CheckWritten(out);
            },
            watch);
        for (const std::string& block : encoded.RecoveryBlocks) {
            out << PageText(block);
            CheckWritten(out);
        }
        return kExitFound;
    }
    TEncodedFile encoded = EncodeAsSettings(*source, setting, options, nullptr, watch);
    // The recovery pages are numbered on after the data pages.
    std::vector<std::string_view> pages(encoded.Record->FBlocks.begin(),
                                        encoded.Record->FBlocks.end());
    pages.insert(pages.end(), encoded.RecoveryBlocks.begin(), encoded.RecoveryBlocks.end());
    return WritePageFiles(pages, folder, BareName(file), out, err);
}

void ReportIncomplete(const TReadingReport& report, std::ostream& err) {
    for (const TFileReport& file : report.Incomplete) {
        err << "zolkattach: " << IncompleteLine(file) << '\n';
        if (std::string competed = CompetedLine(file); !competed.empty())
            err << "zolkattach: " << competed << '\n';
    }
}

// Reads the inputs into the session as one thread, in their order. One that cannot be read
// is reported by name and keeps none of the others from being read; one that grows past
// the limit, or memory that runs out, ends the work.
// Walks each thread whose first page's address is given, in turn; what was fetched stays in
// texts for the reading. False when a page could not be fetched (the walk's texts so far
// are kept).
bool WalkThreads(const std::vector<std::string>& urls, const TFetchOptions& fetch,
                 const TWalkOptions& given, std::vector<std::string>& texts, std::ostream& err,
                 bool progress) {
    if (urls.empty())
        return true;
    THttpClient client(fetch);
    bool all = true;
    for (const std::string& url : urls) {
        TProgressLine line(err, progress, "");
        TWalkOptions options = given;
        options.Progress = [&](const TWalkProgress& at) {
            line.ShowText(WalkProgressText(url, at));
        };
        TWalkOutcome walked = WalkThread(url, client, options);
        line.Hide();
        if (!walked.Failure.empty()) {
            err << "zolkattach: " << walked.Failure << '\n';
            all = false;
        }
        if (!walked.End.empty())
            err << "zolkattach: " << WalkClosingText(url, walked) << '\n';
        for (std::string& text : walked.Texts)
            texts.push_back(std::move(text));
    }
    return all;
}

TReadOutcome ReadInputs(const std::vector<std::string>& files, std::vector<std::string>& fetched,
                        std::istream& in, TReadingSession& session, const TReadOptions& given,
                        std::ostream& err, bool progress) {
    TProgressLine line(err, progress, "reading");
    // The files are saved right after the reading, yet the first one's content is digested
    // on the second core while the text is still being read, and written into the folder
    // that it is saved in: saving it then only puts it in its place.
    TReadOptions options = given;
    options.Progress = [&](int percent) { line.Show(percent); };
    options.Unreadable = [&](const std::string& message) {
        line.Hide();
        err << "zolkattach: " << message << '\n';
    };
    std::vector<TThreadInput> inputs;
    for (const std::string& file : files)
        inputs.push_back(file == "-" ? TThreadInput::Stream("stdin", in)
                                     : TThreadInput::File(file));
    for (std::string& text : fetched)
        inputs.push_back(TThreadInput::Given(text.data(), text.size()));
    return session.Read(std::move(inputs), options);
}

// Lists one found file: the whole line is made first, so that a file that fails prints
// nothing of it.
void ListFoundFile(TReadingSession& session, std::size_t i, std::ostream& out) {
    const TFileFormat& record = session.Found(i);
    std::string line = session.Name(i) + '\t' + std::to_string(session.ContentSize(i)) + '\t' +
                       std::to_string(record.BlockCount()) + '\t' + record.FFileId + '\n';
    out << line;
}

int Decode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress) {
    bool list = false, force = false, strict = false;
    std::string folder = ".";
    std::vector<std::string> files, urls;
    TFetchOptions fetch;
    TWalkOptions walk;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (!args.IsOption(arg))
            (IsWebAddress(arg) ? urls : files).push_back(arg);
        else if (arg == "--max-pages")
            walk.MaxPages = PagesOption(args.ValueOf(arg));
        else if (arg == "--all-pages")
            walk.AllPages = true;
        else if (arg == "--cookies")
            fetch.CookiesFile = args.ValueOf(arg);
        else if (arg == "--rate")
            fetch.Rate = std::max(1, ParseNumber(args.ValueOf(arg), "rate"));
        else if (arg == "--timeout")
            fetch.TimeoutSeconds = std::max(1, ParseNumber(args.ValueOf(arg), "timeout"));
        else if (arg == "--insecure")
            fetch.Insecure = true;
        else if (arg == "-l" || arg == "--list")
            list = true;
        else if (arg == "-f" || arg == "--force")
            force = true;
        else if (arg == "--strict")
            strict = true;
        else if (arg == "-o")
            folder = args.ValueOf(arg);
        else if (arg == "-q" || arg == "--quiet")
            progress = false;
        else
            throw TUsageError("unknown option " + arg);
    }
    if (files.empty() && urls.empty())
        files.push_back("-");
    std::vector<std::string> fetched;
    const bool walked = WalkThreads(urls, fetch, walk, fetched, err, progress);
    TReadingSession session;
    TReadOptions options;
    options.Strict = strict;
    if (!list)
        options.WriteFolder = folder;
    TReadOutcome read = ReadInputs(files, fetched, in, session, options, err, progress);
    read.AllRead = read.AllRead && walked;
    read.AnyRead = read.AnyRead || !fetched.empty();
    ReportIncomplete(session.Report(), err);
    if (session.FoundCount() == 0) {
        // With no input read there was nothing to find: the inputs' messages say it all.
        if (read.AnyRead)
            err << "zolkattach: no complete file found\n";
        return kExitFailed;
    }
    if (!list)
        MakeFolder(folder);
    // One file that cannot be saved (a forged one, say) keeps none of the others from it.
    TSavePlan plan(session, folder);
    const auto keep = [force](std::size_t, const std::string&) {
        return force ? TExisting::Replace : TExisting::KeepSame;
    };
    for (std::size_t i = 0; i < session.FoundCount(); ++i) {
        if (std::string competed = CompetedLine(session.Report().Found[i]); !competed.empty())
            err << "zolkattach: " << competed << '\n';
        if (std::string rebuilt = RebuiltLine(session.Report().Found[i]); !rebuilt.empty())
            err << "zolkattach: " << rebuilt << '\n';
        if (list) {
            try {
                ListFoundFile(session, i, out);
            } catch (const TError&) {
                // The session noted it as the file's failure, told below.
            }
        } else if (TSavePlan::TResult saved = plan.Save(i, keep); saved.Saved) {
            out << saved.Path << '\n';
        }
        if (std::string failure = FailureLine(session.Report().Found[i]); !failure.empty())
            err << "zolkattach: " << failure << '\n';
        CheckWritten(out);
    }
    const bool allTaken =
        std::none_of(session.Report().Found.begin(), session.Report().Found.end(),
                     [](const TFileReport& file) { return !file.Failure.empty(); });
    return allTaken && read.AllRead ? kExitFound : kExitFailed;
}

void PrintSettings(const TSetting& setting, std::ostream& out) {
    out << "ZipMode=" << setting.FZipMode << "\nNoZipExts=" << setting.FNoZipExts
        << "\nPageSize=" << setting.FPageSize << "\nRecoveryPages=" << setting.FRecoveryPages
        << '\n';
}

// Shows the settings in force; saves only the settings given, so that another program
// changing a different one at the same moment keeps its change. A page size that does not
// read is refused before anything changes.
int Settings(TArgs& args, std::ostream& out) {
    std::optional<std::int32_t> zipMode, pageSize;
    std::optional<std::string> noZipExts, recovery;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (arg == "--zip-mode")
            zipMode = ParseNumber(args.ValueOf(arg), "zip mode");
        else if (arg == "--no-zip-exts")
            noZipExts = args.ValueOf(arg);
        else if (arg == "--page-size")
            pageSize = PageSizeFromText(args.ValueOf(arg));
        else if (arg == "--recovery")
            recovery = args.ValueOf(arg);
        else
            throw TUsageError(args.IsOption(arg) ? "unknown option " + arg
                                                 : "settings takes no FILE");
    }
    if (recovery)
        RecoveryOption(*recovery); // refused before anything changes
    TSetting setting;
    setting.Load();
    if (pageSize == -1)
        throw TError("分页大小设置错误");
    // A stored number of recovery pages that does not read is shown as a fault, never as a
    // setting in force; giving --recovery is the way to mend it.
    if (!recovery)
        setting.RecoveryPagesInForce();
    std::vector<std::string> changed;
    if (zipMode) {
        setting.FZipMode = *zipMode;
        changed.push_back("ZipMode");
    }
    if (noZipExts) {
        setting.FNoZipExts = *noZipExts;
        changed.push_back("NoZipExts");
    }
    if (pageSize) {
        setting.FPageSize = *pageSize;
        changed.push_back("PageSize");
    }
    if (recovery) {
        setting.FRecoveryPages = *recovery;
        changed.push_back("RecoveryPages");
    }
    if (!changed.empty())
        setting.SaveOnly(changed);
    PrintSettings(setting, out);
    return kExitFound;
}

int Dispatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, bool progress) {
    if (args.empty())
        throw TUsageError("no command given");
    const std::string& command = args[0];
    TArgs rest(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "encode")
        return Encode(rest, in, out, err, progress);
    if (command == "decode")
        return Decode(rest, in, out, err, progress);
    if (command == "settings")
        return Settings(rest, out);
    if (command == "--help" || command == "-h") {
        out << kUsage << kHelp;
        return kExitFound;
    }
    if (command == "--version") {
        out << "zolkattach " ZOLK_VERSION "\n";
        return kExitFound;
    }
    throw TUsageError("unknown command " + command);
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool progress) {
    try {
        int status = Dispatch(args, in, out, err, progress);
        out.flush();
        CheckWritten(out);
        return status;
    } catch (const TUsageError& error) {
        err << "zolkattach: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    } catch (const TError& error) {
        err << "zolkattach: " << error.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "zolkattach: Out of memory\n";
    } catch (const std::exception& error) {
        err << "zolkattach: " << error.what() << '\n';
    }
    out.flush();
    return kExitFailed;
}
