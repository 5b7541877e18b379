/*
 * Turns page lists and recovery shortfalls into the short English phrases shown to the user.
 * PageRanges does the wording of number lists, and LackingText and ShortfallText build their
 * sentences on it. Block indices count from 0 and page numbers from 1, so indices pass through
 * PageNumbers before they are printed.
 */
#include "reading/Report.h"

#include <algorithm>
#include <iterator>

std::string PageRanges(const std::vector<std::int32_t>& pages) {
    std::string text;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
        // Only a step of exactly one extends the run, so a repeated number would start a new part.
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(pages[i]);
        if (last > i)
            text += "-" + std::to_string(pages[last]);
        i = last + 1;
    }
    return text;
}

bool HasName(const TFileFormat& record) {
    return !record.FFileName.empty() || (!record.FBlocks.empty() && !record.FBlocks[0].empty());
}

std::vector<std::int32_t> PageNumbers(std::vector<std::int32_t> indices) {
    for (std::int32_t& index : indices)
        ++index;
    return indices;
}

std::vector<std::int32_t> AbsentPages(const std::vector<std::int32_t>& missing,
                                      const std::vector<std::int32_t>& damaged) {
    std::vector<std::int32_t> absent;
    // set_difference needs both lists in ascending order; a damaged page that is not in missing is
    // ignored.
    std::set_difference(missing.begin(), missing.end(), damaged.begin(), damaged.end(),
                        std::back_inserter(absent));
    return absent;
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
        // group.Group and group.Missing count from 0: group 0 with missing 3 and 9 reads "recovery
        // group 1 (missing 4, 10)".
        text += std::to_string(group.More) + (group.More == 1 ? " more page" : " more pages") +
                " of recovery group " + std::to_string(group.Group + 1) + " (missing " +
                PageRanges(PageNumbers(group.Missing)) + ")";
    }
    if (shortfall.MoreGroups > 0)
        text += " ... and " + std::to_string(shortfall.MoreGroups) + " more groups";
    // The closing words are added only to a text that names something, so an empty shortfall stays
    // "".
    return text.empty() ? text : text + " would rebuild the file";
}
