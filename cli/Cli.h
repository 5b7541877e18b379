// The command-line program zolkattach: encode a file into pages, decode the files out of
// text that holds their pages.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kExitFound = 0;  // done, and at least one file found
inline constexpr int kExitFailed = 1; // no complete file, or an error stopped the work
inline constexpr int kExitUsage = 2;  // the command line was wrong

// Runs the program with the arguments that follow its name. Reads standard input from in,
// writes results to out and messages to err; returns the exit status. With progress (err
// is a terminal), work that takes longer than a second shows how far it is on err, unless
// -q is given.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool progress = false);
