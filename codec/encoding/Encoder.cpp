// The encoder: one file becomes the block texts of its pages.
#include "encoding/Encoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cores/Background.h"
#include "digest/FollowingDigest.h"
#include "digest/MD5Lanes.h"
#include "encoding/ByteSource.h"
#include "format/Compression.h"
#include "format/Names.h"
#include "format/TextCodec.h"
#include "MD5Op.h"
#include "platform/CodePage.h"
#include "platform/FsPath.h"
#include "platform/MemoryPages.h"
#include "platform/TError.h"
#include "recovery/Recovery.h"

namespace {

// The name field has a two-digit length, so it holds at most 255 Base64 characters, the
// Base64 of 191 bytes.
constexpr size_t kMaxNameBytes = 191;

// The GBK name for the name field, shortened at a character boundary when its GBK form
// exceeds what the field holds.
std::string NameFieldBytes(const std::string& path) {
    std::string name = ShortenName(ValidUtf8(BareName(path)), kMaxNameBytes,
                                   [](const std::string& n) { return Utf8ToGbk(n).size(); });
    return Utf8ToGbk(name);
}

// Blocks built between two looks at how far the id's digest is, when the content is given
// back behind them.
constexpr size_t kGiveBackEvery = 128;

// Gives the content's memory back to the system up to needed (where the next block's chunk
// starts with its Base64 group), once the digest has passed it; givenBack is how far it was
// given back before, and the result how far it is now. Only whole stretches of 2 MiB at
// their boundaries go, so that no huge page of the content is split.
std::size_t GiveBackBehind(std::string_view content, std::size_t givenBack,
                           TFollowingDigest& digest, std::size_t needed) {
    constexpr std::uintptr_t kStretch = std::uintptr_t(2) << 20;
    const std::size_t behind = std::min(needed, digest.WaitFor(needed));
    const auto base = reinterpret_cast<std::uintptr_t>(content.data());
    const std::uintptr_t begin = (base + givenBack + kStretch - 1) / kStretch * kStretch;
    const std::uintptr_t end = (base + behind) / kStretch * kStretch;
    if (end <= begin)
        return givenBack;
    ReleasePages(reinterpret_cast<char*>(begin), reinterpret_cast<char*>(end));
    return end - base;
}

// What the blocks of one encoding share.
struct TBlockFields {
    const TFileFormat* Record = nullptr; // version, flags
    std::string Name;                    // the name field text
    std::int32_t OriginalSize = 0;       // of a compressed file
    std::string_view Data;               // the bytes whose Base64 is the payload
    std::int64_t PayloadSize = 0;        // characters of that Base64
    std::int32_t PageSize = 0;
    std::int32_t Count = 0;
};

// Appends characters [first, first + count) of the Base64 of data to text. They are made
// from the whole 3-byte groups around them, so no payload string is ever built.
void AppendPayload(std::string_view data, std::int64_t first, std::int64_t count, std::string& text,
                   std::string& scratch) {
    auto byteStart = static_cast<size_t>(first / 4 * 3);
    size_t byteEnd = std::min(data.size(), static_cast<size_t>((first + count + 3) / 4 * 3));
    const std::string_view bytes = data.substr(byteStart, byteEnd - byteStart);
    if (first % 4 == 0) {
        // The chunk starts on a group of four characters (as with any page size that is a
        // multiple of 4): encoded straight into the block, up to three characters too many
        // cut off again.
        const size_t start = text.size();
        Base64EncodeTo(bytes, text);
        text.resize(start + static_cast<size_t>(count));
        return;
    }
    scratch.clear();
    Base64EncodeTo(bytes, scratch);
    text.append(scratch, static_cast<size_t>(first % 4), static_cast<size_t>(count));
}

// Block i without its digest: the magic, then the body that the digest will cover.
std::string BlockBody(const TBlockFields& fields, std::int32_t i, std::string& scratch) {
    const TFileFormat& record = *fields.Record;
    std::int64_t first = std::int64_t(i) * fields.PageSize;
    auto chunkLength = static_cast<std::int32_t>(
        std::min<std::int64_t>(fields.PageSize, fields.PayloadSize - first));
    // The encoder writes no extra field: of the flags only compression shapes block 0.
    std::size_t fileFields =
        i == 0 ? FileFieldsWidth(record.IsCompressed() ? 1 : 0, fields.Name.size()) : 0;
    std::int32_t length = BlockLength(fileFields, static_cast<std::size_t>(chunkLength));
    auto number = [](std::int32_t value, std::size_t width) {
        return FormatHex(value, static_cast<int>(width));
    };
    std::string block;
    // Room for the whole block, and for the three characters the chunk may have over.
    block.reserve(kLengthField.Offset + static_cast<size_t>(length) + 3);
    block += kBlockMagic;                                  /* magic */
    block += number(length, kLengthField.Width);           /* L */
    block += number(record.FVersion, kVersionField.Width); /* version */
    block.append(kFileIdField.Width, '0');                 /* file id, put in by SealBlocks */
    block += number(fields.Count, kCountField.Width);      /* N */
    block += number(i, kIndexField.Width);                 /* i */
    if (i == 0) {
        block += number(record.FFlags, kFlagsWidth); /* flags */
        block += number(static_cast<std::int32_t>(fields.Name.size()), kNameLengthWidth); /* n */
        block += fields.Name;                                                             /* name */
        if (record.IsCompressed())
            block += number(fields.OriginalSize, kOriginalSizeWidth); /* original size */
    }
    block += number(chunkLength, kChunkLengthWidth);                /* c */
    AppendPayload(fields.Data, first, chunkLength, block, scratch); /* chunk */
    return block;
}

// Puts the file id into blocks [begin, end) and then their digests, made side by side.
void SealBlocks(const std::string& fileId, std::vector<std::string>& blocks, size_t begin,
                size_t end) {
    std::vector<std::string_view> bodies;
    for (size_t i = begin; i < end; ++i) {
        blocks[i].replace(kFileIdField.Offset, kFileIdField.Width, fileId); /* file id */
        bodies.push_back(std::string_view(blocks[i]).substr(kBlockMagic.size()));
    }
    std::vector<TDigestValue> digests(bodies.size());
    DigestMany(bodies.data(), bodies.size(), DigestsOf(digests));
    for (size_t i = begin; i < end; ++i)
        blocks[i] += DigestToHex(digests[i - begin].data()); /* digest */
}

// Blocks sealed between two reports of progress to the thread that hands them over.
constexpr size_t kSealBatch = 64;

// Which batches are sealed, for the thread that hands them over to wait on. A mutex and a
// condition variable, not an atomic's wait: that lost wake-ups with some standard libraries.
class TSealedBatches {
public:
    explicit TSealedBatches(size_t batches) : FSealed(batches, false) {}

    void Mark(size_t batch) {
        {
            std::lock_guard lock(FMutex);
            FSealed[batch] = true;
        }
        FChanged.notify_all();
    }

    bool IsSealed(size_t batch) {
        std::lock_guard lock(FMutex);
        return FSealed[batch];
    }

    void WaitFor(size_t batch) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FSealed[batch]; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<bool> FSealed;
};

// Seals every block and hands each to sealed in order. Both cores seal batches, each taking
// the next one nobody has taken; this one hands the blocks over in order, and seals a batch
// itself whenever the next one to hand over is not sealed yet. What handing over costs
// against sealing depends on where the pages go, so neither core gets a fixed share: the
// second core seals ahead while handing over is the slower part, and both seal while it is
// not.
void SealInOrder(const std::string& fileId, std::vector<std::string>& blocks,
                 const std::function<void(const std::string&)>& sealed) {
    const size_t count = blocks.size();
    const size_t batches = (count + kSealBatch - 1) / kSealBatch;
    auto batchEnd = [&](size_t batch) { return std::min(count, (batch + 1) * kSealBatch); };
    TSealedBatches ready(batches);
    std::atomic<size_t> next{0}; // the first batch nobody has taken
    std::atomic<bool> failed{false};
    std::atomic<bool> stop{false};
    auto seal = [&](size_t batch) {
        SealBlocks(fileId, blocks, batch * kSealBatch, batchEnd(batch));
        ready.Mark(batch);
    };
    std::optional<TBackground> second;
    if (count >= 16)
        second.emplace([&] {
            size_t batch = 0;
            try {
                while (!stop && (batch = next.fetch_add(1)) < batches)
                    seal(batch);
            } catch (...) {
                // This one may be waiting for the batch that failed.
                failed = true;
                ready.Mark(batch);
                throw;
            }
        });
    try {
        for (size_t batch = 0; batch < batches; ++batch) {
            while (!ready.IsSealed(batch)) {
                size_t taken = next.fetch_add(1);
                if (taken < batches)
                    seal(taken);
                else
                    ready.WaitFor(batch); // the second core is sealing it
            }
            if (failed)
                break; // Join raises what went wrong
            for (size_t i = batch * kSealBatch; i < batchEnd(batch); ++i)
                sealed(blocks[i]);
        }
    } catch (...) {
        stop = true; // the second core stops after its batch; second's end waits for it
        throw;
    }
    if (second)
        second->Join();
}

} // namespace

void CheckSourceFile(const std::string& path) {
    std::error_code failed;
    std::filesystem::file_status status = std::filesystem::status(FsPath(path), failed);
    if (failed || !std::filesystem::exists(status) || std::filesystem::is_directory(status))
        throw TError("File not found: \"" + path + "\"", "文件未找到");
    if (!std::filesystem::is_regular_file(status))
        throw TError("\"" + BareName(path) + "\" is not a regular file and cannot be encoded",
                     "“" + BareName(path) + "”不是普通文件，不能编码");
}

void EncodeRecord(TFileFormat& record, std::int32_t pageSize, const TSealedBlock& sealed,
                  const TEncodeWatch& watch) {
    TFileSource source(record.FFileName);
    EncodeSource(record, source, pageSize, sealed, watch);
}

void EncodeSource(TFileFormat& record, TByteSource& source, std::int32_t pageSize,
                  const TSealedBlock& sealed, const TEncodeWatch& watch,
                  const TMadeElsewhere& made) {
    // A page must carry at least one character; 0 or less would give no block at all.
    if (pageSize < 1)
        throw TError("Invalid page size: " + std::to_string(pageSize) +
                         " (a page carries at least one character)",
                     "分页大小设置错误");
    auto check = [&] {
        if (watch.Cancelled != nullptr && watch.Cancelled->load(std::memory_order_relaxed))
            throw TCancelled();
    };
    auto report = [&](int percent) {
        if (watch.Progress)
            watch.Progress(percent);
    };
    // Shares of the whole: reading (with the id's digest beside it), compressing, building
    // the pages, sealing them.
    const int readShare = record.IsCompressed() ? 30 : 50;
    // The file id is one long serial digest: the second core makes it as the file is read,
    // while this one compresses and builds the pages with room for the id. The content is
    // declared first, so that whatever ends the encoding, the digest has stopped before the
    // content goes.
    std::unique_ptr<TFollowingDigest> digest;
    const std::string_view content =
        source.Read([&](const char* data, std::size_t done, std::size_t total) {
            if (!digest && made.FileId.empty())
                digest = std::make_unique<TFollowingDigest>(data);
            if (digest)
                digest->Advance(done);
            check();
            report(static_cast<int>(readShare * done / total));
        });
    TBlockFields fields;
    fields.Name = Base64Encode(NameFieldBytes(source.Name()));
    std::string compressed;
    std::int32_t originalSize = record.FOriginalSize;
    if (record.IsCompressed()) {
        originalSize = static_cast<std::int32_t>(content.size());
        compressed = made.Compress ? made.Compress(content) : CompressText(content);
        check();
        report(60);
    }
    fields.Record = &record;
    fields.OriginalSize = originalSize;
    fields.Data = record.IsCompressed() ? std::string_view(compressed) : std::string_view(content);
    fields.PayloadSize = (static_cast<std::int64_t>(fields.Data.size()) * 8 + 5) / 6;
    fields.PageSize = pageSize;
    fields.Count = static_cast<std::int32_t>((fields.PayloadSize + pageSize - 1) / pageSize);
    std::vector<std::string> blocks(static_cast<size_t>(fields.Count));
    std::string scratch;
    // A plain content that the source lets go is given back behind the pages built from
    // it, once the id's digest has passed it too: the content and its pages are never held
    // whole side by side. The pages wait for the digest, as they would at its end anyway.
    const bool giveBack = !record.IsCompressed() && source.MayGiveBack() && digest;
    std::size_t givenBack = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (giveBack && i % kGiveBackEvery == 0 && i > 0) {
            check();
            report(readShare + static_cast<int>((70 - readShare) * i / blocks.size()));
            givenBack =
                GiveBackBehind(content, givenBack, *digest,
                               static_cast<std::size_t>(std::int64_t(i) * pageSize / 4 * 3));
        }
        blocks[i] = BlockBody(fields, static_cast<std::int32_t>(i), scratch);
    }
    check();
    report(70);
    std::string fileId = digest ? digest->Finish(content.size()) : made.FileId;
    if (sealed) {
        SealInOrder(fileId, blocks, sealed);
    } else {
        // In slices, so that progress is heard and a raised flag stops the sealing soon.
        constexpr size_t kSlices = 20;
        const size_t slice = (blocks.size() + kSlices - 1) / kSlices;
        for (size_t start = 0; start < blocks.size(); start += slice) {
            check();
            const size_t end = std::min(blocks.size(), start + slice);
            ParallelFor(end - start, [&](size_t begin, size_t stop) {
                SealBlocks(fileId, blocks, start + begin, start + stop);
            });
            report(static_cast<int>(70 + 30 * end / blocks.size()));
        }
    }
    // The record changes only now, when nothing can stop the encoding any more.
    if (record.IsCompressed())
        record.FOriginalSize = originalSize;
    record.FFileId = std::move(fileId);
    record.FBlocks = OwnChunks(std::move(blocks));
}

std::vector<std::string> RecoveryBlocksOf(const TFileFormat& encoded, std::int32_t asked) {
    if (asked < 1 || encoded.FBlocks.empty())
        return {};
    // The chunks and block 0's fields, where the blocks' own layout places them.
    TRecoverySource source;
    source.FileId = encoded.FFileId;
    for (const TChunk& block : encoded.FBlocks) {
        TBlockLayout layout = ReadLayout(block, 0);
        source.Chunks.push_back(BlockFieldAt(block, layout.Chunk, layout.ChunkLength));
    }
    std::string_view first = encoded.FBlocks.front();
    TBlockLayout layout = ReadLayout(first, 0);
    source.PageSize = layout.ChunkLength;
    source.Flags = encoded.FFlags;
    source.ExtraField = encoded.FExtraField;
    source.Name = std::string(BlockFieldAt(first, layout.Name, layout.NameLength));
    source.OriginalSize = encoded.FOriginalSize;
    const TRecoveryPlan plan = PlanRecovery(encoded.BlockCount(), asked);
    const std::int64_t each = RecoveryBlockCharacters(source);
    if (each * plan.Blocks() > kMostRecoveryText)
        throw TError("Too many recovery pages: " + std::to_string(plan.Blocks()) + " pages of " +
                         std::to_string(each) + " characters would take " +
                         std::to_string(each * plan.Blocks() >> 20) +
                         " MiB; ask for fewer recovery pages or a larger page size",
                     "恢复页太多：" + std::to_string(plan.Blocks()) + " 页，每页 " +
                         std::to_string(each) + " 个字符，共要 " +
                         std::to_string(each * plan.Blocks() >> 20) +
                         " MiB。请在设置页减少恢复页，或加大分页大小");
    return MakeRecoveryBlocks(source, plan);
}

namespace {

constexpr size_t kLineLength = kPageLineLength;
constexpr std::string_view kBanner =
    "========= ZOLK 附件，由 ZOLK附件工具(请到" ZOLK_HOMEPAGE "下载)创建 =========\r\n";

} // namespace

std::size_t PageTextSize(std::string_view block) {
    const size_t lines = (block.size() + kLineLength - 1) / kLineLength;
    return kBanner.size() + block.size() + lines * 2 + kLineLength + 2;
}

void AppendPageText(std::string_view block, std::string& text) {
    const size_t start = text.size();
    text.resize(start + PageTextSize(block));
    // Written in place line by line: appending the lines one by one cost more than
    // everything else a page takes.
    char* out = std::copy(kBanner.begin(), kBanner.end(), text.data() + start);
    size_t at = 0;
    for (; at + kLineLength <= block.size(); at += kLineLength) {
        out = std::copy_n(block.data() + at, kLineLength, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    if (at < block.size()) {
        out = std::copy(block.data() + at, block.data() + block.size(), out);
        *out++ = '\r';
        *out++ = '\n';
    }
    out = std::fill_n(out, kLineLength, '=');
    *out++ = '\r';
    *out = '\n';
}

std::string PageText(std::string_view block) {
    std::string page;
    page.reserve(PageTextSize(block));
    AppendPageText(block, page);
    return page;
}

bool TFileFormat::EncodeFile(std::int32_t pageSize) {
    EncodeRecord(*this, pageSize, nullptr);
    return true;
}
