// What the reader tells about files it found incomplete: whether a file's name is known
// and which pages it misses, written the same way by the command line and the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/FileFormat.h"
#include "recovery/Recovery.h"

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

// What an incomplete file lacks, for the command line: "missing pages 2, 5-9", then
// "damaged page 10" (or "damaged pages 10, 12") for pages whose blocks failed their check,
// joined by "; ".
std::string LackingText(const std::vector<std::int32_t>& missing,
                        const std::vector<std::int32_t>& damaged);

// What the recovery pages at hand still lack, for the command line: "1 more page of
// recovery group 1 (missing 4, 10) would rebuild the file", groups joined by ", ", pages
// and groups counted from 1; past the groups listed, "... and K more groups". No groups
// give "".
std::string ShortfallText(const TShortfall& shortfall);
