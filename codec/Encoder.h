// The encoder: one file becomes the sealed block texts of its pages, and a block becomes
// the text of the page that carries it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileFormat.h"

// Receives each block, in order, as soon as it is final.
using TSealedBlock = std::function<void(const std::string& block)>;

// Encodes the file at record.FFileName (a path) into record.FBlocks, pages of pageSize
// payload characters, compressed when the record says so; sets FFileId (and FOriginalSize
// when compressed). With sealed, each block also goes to it on this thread as soon as it
// is final, so that its page can go out while later blocks are still being digested.
// Throws TError: "分页大小设置错误" for a page size below 1, "文件不能为空！" and
// "文件太大了，不能超过100M" for a file of no bytes or above 100 MiB, "Cannot open file
// "<full path>". <reason>" when it cannot be read whole.
void EncodeRecord(TFileFormat& record, std::int32_t pageSize, const TSealedBlock& sealed);

// The sealed recovery blocks for the data blocks of an encoded record (see Recovery.h),
// at least asked of them, every group given as many; none when asked is below 1.
std::vector<std::string> RecoveryBlocksOf(const TFileFormat& encoded, std::int32_t asked);

// The text of one page as it is posted: the banner line, the block in lines of 80
// characters and a closing line of 80 "=", every line ending in CR LF.
std::string PageText(std::string_view block);
