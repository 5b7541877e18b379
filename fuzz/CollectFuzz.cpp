// The collector over any text: it must end, keep only complete files with distinct ids,
// never hold more chunk entries than the text could fill, and read the Linux form of a
// text exactly as the CR LF form; what it digests on the way must be the content it finds.
#include <set>

#include "FollowedDigest.h"
#include "FuzzCommon.h"
#include "MD5Op.h"
#include "TError.h"
#include "TextLines.h"
#include "uCodes.h"

namespace {

// The records and their outcome, for comparing two runs.
std::string Summary(const TFoundFiles& files) {
    std::string summary;
    for (const auto& record : files)
        summary += record->FFileId + ":" + std::to_string(record->BlockCount()) + ";";
    return summary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(AsText(data, size));
    TFoundFiles found, again;
    std::string error, errorAgain;
    try {
        TFoundFiles incomplete = DecodeText(ToCrLf(text), found);
        for (const auto& record : incomplete)
            FUZZ_CHECK(!record->IsComplete());
    } catch (const TError& fault) {
        error = fault.what();
    }
    std::set<std::string> ids;
    std::size_t entries = 0;
    for (const auto& record : found) {
        FUZZ_CHECK(error.empty() ? record->IsComplete() : true);
        FUZZ_CHECK(ids.insert(record->FFileId).second);
        entries += record->FBlocks.size();
        if (error.empty() && record->IsComplete()) {
            try {
                std::string content = record->GetContent();
                FUZZ_CHECK(static_cast<std::int64_t>(content.size()) <= kMaxFileSize);
            } catch (const TError&) {
            }
        }
    }
    FUZZ_CHECK(entries <= 2 * text.size() / 106 + 1);

    std::string working = text;
    MakeWorkingText(working);
    // Built from pieces (cut where the input's first byte says: small pieces, or large ones
    // that the line-break kernel takes groups of), the same working text.
    TWorkingTextBuilder builder;
    auto first = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
    size_t cut = first < 0x80 ? first % 17 + 1 : (first - 0x80) * 8 + 1;
    for (size_t start = 0; start < text.size(); start += cut)
        builder.Add(std::string_view(text).substr(start, cut));
    FUZZ_CHECK(builder.Take() == working);
    // The run that digests a file on the way collects the same; its digest, when it hands one
    // over, is that of one of the files found, as they stand.
    std::unique_ptr<TContentDigest> digest;
    try {
        CollectWorkingText(std::move(working), again, digest);
    } catch (const TError& fault) {
        errorAgain = fault.what();
    }
    FUZZ_CHECK(error == errorAgain);
    FUZZ_CHECK(Summary(found) == Summary(again));
    if (digest) {
        FUZZ_CHECK(errorAgain.empty());
        CheckFollowedDigest(*digest, again);
    }
    return 0;
}
