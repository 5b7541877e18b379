#include "ReadingReport.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace {

// The length the content of a complete record has, as its blocks give it: the original
// size of a compressed one, the bytes its Base64 decodes to for a plain one (six bits a
// character, padding at the end of the last chunk counted off). Nothing is decoded: a
// forged record may show a size its content does not have, and is refused when taken.
std::int64_t BlocksContentSize(const TFileFormat& record) {
    if (record.IsCompressed())
        return record.FOriginalSize;
    // For the one chunk "aGVsbG8=" there are 8 characters, 1 of them padding, so (8 - 1) * 6 / 8
    // gives 5 bytes; the division drops the bits left over.
    std::int64_t characters = 0;
    for (const TChunk& chunk : record.FBlocks)
        characters += static_cast<std::int64_t>(chunk.size());
    // back() needs at least one block, so this function is for complete records only.
    std::string_view last = record.FBlocks.back();
    std::int64_t padding = 0;
    for (auto at = last.rbegin(); at != last.rend() && *at == '=' && padding < 2; ++at)
        ++padding;
    return (characters - padding) * 6 / 8;
}

TFileReport ReportOf(const TFileFormat& record, const TReading& reading, bool complete) {
    TFileReport report;
    report.FileId = record.FFileId;
    if (complete || HasName(record))
        report.Name = DisplayName(record);
    report.Pages = record.BlockCount();
    if (complete)
        report.Size = BlocksContentSize(record);
    if (!complete) {
        report.Missing = MissingPages(record);
        report.Damaged = reading.DamagedOf(record);
    }
    report.Competed = reading.Competed(record.FFileId);
    if (const TRecoveryReport* recovery = reading.RecoveryOf(record.FFileId)) {
        report.Rebuilt = PageNumbers(recovery->Rebuilt);
        report.Shortfall = recovery->Shortfall;
    }
    return report;
}

} // namespace

std::string ChineseFileLabel(const TFileReport& report) {
    return report.Name.empty() ? "(文件名未知，标识 " + report.FileId.substr(0, 8) + ")"
                               : report.Name;
}

std::vector<std::string> ChineseListLabels(const TReadingReport& report) {
    std::map<std::string, int> named; // how many files have each name
    for (const TFileReport& file : report.Found)
        ++named[ChineseFileLabel(file)];
    std::map<std::string, int> counted; // of those, how many were labelled so far
    std::vector<std::string> labels;
    for (const TFileReport& file : report.Found) {
        const std::string label = ChineseFileLabel(file);
        if (named[label] < 2) {
            labels.push_back(label);
            continue;
        }
        labels.push_back(label + "（第 " + std::to_string(++counted[label]) + " 个" +
                         (file.Size >= 0 ? "，" + ChineseSizeText(file.Size) : std::string()) +
                         "）");
    }
    return labels;
}

TReadingReport ReportReading(const TReading& reading, const TFoundFiles& incomplete) {
    TReadingReport report;
    for (const auto& record : incomplete)
        report.Incomplete.push_back(ReportOf(*record, reading, false));
    for (const auto& record : reading.Found)
        report.Found.push_back(ReportOf(*record, reading, true));
    return report;
}

TReadingReport ReportReading(const TReading& reading) {
    return ReportReading(reading, reading.Incomplete);
}

namespace {

std::string PagesAtHand(const TFileReport& report) {
    return std::to_string(report.AtHand()) + "/" + std::to_string(report.Pages) + " 页";
}

// The lines of what a file lacks or what was rebuilt.
std::string ChineseFileDetails(const TFileReport& report) {
    std::string text;
    std::vector<std::int32_t> absent = AbsentPages(report.Missing, report.Damaged);
    if (!absent.empty())
        text += "  缺第 " + PageRanges(absent) + " 页\n";
    if (!report.Damaged.empty())
        text += "  第 " + PageRanges(report.Damaged) + " 页已损坏（校验不符）\n";
    for (const TGroupShortfall& group : report.Shortfall.Groups)
        text += "  恢复组 " + std::to_string(group.Group + 1) + " 缺第 " +
                PageRanges(PageNumbers(group.Missing)) + " 页，再有 " + std::to_string(group.More) +
                " 页即可重建\n";
    if (report.Shortfall.MoreGroups > 0)
        text += "  ……另有 " + std::to_string(report.Shortfall.MoreGroups) + " 个恢复组缺页\n";
    if (!report.Rebuilt.empty())
        text += "  " + ChineseRebuiltText(report) + "\n";
    if (report.Competed)
        text += "  同一标识另有别的页（另一种分页或伪造的页），已略过\n";
    if (!report.ChineseFailure.empty())
        text += "  不能保存：" + report.ChineseFailure + "\n";
    return text;
}

} // namespace

std::string ChineseFoundCount(std::size_t found) {
    return "发现 " + std::to_string(found) + " 个文件";
}

std::string ChineseFileText(const TFileReport& report) {
    return ChineseFileLabel(report) + ": " + PagesAtHand(report) + "\n" +
           ChineseFileDetails(report);
}

std::string ChinesePanelText(const TFileReport& report) {
    return ChineseFileLabel(report) + "\n" + ChinesePanelLines(report);
}

std::string ChinesePanelLines(const TFileReport& report) {
    // The size is left out at -1, the mark of an incomplete file, while an empty complete file
    // still shows 0 字节.
    return "  " + PagesAtHand(report) +
           (report.Size >= 0 ? "，" + ChineseSizeText(report.Size) : std::string()) + "\n" +
           ChineseFileDetails(report);
}

std::string ChineseSizeText(std::int64_t bytes) {
    if (bytes < 1024)
        return std::to_string(bytes) + " 字节";
    const bool mega = bytes >= (std::int64_t(1) << 20);
    // One decimal, rounded: tenths of the unit.
    const std::int64_t unit = mega ? std::int64_t(1) << 20 : 1024;
    // Adding half a unit before dividing rounds to the nearest tenth. 2000 bytes give (20000 +
    // 512) / 1024 = 20, shown as 2.0 KB; keeping tenths in one integer lets the rounding carry
    // into the whole part.
    const std::int64_t tenths = (bytes * 10 + unit / 2) / unit;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (mega ? " MB" : " KB");
}

namespace {

// A length in bytes with a comma between each three digits: "104,857,601 字节".
std::string ChineseExactSize(std::int64_t bytes) {
    std::string digits = std::to_string(bytes);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3;
         at > (digits[0] == '-' ? 1 : 0); at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " 字节";
}

} // namespace

std::pair<std::string, std::string> ChineseSizesApart(std::int64_t first, std::int64_t second) {
    std::string a = ChineseSizeText(first), b = ChineseSizeText(second);
    if (a == b && first != second)
        return {ChineseExactSize(first), ChineseExactSize(second)};
    return {a, b};
}

std::string ChineseRebuiltText(const TFileReport& report) {
    if (report.Rebuilt.empty())
        return "";
    return "第 " + PageRanges(report.Rebuilt) + " 页由恢复页重建";
}

std::size_t ListedIncomplete(const TReadingReport& report) {
    return std::min(report.Incomplete.size(), kListedAtMost);
}

std::vector<std::string> ChineseIncompleteLabels(const TReadingReport& report) {
    std::map<std::string, std::size_t> named;
    for (const TFileReport& file : report.Incomplete)
        ++named[ChineseFileLabel(file)];
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < ListedIncomplete(report); ++i) {
        const TFileReport& file = report.Incomplete[i];
        std::string label = ChineseFileLabel(file);
        if (named[label] > 1)
            label += "（标识 " + file.FileId.substr(0, 8) + "）";
        labels.push_back(std::move(label));
    }
    return labels;
}

std::string ChineseUnlistedIncomplete(const TReadingReport& report) {
    const std::size_t unlisted = report.Incomplete.size() - ListedIncomplete(report);
    return unlisted ? "还有 " + std::to_string(unlisted) + " 个不完整的文件" : std::string();
}

std::string ChineseUnlistedFailures(const TReadingReport& report) {
    const auto failed = static_cast<std::size_t>(
        std::count_if(report.Found.begin(), report.Found.end(),
                      [](const TFileReport& file) { return !file.Failure.empty(); }));
    return failed > kListedAtMost
               ? "还有 " + std::to_string(failed - kListedAtMost) + " 个不能保存的文件"
               : std::string();
}

std::string KeepFiguresWhole(const std::string& line) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string kept;
    kept.reserve(line.size() + line.size() / 2);
    bool indent = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        indent = indent && c == ' ';
        const bool beside = !indent && c == ' ' && i > 0 && i + 1 < line.size() &&
                            (digit(line[i - 1]) || (digit(line[i + 1]) && line[i - 1] != ','));
        if (beside)
            kept += "\u00A0";
        else
            kept += c;
    }
    return kept;
}

std::vector<TPanelEntry> ChinesePanelEntries(const TReadingReport& report) {
    std::vector<TPanelEntry> entries;
    auto add = [&](const TFileReport& file) {
        entries.push_back({ChineseFileLabel(file), ChinesePanelLines(file)});
    };
    for (std::size_t i = 0; i < ListedIncomplete(report); ++i)
        add(report.Incomplete[i]);
    if (std::string unlisted = ChineseUnlistedIncomplete(report); !unlisted.empty())
        entries.push_back({std::string(), unlisted + "\n"});
    for (const TFileReport& file : report.Found)
        add(file);
    return entries;
}

namespace {

// The pages of a file at hand, in order.
std::vector<std::int32_t> PagesHeld(const TFileReport& report) {
    std::vector<std::int32_t> missing = report.Missing;
    std::sort(missing.begin(), missing.end());
    std::vector<std::int32_t> held;
    auto next = missing.begin();
    for (std::int32_t page = 1; page <= report.Pages; ++page) {
        while (next != missing.end() && *next < page)
            ++next;
        if (next == missing.end() || *next != page)
            held.push_back(page);
    }
    return held;
}

} // namespace

std::string ChineseAddedText(const TReadingReport& before, const TReadingReport& after) {
    std::map<std::string, const TFileReport*> earlier;
    for (const auto* files : {&before.Incomplete, &before.Found})
        for (const TFileReport& file : *files)
            earlier.emplace(file.FileId, &file);
    std::string text;
    std::size_t gained = 0;
    for (const auto* files : {&after.Found, &after.Incomplete})
        for (const TFileReport& file : *files) {
            std::vector<std::int32_t> added = PagesHeld(file);
            if (auto was = earlier.find(file.FileId); was != earlier.end()) {
                const std::vector<std::int32_t> held = PagesHeld(*was->second);
                std::vector<std::int32_t> fresh;
                std::set_difference(added.begin(), added.end(), held.begin(), held.end(),
                                    std::back_inserter(fresh));
                added = std::move(fresh);
            }
            if (added.empty() || ++gained > kListedAtMost)
                continue;
            text += "新加了：" + ChineseFileLabel(file) + " 第 " + PageRanges(added) + " 页" +
                    (file.Missing.empty() ? "，已完整\n" : "\n");
        }
    if (gained > kListedAtMost)
        text += "……另有 " + std::to_string(gained - kListedAtMost) + " 个文件也有新页\n";
    return gained ? text : "这次没有新的页（读到的页都已经有了）\n";
}

std::string ChineseReport(const TReadingReport& report) {
    std::string text;
    for (const TPanelEntry& entry : ChinesePanelEntries(report))
        text += (entry.Label.empty() ? std::string() : entry.Label + "\n") + entry.Lines;
    return text;
}

std::string LackingText(const std::vector<std::int32_t>& missing,
                        const std::vector<std::int32_t>& damaged) {
    std::string text;
    std::vector<std::int32_t> absent = AbsentPages(missing, damaged);
    if (!absent.empty())
        text = "missing pages " + PageRanges(absent);
    if (!damaged.empty())
        text += (text.empty() ? "" : "; ") +
                std::string(damaged.size() == 1 ? "damaged page " : "damaged pages ") +
                PageRanges(damaged);
    return text;
}

std::string ShortfallText(const TShortfall& shortfall) {
    std::string text;
    for (const TGroupShortfall& group : shortfall.Groups) {
        text += text.empty() ? "" : ", ";
        text += std::to_string(group.More) + (group.More == 1 ? " more page" : " more pages") +
                " of recovery group " + std::to_string(group.Group + 1) + " (missing " +
                PageRanges(PageNumbers(group.Missing)) + ")";
    }
    if (shortfall.MoreGroups > 0)
        text += " ... and " + std::to_string(shortfall.MoreGroups) + " more groups";
    return text.empty() ? text : text + " would rebuild the file";
}

std::string IncompleteLine(const TFileReport& report) {
    // The id is given in full here, where the Chinese label cuts it to its first 8 characters.
    std::string line =
        "incomplete file " +
        (report.Name.empty() ? "(id " + report.FileId + ")" : "\"" + report.Name + "\"") + ": " +
        LackingText(report.Missing, report.Damaged);
    if (!report.Shortfall.Empty())
        line += "; " + ShortfallText(report.Shortfall);
    return line;
}

std::string RebuiltLine(const TFileReport& report) {
    if (report.Rebuilt.empty())
        return "";
    return "\"" + report.Name + "\": pages " + PageRanges(report.Rebuilt) +
           " rebuilt from recovery pages";
}

std::string CompetedLine(const TFileReport& report) {
    if (!report.Competed)
        return "";
    std::string file =
        report.Name.empty() ? "(id " + report.FileId + ")" : "\"" + report.Name + "\"";
    return file + ": other pages under its id (another page size, or forged) were passed over";
}

std::string FailureLine(const TFileReport& report) {
    // The name is searched for anywhere in the message, so a failure that already quotes it isn't
    // prefixed twice. An empty name is found in any string, and the message then goes out as it
    // is.
    if (report.Failure.empty() || report.Failure.find(report.Name) != std::string::npos)
        return report.Failure;
    return "\"" + report.Name + "\": " + report.Failure;
}

std::string ChineseSaveFailures(const TReadingReport& report) {
    std::string text;
    for (const TFileReport& file : report.Found)
        if (!file.ChineseFailure.empty())
            text += "\n" + file.Name + "：" + file.ChineseFailure;
    // Each entry begins with its own line break, so the heading stands on a line by itself and the
    // text doesn't end in a break.
    return text.empty() ? text : "以下文件未能保存：" + text;
}
