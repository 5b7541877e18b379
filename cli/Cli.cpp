#include "Cli.h"

#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "Arguments.h"
#include "Decode.h"
#include "Encode.h"
#include "Help.h"
#include "Output.h"
#include "platform/TError.h"
#include "Post.h"
#include "Settings.h"

namespace {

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
    if (command == "post")
        return Post(rest, in, out, err, progress);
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
