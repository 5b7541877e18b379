// The content of a complete record, and its saving: the chunks joined, Base64-decoded,
// decompressed when flagged, checked against the file id, written in place of a file only
// once all of it is on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "format/FileFormat.h"

// The digest of a found file's content, made on the second core while the collector loaded
// the file's blocks, so that saving the file right after collecting need not wait for the
// whole content to be digested once more. It speaks for its record as collected: the
// record's chunks must not change before it is used.
class TContentDigest {
public:
    // written, when given, holds the content as it was digested, not yet in its place.
    TContentDigest(const TFileFormat& record, std::unique_ptr<class TPieceDigest> digest,
                   std::unique_ptr<class TAtomicFile> written = nullptr);
    ~TContentDigest();
    TContentDigest(const TContentDigest&) = delete;
    TContentDigest& operator=(const TContentDigest&) = delete;

    const TFileFormat& Record() const { return *FRecord; }
    // The digest as 32 upper-case hex characters; waits for the second core to end it.
    std::string Hex();
    // How many bytes of content it digests: the content's length.
    std::uint64_t Bytes() const { return FBytes; }
    // The new file that holds the content as it was digested, when the collector wrote it
    // on the way; once only (saving puts it in its place).
    std::unique_ptr<class TAtomicFile> TakeWritten();
    bool HasWritten() const { return FWritten != nullptr; }

private:
    const TFileFormat* FRecord;
    std::unique_ptr<class TPieceDigest> FDigest;
    std::unique_ptr<class TAtomicFile> FWritten;
    std::string FHex;
    std::uint64_t FBytes = 0;
};

// Refuses content that cannot be a file: empty (FileEmpty, "文件不能为空！") or above 100 MiB
// (FileTooLarge, "文件太大了，不能超过100M"), judged from the chunks and block 0 alone.
void CheckContentSize(const TFileFormat& record);

// The content without the check against the file id; refuses what cannot be a file.
std::string DecodeContent(const TFileFormat& record);

// Throws TError ""<name>": its content does not match its file id" (in Chinese
// "文件校验失败，内容与文件标识不符：<name>") unless digest, the hex digest of
// the record's content, is its file id.
void CheckContentId(const std::string& digest, const TFileFormat& record);

// The content, checked against the file id. Throws CheckContentId's error when it does not
// match.
std::string RecordContent(const TFileFormat& record);
// The same, where a digest made for this record while it was collected spares digesting
// the content again; one made for another record is not used.
std::string RecordContent(const TFileFormat& record, TContentDigest* digest);

// The length of the record's content, checked against the file id as RecordContent checks
// it, with no more of an uncompressed content held than a piece at a time; a digest made
// for this record while it was collected spares digesting it again. Throws what
// RecordContent throws.
std::int64_t CheckedContentSize(const TFileFormat& record, TContentDigest* digest);

// Whether the record is complete and its content, decoded as saving would, matches its
// file id; false for content that cannot be a file. Holds no more of an uncompressed
// content than a piece at a time.
bool ContentMatchesId(const TFileFormat& record);

// What saving does with a file already at the path.
enum class TSaveMode { Replace, KeepExisting };

// Writes the content to path, replacing any file there only once the whole content is on
// disk and matches the file id. False, with nothing written, when the record is not
// complete. A digest made for this record while it was collected (see CollectWorkingText)
// spares digesting the content again, and the content it wrote on the way, when in path's
// folder, spares writing it; one made for another record is not used. With
// KeepExisting a file already at path stays: one with the same content counts as saved,
// anything else raises "Cannot create file "<path>". File exists".
bool SaveRecord(const TFileFormat& record, const std::string& path, TContentDigest* digest,
                TSaveMode mode);
