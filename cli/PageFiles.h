// The page files encode -o writes: one file for each page, named after the encoded file, and
// the pages of an earlier encoding of the same name removed.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Writes each page into a file of its own in the folder, printing each path, so that the
// folder then holds the pages of this encoding of bareName and of no other. The files are
// put on the disk once at the end: a sync each would take far longer than the writing.
// Returns the exit status: kExitFailed when a stale page file could not be removed.
int WritePageFiles(const std::vector<std::string_view>& pages, const std::string& folder,
                   const std::string& bareName, std::ostream& out, std::ostream& err);
