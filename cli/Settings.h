// zolkattach settings: the settings in force shown, and those given changed and saved.
#pragma once

#include <iosfwd>

#include "Arguments.h"

// Shows the settings in force; saves only the settings given, so that another program
// changing a different one at the same moment keeps its change. A value that is not valid
// is refused before anything changes.
int Settings(TArgs& args, std::ostream& out);
