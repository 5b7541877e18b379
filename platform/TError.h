// The one error type of the program: a routine that cannot go on throws it with the
// message text that the person will read.
#pragma once

#include <stdexcept>
#include <string>

class TError : public std::runtime_error {
public:
    explicit TError(const std::string& message) : std::runtime_error(message) {}
};

// Work that the person cancelled stops with this; a front end shows nothing for it and
// leaves what it showed before as it was.
class TCancelled : public TError {
public:
    TCancelled() : TError("已取消") {}
};
