#include "Cli.h"

#include <charconv>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

#include "FileIo.h"
#include "Names.h"
#include "TError.h"
#include "TextLines.h"
#include "uCodes.h"

namespace {

constexpr std::int32_t kDefaultPageSize = 7600;
constexpr char kDefaultNoZipExts[] = "zip|rar|jpg|jpeg|gif|png|7z";

const char kUsage[] =
    "usage: zolkattach encode [-s N | --page-size N] [-c MODE | --compress MODE] [-o DIR] FILE\n"
    "       zolkattach decode [-l | --list] [-o DIR] [FILE ...]\n"
    "       zolkattach --help | --version\n";

const char kHelp[] =
    "\n"
    "encode  Turns FILE into pages of text, one per forum post. Without -o every page\n"
    "        goes to standard output; with -o each page is written to a file in DIR.\n"
    "        -s, --page-size N   payload characters per page (default 7600)\n"
    "        -c, --compress MODE auto (by extension), never or always (default auto)\n"
    "decode  Finds the pages in the text of the FILEs (standard input when none is\n"
    "        given, or for -) and saves every complete file into DIR (default: the\n"
    "        current folder), printing each path written. Files that are incomplete are\n"
    "        reported with the pages they miss.\n"
    "        -l, --list          print name, size, pages and file id instead of saving\n"
    "\n"
    "Exit status: 0 when a file was found and all was done, 1 when no complete file was\n"
    "found or an error stopped the work, 2 for a wrong command line.\n";

// A wrong command line: reported with the usage hint and exit status 2.
class TUsageError : public TError {
public:
    using TError::TError;
};

// The arguments of one subcommand, taken one at a time; "--name=value" counts as the
// option followed by its value.
class TArgs {
public:
    explicit TArgs(const std::vector<std::string>& args) {
        for (const std::string& arg : args) {
            size_t equals = arg.find('=');
            if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
                FArgs.push_back(arg.substr(0, equals));
                FArgs.push_back(arg.substr(equals + 1));
            } else {
                FArgs.push_back(arg);
            }
        }
    }
    bool Done() const { return FNext == FArgs.size(); }
    std::string Take() { return FArgs[FNext++]; }
    std::string ValueOf(const std::string& option) {
        if (Done())
            throw TUsageError("option " + option + " needs a value");
        return Take();
    }

private:
    std::vector<std::string> FArgs;
    size_t FNext = 0;
};

bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

std::int32_t ParsePageSize(const std::string& text) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw TUsageError("invalid page size: " + text);
    return value;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The automatic compression rule: a file is compressed unless its extension, followed by
// "|", occurs in the list of extensions that are never compressed.
bool ShouldCompressByExtension(const std::string& fileName, const std::string& noZipExts) {
    size_t dot = fileName.rfind('.');
    size_t separator = fileName.find_last_of("\\:/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return true;
    std::string extension = LowerAscii(fileName.substr(dot + 1));
    return LowerAscii(noZipExts + "|").find(extension + "|") == std::string::npos;
}

bool CompressionFor(const std::string& mode, const std::string& fileName) {
    if (mode == "never")
        return false;
    if (mode == "always")
        return true;
    if (mode == "auto")
        return ShouldCompressByExtension(fileName, kDefaultNoZipExts);
    throw TUsageError("invalid compression mode: " + mode + " (auto, never or always)");
}

std::string PageFileName(const std::string& name, std::int32_t page, std::int32_t count) {
    std::string number = std::to_string(page);
    size_t width = std::max<size_t>(3, std::to_string(count).size());
    return name + ".page-" + std::string(width - number.size(), '0') + number + ".txt";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

int Encode(TArgs& args, std::ostream& out) {
    std::int32_t pageSize = kDefaultPageSize;
    std::string mode = "auto", folder, file;
    bool haveFile = false;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (arg == "-s" || arg == "--page-size")
            pageSize = ParsePageSize(args.ValueOf(arg));
        else if (arg == "-c" || arg == "--compress")
            mode = args.ValueOf(arg);
        else if (arg == "-o")
            folder = args.ValueOf(arg);
        else if (IsOption(arg))
            throw TUsageError("unknown option " + arg);
        else if (haveFile)
            throw TUsageError("encode takes one FILE");
        else
            file = arg, haveFile = true;
    }
    if (!haveFile)
        throw TUsageError("encode needs a FILE");
    bool compress = CompressionFor(mode, file);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored))
        throw TError("文件未找到");

    TFileFormat record;
    record.FFileName = file;
    record.SetCompressed(compress);
    record.EncodeFile(pageSize);
    for (std::int32_t i = 0; i < record.BlockCount(); ++i) {
        std::string page = PageText(record.GetBlock(i));
        if (folder.empty()) {
            out << page;
            continue;
        }
        std::string path =
            JoinPath(folder, PageFileName(BareName(file), i + 1, record.BlockCount()));
        WriteFileAtomically(path, page);
        out << path << '\n';
    }
    return kExitFound;
}

std::string ReadStream(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Page numbers as a short list: 2, 5-9, 12.
std::string PageRanges(const std::vector<std::int32_t>& pages) {
    std::string text;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(pages[i]);
        if (last > i)
            text += "-" + std::to_string(pages[last]);
        i = last + 1;
    }
    return text;
}

void ReportIncomplete(const TFoundFiles& incomplete, std::ostream& err) {
    for (const auto& record : incomplete) {
        bool named = !record->FBlocks.empty() && !record->FBlocks[0].empty();
        err << "zolkattach: incomplete file "
            << (named ? "\"" + DisplayName(*record) + "\"" : "(id " + record->FFileId + ")")
            << ": missing pages " << PageRanges(MissingPages(*record)) << '\n';
    }
}

int Decode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err) {
    bool list = false;
    std::string folder = ".";
    std::vector<std::string> files;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (arg == "-l" || arg == "--list")
            list = true;
        else if (arg == "-o")
            folder = args.ValueOf(arg);
        else if (IsOption(arg))
            throw TUsageError("unknown option " + arg);
        else
            files.push_back(arg);
    }
    std::string text;
    if (files.empty())
        text = ReadStream(in);
    for (const std::string& file : files)
        text += file == "-" ? ReadStream(in) : ReadWholeFile(file);

    TFoundFiles found;
    TFoundFiles incomplete = DecodeText(ToCrLf(text), found);
    text = std::string();
    ReportIncomplete(incomplete, err);
    if (found.empty()) {
        err << "zolkattach: no complete file found\n";
        return kExitFailed;
    }
    for (const auto& record : found) {
        if (list) {
            out << DisplayName(*record) << '\t' << record->GetContent().size() << '\t'
                << record->BlockCount() << '\t' << record->FFileId << '\n';
            continue;
        }
        std::string path = JoinPath(folder, DisplayName(*record));
        record->SaveToFile(path);
        out << path << '\n';
    }
    return kExitFound;
}

int Dispatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
    if (args.empty())
        throw TUsageError("no command given");
    const std::string& command = args[0];
    TArgs rest(std::vector<std::string>(args.begin() + 1, args.end()));
    if (command == "encode")
        return Encode(rest, out);
    if (command == "decode")
        return Decode(rest, in, out, err);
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
           std::ostream& err) {
    try {
        return Dispatch(args, in, out, err);
    } catch (const TUsageError& error) {
        err << "zolkattach: " << error.what() << '\n' << kUsage;
        return kExitUsage;
    } catch (const TError& error) {
        err << "zolkattach: " << error.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "zolkattach: Out of memory\n";
    }
    out.flush();
    return kExitFailed;
}
