// zolkattach encode: a file (or standard input) into pages, on standard output or into
// page files.
#pragma once

#include <iosfwd>

#include "Arguments.h"

int Encode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress);
