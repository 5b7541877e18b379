// The command line's usage lines and its help, the whole of what --help prints.
#pragma once

extern const char kUsage[];
extern const char kHelp[];
