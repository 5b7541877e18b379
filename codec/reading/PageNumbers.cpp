#include "reading/PageNumbers.h"

#include <algorithm>
#include <iterator>

std::string PageRanges(const std::vector<std::int32_t>& pages) {
    std::string text;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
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
    std::set_difference(missing.begin(), missing.end(), damaged.begin(), damaged.end(),
                        std::back_inserter(absent));
    return absent;
}
