// The arguments of a command of the command line, read one at a time, and the wrong command
// line that a bad one makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TError.h"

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

// A decimal number given for the option; what is called for is named in the error.
std::int32_t ParseNumber(const std::string& text, const std::string& what);

// What a typed setting's reader gives, its refusal made a wrong command line.
template <typename TRead>
auto Typed(TRead read) {
    try {
        return read();
    } catch (const TError& error) {
        throw TUsageError(error.what());
    }
}
