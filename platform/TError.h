// The one error type of the program: a routine that cannot go on throws it with the
// message text that the person will read. A message the program words itself carries its
// Chinese form beside it, for the window and the web page; the command line speaks the
// first. A text of the system (a file error's reason, libcurl's) stands in both, after a lead
// in each language that says what failed (FileError).
#pragma once

#include <stdexcept>
#include <string>

class TError : public std::runtime_error {
public:
    explicit TError(const std::string& message) : std::runtime_error(message) {}
    TError(const std::string& message, std::string chinese)
        : std::runtime_error(message), FChinese(std::move(chinese)) {}

    // The message as the window shows it: its Chinese form, else the message itself.
    std::string Chinese() const { return FChinese.empty() ? std::string(what()) : FChinese; }

private:
    std::string FChinese;
};

// Work that the person cancelled stops with this; a front end shows nothing for it and
// leaves what it showed before as it was.
class TCancelled : public TError {
public:
    TCancelled() : TError("Cancelled", "已取消") {}
};
