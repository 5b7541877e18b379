// Line breaks of texts that come from Linux (clipboard, files, standard input).
#pragma once

#include <string>

// Turns every LF that does not follow a CR into CR LF, so that a text copied on Linux
// reads as the same text copied on Windows. A lone CR stays as it is.
std::string ToCrLf(const std::string& text);
