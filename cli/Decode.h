// zolkattach decode: the files found in the text of files, standard input and forum
// threads given by their addresses, saved into a folder or listed.
#pragma once

#include <iosfwd>

#include "Arguments.h"

int Decode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress);
