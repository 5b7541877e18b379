#include "Encode.h"

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/Encoding.h"
#include "app/TypedSettings.h"
#include "Cli.h"
#include "codec/uCodes.h"
#include "Output.h"
#include "PageFiles.h"
#include "settings/uSetting.h"

std::int32_t PageSizeOption(const std::string& text) {
    return Typed([&] { return TypedEncodingPageSize(text); });
}

TRecoveryPages RecoveryOption(const std::string& text) {
    return Typed([&] { return TypedRecoveryPages(text); });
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

namespace {

// What the command line asks of an encoding.
struct TEncodeRequest {
    std::optional<std::int32_t> PageSize;
    std::optional<TRecoveryPages> Recovery;
    std::string Mode, Folder, File;
    bool Progress = true;
};

TEncodeRequest ReadRequest(TArgs& args, bool progress) {
    TEncodeRequest request;
    request.Progress = progress;
    bool haveFile = false;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (!args.IsOption(arg)) {
            if (haveFile)
                throw TUsageError("encode takes one FILE");
            request.File = arg, haveFile = true;
        } else if (arg == "-s" || arg == "--page-size")
            request.PageSize = PageSizeOption(args.ValueOf(arg));
        else if (arg == "-c" || arg == "--compress")
            request.Mode = args.ValueOf(arg);
        else if (arg == "-o")
            request.Folder = args.ValueOf(arg);
        else if (arg == "-r" || arg == "--recovery")
            request.Recovery = RecoveryOption(args.ValueOf(arg));
        else if (arg == "-q" || arg == "--quiet")
            request.Progress = false;
        else
            throw TUsageError("unknown option " + arg);
    }
    if (!haveFile)
        throw TUsageError("encode needs a FILE");
    CheckMode(request.Mode);
    return request;
}

// Standard input is read as it comes, known as "stdin"; a file is checked first.
std::unique_ptr<TByteSource> OpenSource(const std::string& file, std::istream& in) {
    if (file == "-")
        return std::make_unique<TStreamSource>("stdin", "standard input", in);
    CheckSourceFile(file);
    return std::make_unique<TFileSource>(file);
}

void WritePage(std::string_view block, std::ostream& out) {
    out << PageText(block);
    CheckWritten(out);
}

} // namespace

int Encode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress) {
    const TEncodeRequest request = ReadRequest(args, progress);
    std::unique_ptr<TByteSource> source = OpenSource(request.File, in);
    const std::string name = BareName(source->Name());
    // The stored settings decide what the command line leaves open.
    TSetting setting;
    if (!request.PageSize || !request.Recovery ||
        (request.Mode != "never" && request.Mode != "always"))
        setting.Load();
    const TEncodeOptions options{ZipModeOf(request.Mode), request.PageSize, request.Recovery};
    TProgressLine line(err, request.Progress, "encoding " + name);
    TEncodeWatch watch{[&](int percent) { line.Show(percent); }, nullptr};
    if (!request.Folder.empty()) {
        TEncodedFile encoded = EncodeAsSettings(*source, setting, options, nullptr, watch);
        return WritePageFiles(encoded.Pages(), request.Folder, name, out, err);
    }
    // Pages go out while the later blocks are still being sealed.
    TEncodedFile encoded = EncodeAsSettings(
        *source, setting, options, [&](const std::string& block) { WritePage(block, out); }, watch);
    for (std::string_view block : encoded.Pages(encoded.DataPageCount() + 1))
        WritePage(block, out);
    return kExitFound;
}
