// Compression of a file's content: one zlib stream (RFC 1950) written at level 9 and read
// back to exactly the length that block 0 carries, since the stream does not carry it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The zlib stream of data, compressed at level 9.
std::string CompressText(std::string_view data);

// A long input is compressed in two halves at once, each half into a part of the one
// stream; a place with no threads of its own (the web page's workers) makes the parts apart
// and joins them, with the same bytes as CompressText.
struct THalfPart {
    std::string Raw;         // the half's raw DEFLATE blocks, as they stand in the stream
    std::size_t Size = 0;    // the half's length
    std::uint32_t Adler = 1; // the half's Adler-32
};
// Where the second half of an input of size bytes begins; 0 for one compressed whole.
std::size_t SecondHalfStart(std::size_t size);
// The part of data[0, SecondHalfStart) and that of data[SecondHalfStart, end).
THalfPart FirstHalfPart(std::string_view firstHalf);
THalfPart SecondHalfPart(std::string_view secondHalf);
// The zlib stream of data from its two parts. Throws TError when they are not the parts of
// data's two halves (their lengths or Adler-32 differ).
std::string JoinHalves(const THalfPart& first, const THalfPart& second, std::string_view data);
// The same for parts that already stand one after the other in stream, after 2 bytes of room
// for the stream's header and before 4 for its trailer, which are written in place; first
// and second give the halves' lengths and Adler-32 (their Raw is not used).
std::string CompleteJoinedHalves(std::string stream, const THalfPart& first,
                                 const THalfPart& second, std::string_view data);

// The originalSize bytes that data inflates to; nothing for a size of 0 or less. Throws
// TError "文件太大了，不能超过100M" for a size above the largest file, and "Error" when data
// is no stream, ends before the size, or could not inflate to it at its length.
std::string DecompressText(std::string_view data, std::int32_t originalSize);
