// The encoder: one file becomes the sealed block texts of its pages, and a block becomes
// the text of the page that carries it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/ByteSource.h"
#include "format/FileFormat.h"

// Receives each block, in order, as soon as it is final.
using TSealedBlock = std::function<void(const std::string& block)>;

// What a front end watches of an encoding: how far it is, in percent, heard now and then on
// the encoding's thread; and a flag that another thread may raise to stop it, which the
// encoding looks at between its steps and answers with TCancelled, the record untouched.
struct TEncodeWatch {
    std::function<void(int percent)> Progress;
    const std::atomic<bool>* Cancelled = nullptr;
};

// What a front end makes its own way for an encoding, with the bytes the encoder would make
// (the web page, whose module has no threads, has its workers make them beside each other).
struct TMadeElsewhere {
    // Makes the zlib stream of a content that is compressed; CompressText when not given.
    std::function<std::string(std::string_view content)> Compress;
    // The file id (FFileId's form) of the content, digested as the content was read; the
    // encoder digests the content when it is empty.
    std::string FileId;
};

// Refuses what cannot be encoded before anything is read: "文件未找到" for a path that names
// nothing or a folder, and "“<name>”不是普通文件，不能编码" for a pipe, a device or a socket.
void CheckSourceFile(const std::string& path);

// Encodes the file at record.FFileName (a path) into record.FBlocks, pages of pageSize
// payload characters, compressed when the record says so; sets FFileId (and FOriginalSize
// when compressed). With sealed, each block also goes to it on this thread as soon as it
// is final, so that its page can go out while later blocks are still being digested.
// A file whose size the system gives as 0 (those of /proc, say) is read to its end.
// Throws TError: "分页大小设置错误" for a page size below 1, "文件不能为空！" and
// "文件太大了，不能超过100M" for a file of no bytes or above 100 MiB, "Cannot open file
// "<full path>". <reason>" when it cannot be read whole; TCancelled when the watch's flag
// was raised, the record then as it was.
void EncodeRecord(TFileFormat& record, std::int32_t pageSize, const TSealedBlock& sealed,
                  const TEncodeWatch& watch = {});

// The same with the bytes from source (a file, a stream, memory), whose name the name field
// carries; record.FFileName is left as the caller set it. The source's own failures are
// raised as it words them. What made gives is taken instead of being made here.
void EncodeSource(TFileFormat& record, TByteSource& source, std::int32_t pageSize,
                  const TSealedBlock& sealed, const TEncodeWatch& watch = {},
                  const TMadeElsewhere& made = {});

// The most characters the recovery blocks of one encoding may take: room for a tenth more
// than the data pages of the largest file, so that any sensible share of recovery pages
// fits and a page size of 1 with a thousand percent does not take the machine's memory.
inline constexpr std::int64_t kMostRecoveryText = std::int64_t(256) << 20;

// The sealed recovery blocks for the data blocks of an encoded record (see Recovery.h),
// at least asked of them, every group given as many; none when asked is below 1. Throws
// TError "Too many recovery pages: ..." when they would take more than kMostRecoveryText.
std::vector<std::string> RecoveryBlocksOf(const TFileFormat& encoded, std::int32_t asked);

// The characters of every full line of a block in a page.
inline constexpr std::size_t kPageLineLength = 80;

// The text of one page as it is posted: the banner line, the block in lines of
// kPageLineLength characters and a closing line of as many "=", every line ending in CR LF.
std::string PageText(std::string_view block);
// The length of that text, and the text appended to text (for pages one after the other).
std::size_t PageTextSize(std::string_view block);
void AppendPageText(std::string_view block, std::string& text);
