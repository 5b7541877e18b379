// Compression of a file's content: one zlib stream (RFC 1950) written at level 9 and read
// back to exactly the length that block 0 carries, since the stream does not carry it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The zlib stream of data, compressed at level 9.
std::string CompressText(std::string_view data);

// The originalSize bytes that data inflates to; nothing for a size of 0 or less. Throws
// TError "文件太大了，不能超过100M" for a size above the largest file, and "Error" when data
// is no stream, ends before the size, or could not inflate to it at its length.
std::string DecompressText(std::string_view data, std::int32_t originalSize);
