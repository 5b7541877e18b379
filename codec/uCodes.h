// The attachment codec: the text codec of the block format (Base64 and hex fields), the
// attachment record TFileFormat with the block reader, the encoder and the collector.
//
// Texts and data are byte strings (std::string) with an explicit length; positions in a
// text, as the block format counts them, are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- Text codec ---------------------------------------------------------------------

// Standard Base64 (RFC 4648) without "=" padding and without line breaks: n bytes give
// exactly ceil(8n / 6) characters.
std::string Base64Encode(std::string_view data);
// Appends the Base64 of data to text.
void Base64EncodeTo(std::string_view data, std::string& text);

// Decodes Base64 up to the first character outside the alphabet ("=", blanks, line
// breaks, any non-ASCII byte); that character and all after it are ignored. Fewer than 8
// bits left at the end are dropped. Never fails.
std::string Base64Decode(std::string_view text);

// Decodes Base64 handed over in pieces exactly as Base64Decode decodes the pieces joined.
class TBase64Decoder {
public:
    // Appends the bytes that the piece completes to output.
    void Decode(std::string_view piece, std::string& output);

private:
    std::uint32_t FBits = 0; // pending bits, the oldest highest
    int FBitCount = 0;       // how many bits are pending (0 to 7 between calls)
    bool FStopped = false;   // a character outside the alphabet has been met
};

// The value as an unsigned 32-bit number in upper-case hex, padded on the left with 0 to
// width digits; a value that needs more digits is written in full, never cut.
std::string FormatHex(std::int32_t value, int width);

// Reads the whole text, up to its first NUL, as a hex number of 1 or more digits in
// either case. Anything else (empty text, blanks, signs, prefixes, a value above 32 bits)
// gives -1. Values from 80000000 up read as the negative number with the same bits.
std::int32_t HexToInt(std::string_view text);

// ---- Attachment record --------------------------------------------------------------

// The magic that opens every block.
inline constexpr std::string_view kBlockMagic = "ZOLKAttM";

// The largest file the tool carries: 100 MiB.
inline constexpr std::int64_t kMaxFileSize = 104857600;

// One file carried as text. Encoding: one record holds the block texts of the file.
// Collecting: one record per file id holds one payload chunk per block index, empty
// until that block has been loaded.
class TFileFormat {
public:
    std::vector<std::string> FBlocks;
    std::uint8_t FVersion = 1;
    std::string FFileId;            // 32 upper-case hex: block digest of the content
    std::uint8_t FFlags = 0;        // bit 0 compressed, bit 1 extra field
    std::string FExtraField;        // 32 characters, only when bit 1 is set
    std::string FFileName;          // encoding: the source path (UTF-8); collecting: GBK name
    std::int32_t FOriginalSize = 0; // content length before compression (when bit 0)

    virtual ~TFileFormat() = default;

    void SetCompressed(bool flag);
    bool IsCompressed() const { return (FFlags & 1) != 0; }
    bool HasExtraField() const { return (FFlags & 2) != 0; }

    // Validates the block whose magic would stand at position (1-based) in text: the
    // magic, a length of at least 98 that keeps the block inside the text, the digest,
    // version 1, an index inside the block count, and fields that agree with the length
    // (the chunk ends where the digest begins). On true, fileId and length receive the block's file
    // id and its length L (the block is L + 8 characters long). Changes nothing and never throws.
    static bool CheckBlock(std::string_view text, std::int64_t position, std::string& fileId,
                           std::int32_t& length);

    // Parses the block at position, which has passed CheckBlock, into this record. Throws
    // TError "List index out of bounds (<i>)" when the block index lies outside its count.
    bool LoadBlock(std::string_view text, std::int64_t position);

    // Encoding (see Encoder.cpp).
    bool EncodeFile(std::int32_t pageSize);
    // The same, handing each block to sealed, in order, on this thread as soon as it is final,
    // so that its page can go out while later blocks are still being digested.
    bool EncodeFile(std::int32_t pageSize,
                    const std::function<void(const std::string& block)>& sealed);
    std::int32_t BlockCount() const { return static_cast<std::int32_t>(FBlocks.size()); }
    const std::string& GetBlock(std::int32_t index) const;

    // Collecting: true when there is at least one chunk and none is empty.
    bool IsComplete() const;
    // The file content: chunks joined, Base64-decoded, decompressed when flagged, and
    // checked against the file id. Throws TError when the content does not match.
    std::string GetContent() const;
    // The same content without the check against the file id.
    std::string DecodedContent() const;
    // Refuses content that cannot be a file: empty ("文件不能为空！") or above 100 MiB
    // ("文件太大了，不能超过100M"), judged from the chunks and block 0 alone.
    void CheckContentSize() const;
    // Writes the content to path, replacing any file there only once the whole content is
    // on disk. False, with nothing written, when the record is not complete.
    bool SaveToFile(const std::string& path) const;
    // The same, taking the content's digest from digest when digest was made for this record
    // (see CollectWorkingText) instead of digesting the content again. With KeepExisting a
    // file already at path stays: one with the same content counts as saved, anything else
    // raises "Cannot create file "<path>". File exists".
    enum class TSaveMode { Replace, KeepExisting };
    bool SaveToFile(const std::string& path, class TContentDigest* digest,
                    TSaveMode mode = TSaveMode::Replace) const;

    // Compression: one zlib stream (level 9) and back to exactly originalSize bytes.
    static std::string CompressText(std::string_view data);
    static std::string DecompressText(std::string_view data, std::int32_t originalSize);
};

// ---- Collector ----------------------------------------------------------------------

// The found files: an ordered list that owns its records.
using TFoundFiles = std::vector<std::unique_ptr<TFileFormat>>;

// Collects the files whose blocks stand in text (in any order, repeated, with any text
// between): empties foundFiles and fills it with the complete files, in the order in
// which the first valid block of each was met. Line breaks must be CR LF. Returns the
// incomplete files that were seen, in the same order. A block whose index lies outside its
// count fails its check and is passed over like any other, so a run always ends normally.
TFoundFiles DecodeText(std::string_view text, TFoundFiles& foundFiles);

// The working text of a text with CR LF line breaks: every CR LF removed, left to right;
// a CR or an LF that stands alone stays.
std::string RemoveCrLf(std::string_view text);

// Turns a text copied on Linux, whose line breaks may be LF alone, into the working text in
// place: the same as RemoveCrLf after every bare LF has become CR LF. Every LF goes, and
// with it a CR that stands right before it.
void MakeWorkingText(std::string& text);

// Builds the working text from the text handed over in pieces of any size, each piece
// read once: the result is MakeWorkingText of the pieces joined. A CR at the end of a piece
// waits for the next one to tell whether an LF follows it.
class TWorkingTextBuilder {
public:
    TWorkingTextBuilder();
    ~TWorkingTextBuilder();
    // Room for a working text of up to size characters, made ready by the second core ahead
    // of the writing.
    void Reserve(std::size_t size);
    void Add(std::string_view piece);
    std::string Take();

private:
    void WaitForRoom();

    std::string FText;
    bool FHeldCr = false;
    std::unique_ptr<class TBackground> FPreparing;
};

// DecodeText over a working text (line breaks already removed), which it takes over.
TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles);

// The digest of a found file's content, made on the second core while the collector loaded
// the file's blocks, so that saving the file right after collecting need not wait for the
// whole content to be digested once more. It speaks for its record as collected: the
// record's chunks must not change before it is used.
class TContentDigest {
public:
    TContentDigest(const TFileFormat& record, std::unique_ptr<class TPieceDigest> digest);
    ~TContentDigest();
    TContentDigest(const TContentDigest&) = delete;
    TContentDigest& operator=(const TContentDigest&) = delete;

    const TFileFormat& Record() const { return *FRecord; }
    // The digest as 32 upper-case hex characters; waits for the second core to end it.
    std::string Hex();

private:
    const TFileFormat* FRecord;
    std::unique_ptr<class TPieceDigest> FDigest;
    std::string FHex;
};

// CollectWorkingText that also digests, on the second core, the content of the first
// uncompressed file whose block 0 it loads: each chunk as soon as it and every chunk before
// it are loaded, so that a file whose blocks come in order is digested as it is collected.
// digest receives that digest when the file is found complete and every chunk that was
// digested is still the one the file holds; otherwise it is left empty.
TFoundFiles CollectWorkingText(std::string working, TFoundFiles& foundFiles,
                               std::unique_ptr<TContentDigest>& digest);

// Keeps the complete records in foundFiles and returns the incomplete ones, each in the
// order they had.
TFoundFiles PruneIncomplete(TFoundFiles& foundFiles);

// The first record with exactly this file id, or nullptr.
TFileFormat* FindFoundFile(const TFoundFiles& foundFiles, std::string_view fileId);

// The name under which a found file is shown and written (UTF-8): the GBK name of block 0
// converted, cut after its last "\", "/" or ":", with control characters replaced by "_".
// A name that is then empty, "." or ".." becomes the file id; leading dots of any other
// become "_", so that no hidden file is made.
std::string DisplayName(const TFileFormat& record);

// The 1-based numbers of the pages that a collected record is missing.
std::vector<std::int32_t> MissingPages(const TFileFormat& record);

// ---- Pages --------------------------------------------------------------------------

// The text of one page as it is posted: the banner line, the block in lines of 80
// characters and a closing line of 80 "=", every line ending in CR LF.
std::string PageText(std::string_view block);
