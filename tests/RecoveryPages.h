// A file posted with recovery pages, for the tests of every front end: its data pages as
// the encoder writes them, and recovery pages made for them from the record a reader
// collects. Free of any test framework.
#pragma once

#include <string>
#include <vector>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "TestFiles.h"

// A file's pages, and the recovery pages made for them from its collected record.
struct TPostedFile {
    std::string Content;
    std::vector<std::string> DataPages, RecoveryPages;
    TRecoveryPlan Plan;
    std::string FileId;

    TPostedFile(const std::string& folder, const std::string& name, std::string content,
                std::int32_t pageSize, std::int32_t asked, bool compressed = false)
        : Content(std::move(content)) {
        std::string path = folder + "/" + name;
        WriteTestFile(path, Content);
        TFileFormat encoded;
        encoded.FFileName = path;
        encoded.SetCompressed(compressed);
        encoded.EncodeFile(pageSize);
        std::string clean;
        for (const TChunk& block : encoded.FBlocks) {
            DataPages.push_back(PageText(block));
            clean += DataPages.back();
        }
        // The record as a reader collects it holds the chunks and block 0's fields.
        TThreadReader reader(true);
        reader.Add(clean);
        TReading reading;
        reader.Finish(reading);
        const TFileFormat& record = *reading.Found.at(0);
        FileId = record.FFileId;
        std::string payload;
        for (const TChunk& chunk : record.FBlocks)
            payload += chunk;
        TRecoverySource source;
        source.FileId = record.FFileId;
        source.PageSize = static_cast<std::int32_t>(record.FBlocks[0].size());
        source.Chunks = CutPayload(payload, source.PageSize);
        source.Flags = record.FFlags;
        source.Name = Base64Encode(record.FFileName);
        source.OriginalSize = record.FOriginalSize;
        Plan = PlanRecovery(record.BlockCount(), asked);
        for (const std::string& block : MakeRecoveryBlocks(source, Plan))
            RecoveryPages.push_back(PageText(block));
    }
};

// Recovery pages for a file's pages with one data chunk put in place of the true one:
// sealed, with the file's id and geometry and a payload digest of their own, as a forger
// makes them.
inline std::vector<std::string> ForgedRecoveryPages(const TPostedFile& file, std::size_t forged) {
    std::string clean;
    for (const std::string& page : file.DataPages)
        clean += page;
    TThreadReader reader(true);
    reader.Add(clean);
    TReading reading;
    reader.Finish(reading);
    const TFileFormat& record = *reading.Found.at(0);
    std::vector<std::string> chunks = ChunkTexts(record.FBlocks);
    for (char& c : chunks.at(forged))
        c = c == 'Q' ? 'R' : 'Q';
    TRecoverySource source;
    source.FileId = record.FFileId;
    source.PageSize = static_cast<std::int32_t>(chunks[0].size());
    std::string payload;
    for (const std::string& chunk : chunks)
        payload += chunk;
    source.Chunks = CutPayload(payload, source.PageSize);
    source.Flags = record.FFlags;
    source.Name = Base64Encode(record.FFileName);
    source.OriginalSize = record.FOriginalSize;
    std::vector<std::string> pages;
    for (const std::string& block : MakeRecoveryBlocks(source, file.Plan))
        pages.push_back(PageText(block));
    return pages;
}

// A page with one character of its block changed, so that its digest fails.
inline std::string DamagedPage(std::string page) {
    std::size_t at = page.find("\r\n") + 2 + 150;
    page[at] = page[at] == 'A' ? 'B' : 'A';
    return page;
}

// A sealed recovery block of a couple of hundred characters, of file id "CC...C", that
// claims a file of claimed data pages in claimed groups of one page, as a forger may write
// it.
inline std::string ClaimingRecoveryBlock(std::int32_t claimed) {
    std::string body = FormatHex(0, 8) + "01" + std::string(32, 'C') + FormatHex(claimed, 8) +
                       FormatHex(1, 8) + FormatHex(claimed, 8) + FormatHex(claimed, 8) + "01" +
                       FormatHex(0, 8) + "00" + std::string(32, 'D') + "00" + "07YS50eHQ" +
                       FormatHex(2, 8) + "AA";
    body.replace(0, 8, FormatHex(static_cast<std::int32_t>(body.size() + 32), 8));
    return std::string(kRecoveryMagic) + body + DigestHex(body);
}
