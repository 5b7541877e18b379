// The content digest that the collector makes on the way: the first uncompressed file whose
// block 0 it loads is digested on the second core while its blocks are loaded, so that
// saving it right after need not digest it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cores/Background.h"
#include "digest/FollowingDigest.h"
#include "format/BlockLayout.h"
#include "format/FileFormat.h"
#include "format/TextCodec.h"
#include "platform/FileIo.h"
#include "platform/TError.h"
#include "reading/Content.h"

// Digests the content of the first uncompressed file whose block 0 the collector loads while
// it loads the file's blocks: each chunk is decoded here as soon as it and every chunk before
// it are loaded, and the second core digests the decoded pieces. When other pages compete
// with the file's (GiveUp), saving the file digests it as usual. Given a folder, the pieces
// are also written there as they are decoded, into a new file that saving the file in that
// folder puts in its place: the disk takes the content while the text is still being
// collected. Content that would grow past the largest file (kMaxFileSize) ends the
// following before that piece is written: saving refuses such a file anyway.
class TInOrderDigest {
public:
    TInOrderDigest() = default;
    explicit TInOrderDigest(std::string writeFolder) : FWriteFolder(std::move(writeFolder)) {}

    bool Following() const { return FDigest != nullptr; }
    // The record followed, if any (it may have been given up since).
    const TFileFormat* Followed() const { return FRecord; }
    // Gives the following up, as when a block changed a chunk already digested: the record
    // may not keep the chunks that were digested.
    void GiveUp() { Stop(); }

    // The collector has filled a place of record, or made its entries: the record is
    // followed on, or followed from now on when no file is yet and its block 0 is in place
    // (plain content only). A place is filled once only, so every chunk digested stays.
    void Loaded(const TFileFormat& record) {
        if (&record == FRecord) {
            if (FDigest)
                Feed();
            return;
        }
        if (FRecord == nullptr && !record.FBlocks.empty() && !record.FBlocks[0].empty() &&
            !record.IsCompressed())
            Start(record);
    }

    // The digest, when the followed file is complete and every chunk of it is digested.
    std::unique_ptr<TContentDigest> Take() {
        if (!FDigest || FNext != FRecord->FBlocks.size() || FRecord->IsCompressed())
            return nullptr;
        if (!FPiece->empty() && !HandPiece())
            return nullptr;
        return std::make_unique<TContentDigest>(*FRecord, std::move(FDigest), std::move(FWritten));
    }

private:
    // Pieces are small, so that the digest starts soon after block 0 is loaded; the decoding
    // may run ahead of it by many of them, as the collector decodes faster than one core
    // digests and should not wait for it.
    static constexpr size_t kPiece = size_t(1) << 20;
    static constexpr size_t kAhead = 16;

    void Start(const TFileFormat& record) {
        FRecord = &record;
        FDigest = std::make_unique<TPieceDigest>(kAhead);
        FPiece = &FDigest->Next();
        if (!FWriteFolder.empty()) {
            try {
                FWritten = std::make_unique<TAtomicFile>(PathIn(FWriteFolder, ".zolk-content"));
            } catch (const TError&) {
                // A folder that cannot take it (missing, say): saving writes as usual.
            }
        }
        Feed();
    }

    // The piece goes to the new file, then to the digest. A file that cannot be written is
    // given up: saving writes the content again and reports the failure then. Content that
    // would grow past the largest file ends the following (false): saving refuses such a
    // file, and no file in the folder grows past what a file can be.
    bool HandPiece() {
        if (FDigest->Bytes() + FPiece->size() > static_cast<std::uint64_t>(kMaxFileSize)) {
            Stop();
            return false;
        }
        if (FWritten) {
            try {
                FWritten->Write(*FPiece);
            } catch (const TError&) {
                FWritten.reset();
            }
        }
        FDigest->Hand();
        return true;
    }

    // Ends the following for good: the record is loaded as any other from now on, and no
    // other file is followed in its place.
    void Stop() {
        FDigest.reset();
        FWritten.reset();
        FPiece = nullptr;
        FNext = 0;
    }

    void Feed() {
        const std::vector<TChunk>& chunks = FRecord->FBlocks;
        for (; FNext < chunks.size() && !chunks[FNext].empty(); ++FNext) {
            FDecoder.Decode(chunks[FNext], *FPiece);
            if (FPiece->size() >= kPiece) {
                if (!HandPiece())
                    return;
                FPiece = &FDigest->Next();
            }
        }
    }

    const std::string FWriteFolder;
    const TFileFormat* FRecord = nullptr;
    std::unique_ptr<TPieceDigest> FDigest;
    std::unique_ptr<TAtomicFile> FWritten;
    std::string* FPiece = nullptr;
    TBase64Decoder FDecoder;
    size_t FNext = 0; // chunks decoded
};
