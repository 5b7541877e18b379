// What the reader tells about files it found incomplete: whether a file's name is known
// and which pages it misses, written the same way by the command line and the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileFormat.h"

// Page numbers, given in ascending order, as a short list: runs of two or more numbers in a
// row become "first-last", the parts are joined by ", " ("2, 5-9, 12"). No pages give "".
std::string PageRanges(const std::vector<std::int32_t>& pages);

// Whether block 0 of the collected record has been loaded, so that the file's name is known.
bool HasName(const TFileFormat& record);
