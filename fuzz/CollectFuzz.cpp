// The collector over any text: it must end, keep only complete files with distinct ids,
// never hold more chunk entries than the text could fill, and read the Linux form of a
// text exactly as the CR LF form; what it digests on the way must be the content it finds.
// Beside every true page of a file, the text and blocks sealed with the file's id from its
// bytes never cost the file; junk the input chooses at the line ends of a file's pages, as
// forum software adds it against copying, never costs the file either.
// Every found file's name, and the text's start taken as a name, held to Windows' rule is a
// name the rule leaves as it is, at most one byte longer; Linux's rule leaves it alone.
// The tolerant reading over the same text:
// - what the standard reading found comes first and unchanged; every file found is complete
//   and matches its id; no file is both found and incomplete;
// - for a text the standard reading reads completely (and without junk after a page's full
//   block lines), the result is the same as strict;
// - given up whole or handed over in pieces cut anywhere, the text reads the same;
// - the text in a form of the web (UTF-16, HTML, quoted-printable, both), made with the
//   markup, references and line breaks the input chooses, gives back exactly the
//   characters a block may hold that the text itself has.
#include <cstdio>
#include <set>

#include "ChunkViews.h"
#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "FollowedDigest.h"
#include "format/Names.h"
#include "format/TextCodec.h"
#include "FuzzCommon.h"
#include "platform/TError.h"
#include "platform/TextLines.h"
#include "reading/LineJunk.h"
#include "reading/TextForms.h"
#include "SameFiles.h"
#include "WebFormsOf.h"

namespace {

void CheckSafeName(const std::string& name) {
    const std::string windows = SafeFileName(name, TNameSystem::Windows);
    FUZZ_CHECK(SafeFileName(windows, TNameSystem::Windows) == windows);
    FUZZ_CHECK(windows.size() <= name.size() + 1);
    FUZZ_CHECK(SafeFileName(name, TNameSystem::Linux) == name);
}

// The records and their outcome, for comparing two runs.
std::string Summary(const TFoundFiles& files) {
    std::string summary;
    for (const auto& record : files)
        summary += record->FFileId + ":" + std::to_string(record->BlockCount()) + ";";
    return summary;
}

// Reads text through the pipeline: given up whole (and shared by the records found, when
// owned), or in pieces of pieceSize.
TReading Read(const std::string& text, bool strict, std::size_t pieceSize = 0, bool owned = false) {
    TThreadReader reader(strict);
    auto given = std::make_shared<std::string>(text);
    if (pieceSize == 0)
        reader.AddReleasing(given->data(), given->size(), owned ? given : nullptr);
    if (owned)
        given.reset(); // it lives on in the reader alone
    for (std::size_t at = 0; pieceSize > 0 && at < text.size(); at += pieceSize)
        reader.Add(std::string_view(text).substr(at, pieceSize));
    TReading reading;
    reader.Finish(reading);
    return reading;
}

void CheckTolerantReading(const std::string& text, std::size_t pieceSize) {
    TReading strict = Read(text, true);
    TReading tolerant = Read(text, false, 0, true);
    CheckChunkViews(strict.Found);
    CheckChunkViews(tolerant.Found);
    CheckChunkViews(tolerant.Incomplete);
    FUZZ_CHECK(tolerant.Found.size() >= strict.Found.size());
    for (std::size_t i = 0; i < strict.Found.size(); ++i)
        FUZZ_CHECK(tolerant.Found[i]->FFileId == strict.Found[i]->FFileId &&
                   tolerant.Found[i]->FBlocks == strict.Found[i]->FBlocks);
    std::set<std::string> ids;
    for (const auto& record : tolerant.Found) {
        FUZZ_CHECK(record->IsComplete());
        FUZZ_CHECK(ids.insert(record->FFileId).second);
        try {
            FUZZ_CHECK(DigestHex(RecordContent(*record)) == record->FFileId);
        } catch (const TError&) {
            // refused when saved: a file whose content does not match its id
        }
    }
    for (const auto& record : tolerant.Incomplete)
        FUZZ_CHECK(!record->IsComplete() && ids.insert(record->FFileId).second);
    // A file the standard reading saw is found or still incomplete, never lost.
    for (const auto& record : strict.Incomplete)
        FUZZ_CHECK(FindFoundFile(tolerant.Found, record->FFileId) != nullptr ||
                   ids.count(record->FFileId) == 1);
    std::string working = text;
    MakeWorkingText(working);
    // Junk after a page's full block lines calls for the second reading too.
    TLineJunk junk(0);
    junk.Add(text);
    if (strict.Incomplete.empty() && !NeedsTolerance(working) &&
        !DetectTextForm(text).NeedsRawText() && junk.Cuts().empty()) {
        FUZZ_CHECK(SameFiles(tolerant.Found, strict.Found));
        FUZZ_CHECK(tolerant.Incomplete.empty());
    }
    TReading pieces = Read(text, false, pieceSize);
    FUZZ_CHECK(SameFiles(pieces.Found, tolerant.Found));
    FUZZ_CHECK(SameFiles(pieces.Incomplete, tolerant.Incomplete));
}

void CheckFormRoundTrip(std::string_view text, std::uint8_t choice, std::size_t pieceSize) {
    TTextForm form;
    std::string encoded(text);
    if (choice & 1) {
        form.Html = true;
        encoded = AsHtml(encoded, choice % 23 + 2);
    }
    if (choice & 2) {
        form.QuotedPrintable = true;
        encoded = AsQuotedPrintable(encoded, choice % 70 + 6, choice >> 5);
    } else if (choice & 4) {
        form.Encoding = choice & 8 ? TTextEncoding::Utf16Le : TTextEncoding::Utf16Be;
        encoded = AsUtf16(encoded, form.Encoding == TTextEncoding::Utf16Le);
    }
    TAlphabetFilter filter(form);
    std::string kept;
    for (std::size_t at = 0; at < encoded.size(); at += pieceSize)
        filter.Add(std::string_view(encoded).substr(at, pieceSize), kept);
    filter.Finish(kept);
    FUZZ_CHECK(kept == AlphabetOnly(text));
}

// The blocks of a file sealed as the encoder seals them: count blocks of chunks cut from
// payload, block 0 named name.
std::vector<std::string> SealedFile(const std::string& fileId, const std::string& payload,
                                    std::int32_t count, const std::string& name) {
    std::vector<std::string> blocks;
    const size_t size = (payload.size() + count - 1) / count;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string chunk = payload.substr(std::min(payload.size(), i * size), size);
        std::string rest = "01" + fileId + FormatHex(count, 8) + FormatHex(i, 8);
        if (i == 0)
            rest += "00" + FormatHex(static_cast<std::int32_t>(name.size()), 2) + name;
        rest += FormatHex(static_cast<std::int32_t>(chunk.size()), 8) + chunk;
        std::string body = FormatHex(static_cast<std::int32_t>(8 + rest.size() + 32), 8) + rest;
        blocks.push_back(std::string(kBlockMagic) + body + DigestHex(body));
    }
    return blocks;
}

// The input as a stranger's posts beside every true page of a file: its text between the
// pages, and blocks sealed with the file's id from its bytes (chunks, counts and indexes of
// their choosing, names too) after the page of their place or anywhere for other counts.
// The true file is always found whole.
void CheckStrangerBesideTrueFile(std::string_view input) {
    static const std::string content = "the true file's content, " + std::string(300, 't');
    static const std::string fileId = DigestHex(content);
    const std::vector<std::string> pages =
        SealedFile(fileId, Base64Encode(content), 4, Base64Encode("true.txt"));
    std::vector<std::string> after(pages.size());
    std::string anywhere;
    for (size_t at = 0; at + 3 <= input.size() && at < 40 * 16; at += 16) {
        std::string_view piece = input.substr(at, 16);
        auto count = static_cast<std::int32_t>(static_cast<unsigned char>(piece[0]) % 6 + 1);
        auto index = static_cast<std::int32_t>(static_cast<unsigned char>(piece[1]) % count);
        std::string forged =
            SealedFile(fileId, Base64Encode(piece), count, Base64Encode(piece.substr(2, 5)))[index];
        if (count == 4)
            after[index] += forged + "\r\n";
        else
            anywhere += forged + "\r\n";
    }
    std::string text = anywhere;
    for (size_t i = 0; i < pages.size(); ++i)
        text += std::string(input.substr(0, 64)) + "\r\n" + pages[i] + "\r\n" + after[i];
    TFoundFiles found;
    DecodeText(text, found);
    const TFileFormat* record = FindFoundFile(found, fileId);
    FUZZ_CHECK(record != nullptr);
    FUZZ_CHECK(RecordContent(*record) == content);
    TReading reading = Read(text, false);
    record = FindFoundFile(reading.Found, fileId);
    FUZZ_CHECK(record != nullptr && RecordContent(*record) == content);
}

// The pages of a file as posted (banner, 80-character lines, closing line), with the
// input's bytes as anti-copy junk before line breaks that it chooses: letters, digits, "+",
// "/" and blanks, up to 45 of them, copied on Windows or on Linux. The true file is always
// found.
void CheckJunkAtLineEnds(std::string_view input) {
    static const std::string content = "junk-proof content " + std::string(900, 'j');
    static const std::string fileId = DigestHex(content);
    static const char kJunk[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ ";
    std::string pages;
    for (const std::string& block :
         SealedFile(fileId, Base64Encode(content), 3, Base64Encode("junk.txt")))
        pages += PageText(block);
    const bool onLinux = !input.empty() && (input[0] & 1);
    std::string text;
    std::size_t next = 1;
    for (std::size_t at = 0; at < pages.size(); ++at) {
        if (pages.compare(at, 2, "\r\n") != 0) {
            text += pages[at];
            continue;
        }
        if (next < input.size()) {
            auto length = static_cast<std::size_t>(static_cast<unsigned char>(input[next++]) % 46);
            for (; length > 0 && next < input.size(); --length)
                text += kJunk[static_cast<unsigned char>(input[next++]) % (sizeof kJunk - 1)];
        }
        text += onLinux ? "\n" : "\r\n";
        ++at;
    }
    TReading reading = Read(text, false);
    const TFileFormat* record = FindFoundFile(reading.Found, fileId);
    FUZZ_CHECK(record != nullptr && RecordContent(*record) == content);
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
        CheckSafeName(DisplayName(*record));
        if (error.empty() && record->IsComplete()) {
            try {
                std::string content = RecordContent(*record);
                FUZZ_CHECK(static_cast<std::int64_t>(content.size()) <= kMaxFileSize);
            } catch (const TError&) {
            }
        }
    }
    FUZZ_CHECK(entries <= 2 * text.size() / 106 + 1);
    CheckChunkViews(found);
    CheckSafeName(text.substr(0, 300));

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
    // Cut where the input's last bytes say.
    auto last = static_cast<std::uint8_t>(text.empty() ? 0 : text.back());
    auto before = static_cast<std::size_t>(text.size() > 1 ? text[text.size() - 2] & 0x3F : 0);
    CheckTolerantReading(text, before + 1);
    CheckFormRoundTrip(text, last, before + 1);
    CheckStrangerBesideTrueFile(text);
    CheckJunkAtLineEnds(text);
    return 0;
}
