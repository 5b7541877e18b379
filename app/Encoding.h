// Encoding a file as the settings say, for every front end: the compression decision, the
// page size, the data pages and the recovery pages from one call, with what a front end
// gives (the command line's options, the web page's settings) in place of the stored
// settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/uCodes.h"
#include "settings/uSetting.h"

// What an encoding is asked for in place of the stored settings; what is not given, the
// settings decide.
struct TEncodeOptions {
    std::optional<std::int32_t> ZipMode; // 0 never compress, 1 by extension, 2 always
    std::optional<std::int32_t> PageSize;
    std::optional<TRecoveryPages> Recovery;
    // What the front end made its own way (see TMadeElsewhere).
    TMadeElsewhere Made = {};
};

// A file's pages: the data blocks in its record, the recovery blocks numbered on after them.
// Every front end takes the pages from here in page order.
struct TEncodedFile {
    std::unique_ptr<TFileFormat> Record;
    std::vector<std::string> RecoveryBlocks;
    // What the pages were made with: the page size, and the content's length in bytes (-1
    // when not known).
    std::int32_t PageSize = 0;
    std::int64_t Size = -1;

    // The pages, data and recovery; 0 before anything was encoded (no record).
    std::int32_t PageCount() const;
    std::int32_t DataPageCount() const;
    // The block of a page, counted from 1.
    std::string_view BlockOfPage(std::int32_t page) const;
    // The blocks of the pages from page first on (counted from 1), in page order, as views
    // into the record and the recovery blocks.
    std::vector<std::string_view> Pages(std::int32_t first = 1) const;
    // Hands the block of each page to take in page order, and gives each block's memory back
    // once take has returned, so that the pages' text can be made without the blocks staying
    // beside it. The encoded file holds no pages afterwards.
    void GiveUpPages(const std::function<void(std::string_view block)>& take);
};

// Refuses what the window's file field names when it is no file to encode, saying what it
// names: "文件未找到：“文件”框是空的……", "文件未找到：“<path>”是文件夹……",
// "文件未找到：“<path>”不存在。", and what CheckSourceFile refuses.
void CheckFileToEncode(const std::string& path);

// Whether the file called path is compressed when it is encoded as setting and options say.
bool CompressesAsSettings(const std::string& path, const TSetting& setting,
                          const TEncodeOptions& options);

// Encodes the file at path as setting says, with options in its place where given. Each
// data block goes to sealed as soon as it is final (when sealed is given), so that its page
// can go out while later blocks are still being sealed; the recovery blocks follow once the
// data blocks are done. Throws what EncodeRecord and RecoveryBlocksOf throw, and for a
// stored page size or number of recovery pages that does not read or lies outside the
// typed settings' ranges (when options give none), the message naming the store and its
// line (PageSizeInForce, RecoveryPagesInForce).
TEncodedFile EncodeAsSettings(const std::string& path, const TSetting& setting,
                              const TEncodeOptions& options, const TSealedBlock& sealed = nullptr,
                              const TEncodeWatch& watch = {});
// The same for the bytes of source (a file, standard input, the page's buffer), known by
// its name: no front end copies them into a file of its own first.
TEncodedFile EncodeAsSettings(TByteSource& source, const TSetting& setting,
                              const TEncodeOptions& options, const TSealedBlock& sealed = nullptr,
                              const TEncodeWatch& watch = {});

// The counter under the pages, in one form whatever was encoded: "共6页，当前1页", and
// "共0页，当前0页" before anything was.
std::string ChinesePageCounter(std::int32_t pages, std::int32_t page);

// What the window says beside the pages it shows, in Chinese: the file they are of, its size
// and the settings they were made with ("现为“report.pdf”的页（3.2 MB，分页 7600，已压缩，
// 含 2 页恢复页）。"), and when fieldPath (the file field, when not empty) names another
// file, that it is not encoded and which button makes its pages ("“notes.txt”未编码，按“编码”
// 生成它的页；现为..."). Names longer than a caption can carry keep their start and end. Empty
// before anything was encoded and with the field empty.
std::string ChineseEncodeCaption(const TEncodedFile& encoded, const std::string& fieldPath);
// Whether the pages are of the file at path (the file field's text), as the caption says.
bool PagesAreOf(const TEncodedFile& encoded, const std::string& path);
// Whose pages they are, as the caption names them: "“report.pdf”的页（3.2 MB，分页 7600，
// 已压缩）"; empty before anything was encoded.
std::string ChinesePagesOf(const TEncodedFile& encoded);
// What the page shown is, before the caption, when it is a recovery page: "恢复页 1/2：缺页时
// 用它补回，也请贴出。"; empty for a data page (and for no page).
std::string ChineseRecoveryPageMark(const TEncodedFile& encoded, std::int32_t page);
// The same when encoding the file at path was refused: why ("未能编码“a.txt”：文件不能为空"),
// then whose pages are still shown.
std::string ChineseRefusedCaption(const TEncodedFile& encoded, const std::string& path,
                                  const std::string& why);
