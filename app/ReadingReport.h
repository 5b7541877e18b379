// What a reading found, told the same way by every front end: the report of each file as
// data, and the texts made of it, in Chinese for the window and the web page and in
// English for the command line. No front end words a report of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/uCodes.h"

// What the reading tells of one file. Page numbers count from 1.
struct TFileReport {
    std::string FileId;
    std::string Name; // the name it is shown and saved under; empty when no block gave it
    std::int32_t Pages = 0;
    // A complete file's length in bytes, as its blocks give it (-1 for an incomplete one);
    // its content is checked only when it is taken.
    std::int64_t Size = -1;
    std::vector<std::int32_t> Missing; // every page not at hand
    std::vector<std::int32_t> Damaged; // those of them whose blocks failed their check
    std::vector<std::int32_t> Rebuilt; // pages rebuilt from recovery pages
    TShortfall Shortfall;              // what the recovery pages at hand still lack
    // Other pages under its id competed with its own (another page size, or forged) and
    // were passed over.
    bool Competed = false;
    // A complete file that could not be taken: why (its content fails its id, the name is
    // taken, the disk is full, ...); empty while nothing failed. The window and the page
    // give it in its Chinese form.
    std::string Failure, ChineseFailure;

    std::int32_t AtHand() const { return Pages - static_cast<std::int32_t>(Missing.size()); }
};

// The reports of a reading: its incomplete files and its complete ones, each in the order
// the reading gives them.
struct TReadingReport {
    std::vector<TFileReport> Incomplete, Found;
};

// The report of the reading, with incomplete as its incomplete files (a reading cut short
// gives them apart from the reading).
TReadingReport ReportReading(const TReading& reading, const TFoundFiles& incomplete);
TReadingReport ReportReading(const TReading& reading);

// The label over the window's list of complete files, in one form whatever was read:
// "发现 2 个文件", and "发现 0 个文件" before any reading.
std::string ChineseFoundCount(std::size_t found);

// What the window and the page call a file: its name, or "(文件名未知，标识 <8 hex>)" when no
// block gave it.
std::string ChineseFileLabel(const TFileReport& report);

// What the window's list calls each complete file of the report, in its order: its name,
// and where other files of the list share it, its number among them and its size, so that
// the lines tell them apart: "a.bin（第 2 个，29 字节）".
std::vector<std::string> ChineseListLabels(const TReadingReport& report);

// The Chinese text of one file, a line and the lines of what it lacks or what was rebuilt:
// "a.bin: 3/4 页", "  缺第 2 页", "  第 4 页已损坏（校验不符）", "  恢复组 1 缺第 2, 4 页，再有 1
// 页即可重建" (the group's missing pages, as the command line names them),
// "  ……另有 K 个恢复组缺页", "  第 2 页由恢复页重建", "  同一标识另有别的页（另一种分页或
// 伪造的页），已略过", "  不能保存：<why>"; every line ends in "\n".
std::string ChineseFileText(const TFileReport& report);

// The same as the window's narrow panel shows it: the label on a line of its own, then
// the pages at hand with a complete file's size ("  3/4 页", "  4/4 页，2.8 KB"), then
// the lines of what it lacks or what was rebuilt, as above.
std::string ChinesePanelText(const TFileReport& report);
// The lines of ChinesePanelText after the label's.
std::string ChinesePanelLines(const TFileReport& report);

// A length in bytes as the window and the page show it: "29 字节", "2.8 KB", "100.0 MB".
std::string ChineseSizeText(std::int64_t bytes);

// Two lengths in bytes as they are shown side by side (a file's size and a limit, say): in
// ChineseSizeText's words, or both as exact bytes ("104,857,601 字节") where those words
// would read the same for lengths that differ.
std::pair<std::string, std::string> ChineseSizesApart(std::int64_t first, std::int64_t second);

// "第 2, 4 页由恢复页重建" for a file rebuilt from recovery pages; empty for another.
std::string ChineseRebuiltText(const TFileReport& report);

// The most files of one kind that cannot be taken (incomplete ones; on the page, complete
// ones that failed) that the window and the page list, about a screenful; the others are
// told in one line. A forged thread can claim tens of thousands of such files, and each one
// listed costs a front end lines or a card.
inline constexpr std::size_t kListedAtMost = 20;

// How many of the report's incomplete files are listed: its first kListedAtMost.
std::size_t ListedIncomplete(const TReadingReport& report);

// The labels of the listed incomplete files (ChineseFileLabel), each with "（标识 <8 hex>）"
// after it where another incomplete file has the same label, so that they can be told apart.
std::vector<std::string> ChineseIncompleteLabels(const TReadingReport& report);

// "还有 K 个不完整的文件" for the incomplete files past those listed; empty when every one is.
std::string ChineseUnlistedIncomplete(const TReadingReport& report);

// "还有 K 个不能保存的文件" for the complete files that could not be taken past the first
// kListedAtMost of them; empty when there are no more.
std::string ChineseUnlistedFailures(const TReadingReport& report);

// One entry of the window's panel beside its list: a file's label on a line of its own
// (which the panel may shorten to its width, showing the whole of it as the line's tip),
// then its lines (ChinesePanelLines); an entry without a label is lines alone (the one on
// the incomplete files not listed). Every line ends in "\n".
struct TPanelEntry {
    std::string Label, Lines;
};

// A line of the panel made ready to be wrapped in a narrow panel: each blank beside a figure
// ("2 页", "100.0 MB", "第 4-6 页", "恢复组 1") becomes a no-break space, so that no wrap parts a
// figure from its unit or its word; the blanks of the indent, and those after a comma in a
// list of pages, stay, and a wrap may fall there.
std::string KeepFiguresWhole(const std::string& line);

// The panel's entries for the whole reading: the incomplete files listed first, with the
// line on those that are not, then the complete ones.
std::vector<TPanelEntry> ChinesePanelEntries(const TReadingReport& report);

// What a reading of gathered texts added to the reading before it, file by file (told apart
// by their ids): "新加了：small.bin 第 8-14 页", a line for each file that gained pages (the
// complete files first, then the incomplete ones, each in the reading's order), with
// "，已完整" for one that is complete now; past the first kListedAtMost such files,
// "……另有 K 个文件也有新页"; "这次没有新的页（读到的页都已经有了）" when none gained any.
// Every line ends in "\n".
std::string ChineseAddedText(const TReadingReport& before, const TReadingReport& after);

// The Chinese text of the whole reading, as the window shows it beside its list: its panel
// entries, one after the other, each label on its line (each file in ChinesePanelText).
std::string ChineseReport(const TReadingReport& report);

// What an incomplete file lacks, in the command line's words: "missing pages 2, 5-9", then
// "damaged page 10" (or "damaged pages 10, 12") for pages whose blocks failed their check,
// joined by "; ".
std::string LackingText(const std::vector<std::int32_t>& missing,
                        const std::vector<std::int32_t>& damaged);

// What the recovery pages at hand still lack, in the command line's words: "1 more page of
// recovery group 1 (missing 4, 10) would rebuild the file", groups joined by ", ", pages
// and groups counted from 1; past the groups listed, "... and K more groups". No groups
// give "".
std::string ShortfallText(const TShortfall& shortfall);

// The command line's line (without "zolkattach: " and the line break) for an incomplete
// file: incomplete file "a.bin": missing pages 2; damaged page 4; 1 more page of
// recovery group 1 (missing 2, 4) would rebuild the file.
std::string IncompleteLine(const TFileReport& report);

// The command line's line for a complete file that recovery pages rebuilt: "a.bin": pages
// 2, 4 rebuilt from recovery pages. Empty when none were.
std::string RebuiltLine(const TFileReport& report);

// The command line's line for a file whose pages competed: "a.bin": other pages under its
// id (another page size, or forged) were passed over. Empty for another.
std::string CompetedLine(const TFileReport& report);

// The command line's line for a complete file that could not be taken: its failure, named
// with the file unless the failure names it already. Empty when nothing failed.
std::string FailureLine(const TFileReport& report);

// The window's message for the files of a reading that could not be saved: "以下文件未能
// 保存：" and a line "name：why" for each. Empty when none failed.
std::string ChineseSaveFailures(const TReadingReport& report);
