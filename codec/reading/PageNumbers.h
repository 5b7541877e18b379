// A found file's pages as numbers, in no language: pages as people count them, which of
// those a file misses were never seen, runs of them as ranges ("2, 5-9"), and whether the
// file's name is known. The application layer words its reports with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/FileFormat.h"

// Page numbers, given in ascending order, as a short list: runs of two or more numbers in a
// row become "first-last", the parts are joined by ", " ("2, 5-9, 12"). No pages give "".
std::string PageRanges(const std::vector<std::int32_t>& pages);

// Whether the file's name is known: block 0 of the collected record has been loaded, or
// recovery blocks gave block 0's fields.
bool HasName(const TFileFormat& record);

// Page numbers as people count them (block index + 1), for the block indices given.
std::vector<std::int32_t> PageNumbers(std::vector<std::int32_t> indices);

// Of the pages a file misses (1-based, ascending), those not among damaged: the pages never
// seen, as against those whose blocks failed their check.
std::vector<std::int32_t> AbsentPages(const std::vector<std::int32_t>& missing,
                                      const std::vector<std::int32_t>& damaged);
