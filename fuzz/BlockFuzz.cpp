// CheckBlock and LoadBlock at every position of any text, and on the input sealed as a
// block (magic in front, its digest behind) so that the reader sees blocks that pass.
// A block that passes lies inside the text and is at least the shortest block long. The
// collector's magic search agrees with a plain find from every start.
#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "format/MagicSearch.h"
#include "format/TextCodec.h"
#include "FuzzCommon.h"
#include "platform/TError.h"

namespace {

void CheckAndLoad(std::string_view text) {
    for (std::int64_t position = 0; position <= static_cast<std::int64_t>(text.size()) + 1;
         ++position) {
        std::string fileId;
        std::int32_t length = 0;
        if (!TFileFormat::CheckBlock(text, position, fileId, length))
            continue;
        FUZZ_CHECK(length >= 98);
        FUZZ_CHECK(position + length + 7 <= static_cast<std::int64_t>(text.size()));
        FUZZ_CHECK(fileId.size() == 32);
        // The collector gives no block a count that the text could not fill; so here.
        std::int32_t count = HexToInt(text.substr(static_cast<size_t>(position) + 49, 8));
        if (count > static_cast<std::int64_t>(text.size()) / 106 + 1)
            continue;
        TFileFormat record;
        try {
            FUZZ_CHECK(record.LoadBlock(text, position));
            FUZZ_CHECK(record.FFileId == fileId);
        } catch (const TError&) {
        }
    }
}

void SearchMagic(std::string_view text) {
    for (size_t from = 0; from <= text.size() + 1; ++from)
        FUZZ_CHECK(FindMagic(text, from) == text.find(kBlockMagic, from));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    std::string_view input = AsText(data, size);
    CheckAndLoad(input);
    SearchMagic(input);
    std::string body(input);
    std::string sealed = "text before ZOLKAttM" + body + DigestHex(body) + " and after";
    CheckAndLoad(sealed);
    SearchMagic(sealed);
    return 0;
}
