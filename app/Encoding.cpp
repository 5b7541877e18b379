#include "Encoding.h"

#include <algorithm>

#include "platform/TError.h"
#include "TypedSettings.h"

std::int32_t TEncodedFile::DataPageCount() const {
    return Record ? Record->BlockCount() : 0;
}

std::int32_t TEncodedFile::PageCount() const {
    return DataPageCount() + static_cast<std::int32_t>(RecoveryBlocks.size());
}

std::string_view TEncodedFile::BlockOfPage(std::int32_t page) const {
    std::int32_t data = DataPageCount();
    return page <= data ? Record->GetBlock(page - 1)
                        : std::string_view(RecoveryBlocks.at(page - 1 - data));
}

std::vector<std::string_view> TEncodedFile::Pages(std::int32_t first) const {
    std::vector<std::string_view> pages;
    for (std::int32_t page = std::max(first, 1); page <= PageCount(); ++page)
        pages.push_back(BlockOfPage(page));
    return pages;
}

void TEncodedFile::GiveUpPages(const std::function<void(std::string_view block)>& take) {
    if (Record) {
        for (TChunk& block : Record->FBlocks) {
            take(block);
            block.clear();
        }
        Record->FBlocks.clear();
    }
    for (std::string& block : RecoveryBlocks) {
        take(block);
        std::string().swap(block);
    }
    RecoveryBlocks.clear();
}

bool CompressesAsSettings(const std::string& path, const TSetting& setting,
                          const TEncodeOptions& options) {
    TSetting rule;
    rule.FZipMode = options.ZipMode.value_or(setting.FZipMode);
    rule.FNoZipExts = setting.FNoZipExts;
    return rule.ShouldCompress(path);
}

TEncodedFile EncodeAsSettings(const std::string& path, const TSetting& setting,
                              const TEncodeOptions& options, const TSealedBlock& sealed,
                              const TEncodeWatch& watch) {
    TFileSource source(path);
    return EncodeAsSettings(source, setting, options, sealed, watch);
}

TEncodedFile EncodeAsSettings(TByteSource& source, const TSetting& setting,
                              const TEncodeOptions& options, const TSealedBlock& sealed,
                              const TEncodeWatch& watch) {
    const std::string& path = source.Name();
    const TRecoveryPages recovery =
        options.Recovery ? *options.Recovery : RecoveryPagesInForce(setting);
    const std::int32_t pageSize = options.PageSize ? *options.PageSize : PageSizeInForce(setting);
    TEncodedFile encoded;
    encoded.Record = std::make_unique<TFileFormat>();
    encoded.Record->FFileName = path;
    encoded.Record->SetCompressed(CompressesAsSettings(path, setting, options));
    EncodeSource(*encoded.Record, source, pageSize, sealed, watch, options.Made);
    encoded.RecoveryBlocks =
        RecoveryBlocksOf(*encoded.Record, recovery.For(encoded.Record->BlockCount()));
    return encoded;
}
