#include "Post.h"

#include <charconv>
#include <cstdlib>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

#include "Cli.h"
#include "Encode.h"
#include "online/FilePost.h"
#include "Output.h"
#include "settings/uSetting.h"
#include "walk/ThreadWalk.h"
#include "walk/WebAddress.h"

namespace {

// What the command line asks of a post.
struct TPostRequest {
    std::optional<std::int32_t> PageSize;
    std::string Mode, File, Pages;
    TFilePost Post;
    bool DryRun = false, Yes = false, Progress = true;
};

// Seconds as a decimal number, 0 or more.
double SecondsOption(const std::string& text, const std::string& what) {
    double value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0) || value > 86400)
        throw TUsageError("invalid " + what + ": " + text + " (seconds, 0 to 86400)");
    return value;
}

bool TakePostOption(const std::string& arg, TArgs& args, TPostRequest& request) {
    if (arg == "--cookies")
        request.Post.Fetch.CookiesFile = args.ValueOf(arg);
    else if (arg == "--interval")
        request.Post.Post.Interval = SecondsOption(args.ValueOf(arg), "interval");
    else if (arg == "--pages")
        request.Pages = args.ValueOf(arg);
    else if (arg == "--max-length") {
        std::int32_t most = ParseNumber(args.ValueOf(arg), "length");
        if (most < 1000)
            throw TUsageError("invalid length: " + std::to_string(most) + " (1000 bytes or more)");
        request.Post.MostReply = static_cast<std::size_t>(most);
    } else if (arg == "--dry-run")
        request.DryRun = true;
    else if (arg == "--yes" || arg == "-y")
        request.Yes = true;
    else if (arg == "--rate")
        request.Post.Fetch.Rate = std::max(1, ParseNumber(args.ValueOf(arg), "rate"));
    else if (arg == "--timeout")
        request.Post.Fetch.TimeoutSeconds = std::max(1, ParseNumber(args.ValueOf(arg), "timeout"));
    else
        return false;
    return true;
}

TPostRequest ReadRequest(TArgs& args, bool progress) {
    TPostRequest request;
    request.Progress = progress;
    std::vector<std::string> operands;
    while (!args.Done()) {
        std::string arg = args.Take();
        if (!args.IsOption(arg))
            operands.push_back(arg);
        else if (TakePostOption(arg, args, request))
            continue;
        else if (arg == "-s" || arg == "--page-size")
            request.PageSize = PageSizeOption(args.ValueOf(arg));
        else if (arg == "-c" || arg == "--compress")
            request.Mode = args.ValueOf(arg);
        else if (arg == "-q" || arg == "--quiet")
            request.Progress = false;
        else
            throw TUsageError("unknown option " + arg);
    }
    if (operands.size() != 2)
        throw TUsageError("post takes a thread's URL and a FILE");
    if (!IsWebAddress(operands[0]))
        throw TUsageError("not an http or https address: " + ShownUrl(operands[0]));
    if (operands[1] == "-")
        throw TUsageError("post needs a FILE, not standard input");
    request.Post.ThreadUrl = operands[0];
    request.File = operands[1];
    CheckMode(request.Mode);
    // The few seconds between fetching a form and sending it, shortened by the tests alone.
    if (const char* wait = std::getenv("ZOLKATTACH_FORM_WAIT"))
        request.Post.Post.FormWait = SecondsOption(wait, "ZOLKATTACH_FORM_WAIT");
    return request;
}

// Asks once on a terminal; without one --yes is needed.
bool Agreed(const TPostPlan& plan, const TPostRequest& request, std::istream& in,
            std::ostream& err) {
    if (request.Yes || static_cast<int>(plan.Pages.size()) <= kRepliesAsked)
        return true;
    if (isatty(STDIN_FILENO) != 1)
        throw TUsageError("posting " + std::to_string(plan.Pages.size()) +
                          " replies asks first: give --yes when standard input is no terminal");
    err << "zolkattach: " << PostQuestion(plan) << std::flush;
    std::string answer;
    std::getline(in, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

void Tell(const std::string& line, std::ostream& err) {
    err << "zolkattach: " << line << '\n';
}

} // namespace

int Post(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress) {
    TPostRequest request = ReadRequest(args, progress);
    TSetting setting;
    setting.Load();
    // Data pages alone: each reply is checked by its file id and page, which recovery pages
    // do not carry.
    const TEncodeOptions options{ZipModeOf(request.Mode), request.PageSize,
                                 TRecoveryPages{0, false}};
    CheckSourceFile(request.File);
    TEncodedFile encoded = EncodeAsSettings(request.File, setting, options);
    if (!request.Pages.empty())
        request.Post.Pages =
            Typed([&] { return ReadPageList(request.Pages, encoded.DataPageCount()); });
    TPostPlan plan = PlanFilePost(encoded, request.Post);
    if (request.DryRun) {
        TDryRun dry = DryRunFilePost(plan, request.Post);
        out << dry.Text;
        CheckWritten(out);
        return dry.Ready ? kExitFound : kExitFailed;
    }
    if (!plan.TooLong.empty()) {
        Tell("nothing posted: " + plan.TooLong, err);
        return kExitFailed;
    }
    if (!Agreed(plan, request, in, err)) {
        Tell("nothing posted", err);
        return kExitFailed;
    }
    TProgressLine line(err, request.Progress, "posting");
    request.Post.Post.Progress = [&](const TPostNews& news) { line.ShowText(news.Text); };
    TFilePosted posted = PostFile(encoded, plan, request.Post);
    line.Hide();
    Tell(posted.Text, err);
    return posted.Done ? kExitFound : kExitFailed;
}
