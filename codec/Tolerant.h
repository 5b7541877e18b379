// The tolerant reading. A block holds only the characters A-Z a-z 0-9 + / and its digest
// guards every one of them, so any other character may be dropped from between a block's
// characters without risk: a block that was changed still fails its digest. Text that went
// through a mail program, an editor or a forum (line ends of CR alone, blanks at line ends,
// indenting, "> " quoting, zero-width spaces in long words) reads again once every character
// outside the alphabet is gone. The standard reading runs first and what it finds stands;
// the tolerant one only adds files that it could not read.
#pragma once

#include <string>
#include <string_view>

#include "Collector.h"

// Whether the working text holds a block marker that the standard reading cannot use: a
// magic, outside the length of the one before it, whose length field does not fit a block
// or whose digest field is no digest. Text whose blocks all stand whole never does.
bool NeedsTolerance(std::string_view working);

// The characters of text that a block may hold, in order.
std::string AlphabetOnly(std::string_view text);

// Collects the alphabet-only text and adds what it finds to what the standard reading
// found: a complete file the standard reading did not find goes after its files (and out
// of its incomplete ones); an incomplete file takes the place of the standard reading's
// record of the same file when it holds more pages, or goes after its incomplete ones.
void AddTolerantReading(std::string alphabetOnly, TFoundFiles& found, TFoundFiles& incomplete);
