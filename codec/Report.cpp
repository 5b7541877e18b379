/*
 * Writes page numbers as short ranges and checks a record for its first block.
 */
#include "Report.h"

std::string PageRanges(const std::vector<std::int32_t>& pages) {
    std::string text;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
        // For 5, 6, 7, 9, last stops at 7: "5-7" is written and i goes on at 9.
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
    return !record.FBlocks.empty() && !record.FBlocks[0].empty();
}
