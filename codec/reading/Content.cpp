#include "reading/Content.h"

#include <cstdint>
#include <vector>

#include "cores/Background.h"
#include "digest/FollowingDigest.h"
#include "format/Compression.h"
#include "format/Names.h"
#include "format/TextCodec.h"
#include "MD5Op.h"
#include "platform/FileIo.h"
#include "platform/TError.h"

TContentDigest::TContentDigest(const TFileFormat& record, std::unique_ptr<TPieceDigest> digest,
                               std::unique_ptr<TAtomicFile> written)
    : FRecord(&record), FDigest(std::move(digest)), FWritten(std::move(written)) {}

std::unique_ptr<TAtomicFile> TContentDigest::TakeWritten() {
    return std::move(FWritten);
}

TContentDigest::~TContentDigest() = default;

std::string TContentDigest::Hex() {
    if (FDigest) {
        FHex = FDigest->Finish();
        FBytes = FDigest->Bytes();
        FDigest.reset();
    }
    return FHex;
}

namespace {

// How many bytes the chunks decode to: Base64 decoding ends at the first character outside
// the alphabet.
std::int64_t DecodedSize(const std::vector<TChunk>& chunks) {
    std::int64_t characters = 0;
    for (const TChunk& chunk : chunks) {
        size_t valid = 0;
        while (valid < chunk.size() && IsBase64Character(chunk[valid]))
            ++valid;
        characters += static_cast<std::int64_t>(valid);
        if (valid < chunk.size())
            break;
    }
    return characters * 6 / 8;
}

} // namespace

void CheckContentSize(const TFileFormat& record) {
    if (record.IsCompressed()) {
        if (record.FOriginalSize <= 0)
            throw FileEmpty();
        if (record.FOriginalSize > kMaxFileSize)
            throw FileTooLarge();
        return;
    }
    // Counted only where the plain bound leaves a doubt: payloads of a real file start with
    // two alphabet characters and give at most 3 bytes for every 4 of them.
    const std::vector<TChunk>& chunks = record.FBlocks;
    std::int64_t total = 0;
    for (const TChunk& chunk : chunks)
        total += static_cast<std::int64_t>(chunk.size());
    bool startsWell = !chunks.empty() && chunks[0].size() >= 2 && IsBase64Character(chunks[0][0]) &&
                      IsBase64Character(chunks[0][1]);
    if (startsWell && total * 6 / 8 <= kMaxFileSize)
        return;
    std::int64_t size = DecodedSize(chunks);
    if (size == 0)
        throw FileEmpty();
    if (size > kMaxFileSize)
        throw FileTooLarge();
}

std::string DecodeContent(const TFileFormat& record) {
    CheckContentSize(record);
    size_t total = 0;
    for (const TChunk& chunk : record.FBlocks)
        total += chunk.size();
    std::string content;
    content.reserve(total / 4 * 3 + 3);
    // Decoding chunk by chunk gives the same bytes as decoding the joined text.
    TBase64Decoder decoder;
    for (const TChunk& chunk : record.FBlocks)
        decoder.Decode(chunk, content);
    if (record.IsCompressed())
        content = DecompressText(content, record.FOriginalSize);
    return content;
}

// Blocks of different encodings of one file share its id; joined, they would give
// something else than the file, and the digest tells.
void CheckContentId(const std::string& digest, const TFileFormat& record) {
    if (digest != record.FFileId)
        throw TError("\"" + DisplayName(record) + "\": its content does not match its file id",
                     "文件校验失败，内容与文件标识不符：" + DisplayName(record));
}

std::string RecordContent(const TFileFormat& record) {
    std::string content = DecodeContent(record);
    CheckContentId(DigestHex(content), record);
    return content;
}

std::string RecordContent(const TFileFormat& record, TContentDigest* digest) {
    if (!digest || &digest->Record() != &record)
        return RecordContent(record);
    std::string content = DecodeContent(record);
    CheckContentId(digest->Hex(), record);
    return content;
}

namespace {

// Bytes of content written at a time while saving (and digested on the second core where no
// digest was made while collecting) as the next piece is decoded, so that the content is
// never held whole and its buffers are reused while still warm.
constexpr size_t kSavePiece = size_t(4) << 20;

// Writes the Base64 chunks decoded, a piece at a time, to file when there is one, handing
// each piece to digest as well when there is one.
void WriteDecoded(const std::vector<TChunk>& chunks, TAtomicFile* file, TPieceDigest* digest) {
    std::string own;
    std::string* piece = digest ? &digest->Next() : &own;
    auto handOn = [&] {
        if (digest)
            digest->Hand();
        if (file)
            file->Write(*piece);
        if (digest)
            piece = &digest->Next();
        else
            piece->clear();
    };
    TBase64Decoder decoder;
    for (const TChunk& chunk : chunks) {
        decoder.Decode(chunk, *piece);
        if (piece->size() >= kSavePiece)
            handOn();
    }
    if (!piece->empty())
        handOn();
    if (file)
        file->Sync(); // the disk catches up while the digest ends
}

} // namespace

bool ContentMatchesId(const TFileFormat& record) {
    if (!record.IsComplete())
        return false;
    try {
        // A small content is digested here whole; a large one a piece at a time beside the
        // decoding.
        std::size_t characters = 0;
        for (const TChunk& chunk : record.FBlocks)
            characters += chunk.size();
        if (record.IsCompressed() || characters / 4 * 3 <= kSavePiece)
            return DigestHex(DecodeContent(record)) == record.FFileId;
        CheckContentSize(record);
        TPieceDigest pieces;
        WriteDecoded(record.FBlocks, nullptr, &pieces);
        return pieces.Finish() == record.FFileId;
    } catch (const TError&) {
        return false;
    }
}

std::int64_t CheckedContentSize(const TFileFormat& record, TContentDigest* digest) {
    if (record.IsCompressed())
        return static_cast<std::int64_t>(RecordContent(record).size());
    CheckContentSize(record);
    if (digest && &digest->Record() == &record) {
        CheckContentId(digest->Hex(), record);
        return static_cast<std::int64_t>(digest->Bytes());
    }
    TPieceDigest pieces;
    WriteDecoded(record.FBlocks, nullptr, &pieces);
    CheckContentId(pieces.Finish(), record);
    return static_cast<std::int64_t>(pieces.Bytes());
}

bool SaveRecord(const TFileFormat& record, const std::string& path, TContentDigest* digest,
                TSaveMode mode) {
    if (!record.IsComplete())
        return false;
    const bool replace = mode == TSaveMode::Replace;
    // The new file takes the target's place only when the content's digest matches.
    if (record.IsCompressed()) { // DecodeContent refuses what cannot be a file
        std::string content = DecodeContent(record);
        std::string hex;
        TBackground check([&] { hex = DigestHex(content); });
        TAtomicFile file(path);
        file.Write(content);
        file.Sync();
        check.Join();
        CheckContentId(hex, record);
        file.Commit(replace);
        return true;
    }
    CheckContentSize(record);
    const bool ours = digest && &digest->Record() == &record;
    if (std::unique_ptr<TAtomicFile> written = ours ? digest->TakeWritten() : nullptr;
        written && written->InFolderOf(path)) {
        CheckContentId(digest->Hex(), record);
        written->SetTarget(path);
        written->Commit(replace);
        return true;
    }
    TAtomicFile file(path);
    if (ours) {
        WriteDecoded(record.FBlocks, &file, nullptr);
        CheckContentId(digest->Hex(), record);
    } else {
        TPieceDigest pieces;
        WriteDecoded(record.FBlocks, &file, &pieces);
        CheckContentId(pieces.Finish(), record);
    }
    file.Commit(replace);
    return true;
}

bool TFileFormat::SaveToFile(const std::string& path) const {
    return SaveRecord(*this, path, nullptr, TSaveMode::Replace);
}
