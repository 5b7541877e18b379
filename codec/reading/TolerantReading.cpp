#include "reading/TolerantReading.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "format/BlockCheck.h"
#include "format/BlockLayout.h"
#include "format/MagicSearch.h"
#include "format/TextCodec.h"
#include "recovery/Recovery.h"

namespace {

std::size_t LoadedPages(const TFileFormat& record) {
    return record.FBlocks.size() - MissingPages(record).size();
}

// A page that a candidate stands for: its file and number, and its file's page count.
struct TPageSeen {
    std::string_view FileId;
    std::int32_t Count, Index;
    bool operator<(const TPageSeen& other) const {
        return std::tie(FileId, Index) < std::tie(other.FileId, other.Index);
    }
};

// Whether some file has fewer pages among the candidates than one of them counts: a page
// whose marker the line breaks or markup of the text cut apart, or one never posted.
bool SomePageUnseen(std::vector<TPageSeen>& seen) {
    std::sort(seen.begin(), seen.end());
    for (std::size_t first = 0; first < seen.size();) {
        std::size_t end = first;
        std::int64_t pages = 0, count = 0;
        for (; end < seen.size() && seen[end].FileId == seen[first].FileId; ++end) {
            pages += end == first || seen[end].Index != seen[end - 1].Index;
            count = std::max<std::int64_t>(count, seen[end].Count);
        }
        if (pages < count)
            return true;
        first = end;
    }
    return false;
}

} // namespace

TToleranceNeed ToleranceNeed(std::string_view working) {
    TToleranceNeed need;
    // The magics inside a candidate's length are the collector's to judge, and a clean
    // thread's are all candidates: the search goes from one to the end of the next, and
    // touches little more than the fields it reads.
    std::vector<TPageSeen> seen;
    std::vector<std::string_view> recoveryFiles;
    for (std::size_t at = FindAnyMarker(working, 0); at != std::string_view::npos;) {
        auto magic = static_cast<std::int64_t>(at);
        if (working.compare(at, kRecoveryMagic.size(), kRecoveryMagic) == 0) {
            // Recovery blocks, after a file's data pages, are for the second reading.
            recoveryFiles.push_back(BlockFieldAt(working, magic, kFileIdField));
            at = FindAnyMarker(working, at + kRecoveryMagic.size());
            continue;
        }
        std::string_view body;
        std::int32_t length = 0;
        if (!BlockCandidate(working, at, body, length)) {
            need.Damaged = true;
            return need;
        }
        seen.push_back({BlockFieldAt(working, magic, kFileIdField),
                        BlockNumberAt(working, magic, kCountField),
                        BlockNumberAt(working, magic, kIndexField)});
        at = FindAnyMarker(working, at + kLengthField.Offset + static_cast<std::size_t>(length));
    }
    // A text without a single block may still hold some that every line break, blank or
    // markup cut apart.
    if (seen.empty()) {
        need.Damaged = !working.empty();
        return need;
    }
    // Sorted by file id from here on.
    bool pageUnseen = SomePageUnseen(seen);
    // A file known by its recovery blocks alone lost every data page.
    bool recoveryAlone =
        std::any_of(recoveryFiles.begin(), recoveryFiles.end(), [&](std::string_view id) {
            return !std::binary_search(
                seen.begin(), seen.end(), TPageSeen{id, 0, -1},
                [](const TPageSeen& a, const TPageSeen& b) { return a.FileId < b.FileId; });
        });
    need.PagesMissing = pageUnseen || recoveryAlone;
    need.Recovery = !recoveryFiles.empty();
    return need;
}

bool NeedsTolerance(std::string_view working) {
    return ToleranceNeed(working).Any();
}

std::string AlphabetOnly(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (IsBase64Character(c))
            kept += c;
    return kept;
}

void TTolerantTexts::Add(std::string_view piece, std::size_t workingAt) {
    if (!FOpen) {
        FTexts.emplace_back();
        FTexts.back().WorkingBegin = workingAt;
        FTexts.back().Junk.emplace(workingAt);
        FOpen = true;
    }
    TText& text = FTexts.back();
    text.Junk->Add(piece);
    if (!text.Told) {
        std::size_t take = std::min(piece.size(), kFormHead - text.Head.size());
        text.Head.append(piece.substr(0, take));
        if (text.Head.size() < kFormHead)
            return;
        Tell(text);
        piece.remove_prefix(take);
    }
    if (text.Filter)
        text.Filter->Add(piece, text.Alphabet);
}

void TTolerantTexts::Tell(TText& text) {
    text.Told = true;
    text.Form = DetectTextForm(text.Head);
    if (text.Form.NeedsRawText()) {
        text.Filter.emplace(text.Form);
        text.Filter->Add(text.Head, text.Alphabet);
    }
    text.Head = std::string();
}

void TTolerantTexts::EndText() {
    if (!FOpen)
        return;
    FOpen = false;
    TText& text = FTexts.back();
    if (!text.Told)
        Tell(text);
    if (text.Filter)
        text.Filter->Finish(text.Alphabet);
}

bool TTolerantTexts::AnyRawForm() {
    EndText();
    return std::any_of(FTexts.begin(), FTexts.end(),
                       [](const TText& text) { return text.Filter.has_value(); });
}

bool TTolerantTexts::AnyLineJunk() const {
    return std::any_of(FTexts.begin(), FTexts.end(),
                       [](const TText& text) { return text.Junk && !text.Junk->Cuts().empty(); });
}

std::string TTolerantTexts::Take(std::string_view working) {
    EndText();
    std::string alphabet;
    for (std::size_t i = 0; i < FTexts.size(); ++i) {
        TText& text = FTexts[i];
        if (text.Filter) {
            if (alphabet.empty())
                alphabet = std::move(text.Alphabet);
            else
                alphabet += text.Alphabet;
            text.Alphabet = std::string();
            continue;
        }
        // Its part of the working text: HTML reads there too, its line breaks aside.
        std::size_t begin = std::min(text.WorkingBegin, working.size());
        std::size_t end = i + 1 < FTexts.size() ? FTexts[i + 1].WorkingBegin : working.size();
        std::string_view part = working.substr(begin, std::max(end, begin) - begin);
        TTextForm form;
        form.Html = text.Form.Html || HasHtmlMarks(part);
        TAlphabetFilter filter(form);
        // Plain text reads without the junk after its full block lines; HTML says itself
        // what the page hides.
        std::size_t from = begin;
        if (!form.Html && text.Junk)
            for (const auto& [cutBegin, cutEnd] : text.Junk->Cuts()) {
                if (cutBegin < from || cutEnd > begin + part.size())
                    continue;
                filter.Add(working.substr(from, cutBegin - from), alphabet);
                from = cutEnd;
            }
        filter.Add(working.substr(from, begin + part.size() - from), alphabet);
        filter.Finish(alphabet);
    }
    FTexts.clear();
    return alphabet;
}

void AddTolerantReading(std::string alphabetOnly, TFoundFiles& found, TFoundFiles& incomplete,
                        std::vector<TDamagedPage>* damaged, std::vector<std::string>* competing) {
    TFoundFiles more;
    TFoundFiles moreIncomplete =
        CollectWorkingText(std::move(alphabetOnly), more, damaged, competing);
    // The files of both readings by id, so that the merge stays linear in their number.
    std::unordered_set<std::string> foundIds;
    for (const auto& record : found)
        foundIds.insert(record->FFileId);
    std::unordered_map<std::string, std::size_t> partialAt;
    for (std::size_t i = 0; i < incomplete.size(); ++i)
        partialAt.emplace(incomplete[i]->FFileId, i);
    for (auto& record : more) {
        if (!foundIds.insert(record->FFileId).second)
            continue;
        auto partial = partialAt.find(record->FFileId);
        if (partial != partialAt.end())
            incomplete[partial->second].reset(); // complete now: taken out below
        found.push_back(std::move(record));
    }
    for (auto& record : moreIncomplete) {
        if (foundIds.count(record->FFileId) != 0)
            continue;
        auto partial = partialAt.find(record->FFileId);
        if (partial == partialAt.end()) {
            partialAt.emplace(record->FFileId, incomplete.size());
            incomplete.push_back(std::move(record));
        } else if (LoadedPages(*record) > LoadedPages(*incomplete[partial->second])) {
            incomplete[partial->second] = std::move(record);
        }
    }
    std::erase_if(incomplete, [](const auto& record) { return record == nullptr; });
}
