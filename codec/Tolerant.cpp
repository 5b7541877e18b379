#include "Tolerant.h"

#include <algorithm>

#include "BlockCheck.h"
#include "BlockLayout.h"
#include "MagicSearch.h"
#include "TextCodec.h"

namespace {

std::size_t LoadedPages(const TFileFormat& record) {
    return record.FBlocks.size() - MissingPages(record).size();
}

// The record with this file id in files, as an iterator, or files.end().
TFoundFiles::iterator FindById(TFoundFiles& files, const std::string& fileId) {
    return std::find_if(files.begin(), files.end(),
                        [&](const auto& record) { return record->FFileId == fileId; });
}

} // namespace

bool NeedsTolerance(std::string_view working) {
    // The magics inside a candidate's length are the collector's to judge, and a clean
    // thread's are all candidates: the search goes from one to the end of the next, and
    // touches little more than the fields it reads.
    for (std::size_t at = FindMagic(working, 0); at != std::string_view::npos;) {
        std::string_view body;
        std::int32_t length = 0;
        if (!BlockCandidate(working, at, body, length))
            return true;
        at = FindMagic(working, at + kLengthField.Offset + static_cast<std::size_t>(length));
    }
    return false;
}

std::string AlphabetOnly(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (IsBase64Character(c))
            kept += c;
    return kept;
}

void AddTolerantReading(std::string alphabetOnly, TFoundFiles& found, TFoundFiles& incomplete) {
    TFoundFiles more;
    TFoundFiles moreIncomplete = CollectWorkingText(std::move(alphabetOnly), more);
    for (auto& record : more) {
        if (FindFoundFile(found, record->FFileId) != nullptr)
            continue;
        auto partial = FindById(incomplete, record->FFileId);
        if (partial != incomplete.end())
            incomplete.erase(partial);
        found.push_back(std::move(record));
    }
    for (auto& record : moreIncomplete) {
        if (FindFoundFile(found, record->FFileId) != nullptr)
            continue;
        auto partial = FindById(incomplete, record->FFileId);
        if (partial == incomplete.end())
            incomplete.push_back(std::move(record));
        else if (LoadedPages(*record) > LoadedPages(**partial))
            *partial = std::move(record);
    }
}
