// zolkattach post: a file encoded as encode does, its pages posted as replies to a forum
// thread (online/FilePost), or with --dry-run the thread's reply form shown and nothing
// posted.
#pragma once

#include <iosfwd>

#include "Arguments.h"

int Post(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress);
