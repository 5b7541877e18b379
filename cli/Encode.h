// zolkattach encode: a file (or standard input) into pages, on standard output or into
// page files.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "Arguments.h"
#include "settings/uSetting.h"

int Encode(TArgs& args, std::istream& in, std::ostream& out, std::ostream& err, bool progress);

// The readings of encode's options that post shares: -s (a page size held to its range),
// -c (auto, never, always; none leaves it to the stored setting), -r; each wrong one a
// wrong command line.
std::int32_t PageSizeOption(const std::string& text);
TRecoveryPages RecoveryOption(const std::string& text);
std::optional<std::int32_t> ZipModeOf(const std::string& mode);
void CheckMode(const std::string& mode);
