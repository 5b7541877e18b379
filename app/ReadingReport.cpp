#include "ReadingReport.h"

namespace {

TFileReport ReportOf(const TFileFormat& record, const TReading& reading, bool complete) {
    TFileReport report;
    report.FileId = record.FFileId;
    if (complete || HasName(record))
        report.Name = DisplayName(record);
    report.Pages = record.BlockCount();
    if (!complete) {
        report.Missing = MissingPages(record);
        report.Damaged = reading.DamagedOf(record);
    }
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

std::string ChineseFileText(const TFileReport& report) {
    std::string text = ChineseFileLabel(report) + ": " + std::to_string(report.AtHand()) + "/" +
                       std::to_string(report.Pages) + " 页\n";
    std::vector<std::int32_t> absent = AbsentPages(report.Missing, report.Damaged);
    if (!absent.empty())
        text += "  缺第 " + PageRanges(absent) + " 页\n";
    if (!report.Damaged.empty())
        text += "  第 " + PageRanges(report.Damaged) + " 页已损坏（校验不符）\n";
    for (const TGroupShortfall& group : report.Shortfall.Groups)
        text += "  恢复组 " + std::to_string(group.Group + 1) + " 还差 " +
                std::to_string(group.More) + " 页\n";
    if (report.Shortfall.MoreGroups > 0)
        text += "  ……另有 " + std::to_string(report.Shortfall.MoreGroups) + " 个恢复组缺页\n";
    if (!report.Rebuilt.empty())
        text += "  " + ChineseRebuiltText(report) + "\n";
    if (!report.Failure.empty())
        text += "  不能保存：" + report.Failure + "\n";
    return text;
}

std::string ChineseRebuiltText(const TFileReport& report) {
    if (report.Rebuilt.empty())
        return "";
    return "第 " + PageRanges(report.Rebuilt) + " 页由恢复页重建";
}

std::string ChineseReport(const TReadingReport& report) {
    std::string text;
    for (const TFileReport& file : report.Incomplete)
        text += ChineseFileText(file);
    for (const TFileReport& file : report.Found)
        text += ChineseFileText(file);
    return text;
}

std::string IncompleteLine(const TFileReport& report) {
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

std::string FailureLine(const TFileReport& report) {
    if (report.Failure.empty() || report.Failure.find(report.Name) != std::string::npos)
        return report.Failure;
    return "\"" + report.Name + "\": " + report.Failure;
}

std::string ChineseSaveFailures(const TReadingReport& report) {
    std::string text;
    for (const TFileReport& file : report.Found)
        if (!file.Failure.empty())
            text += "\n" + file.Name + "：" + file.Failure;
    return text.empty() ? text : "以下文件未能保存：" + text;
}
