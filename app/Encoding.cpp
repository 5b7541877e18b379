/*
 * Encodes one file into data pages plus recovery pages, taking each value from the options where
 * given and from the stored settings otherwise. The path form only wraps the file in a
 * TFileSource; the other form decides compression, has the data blocks made, then makes the
 * recovery blocks from them. The result numbers both kinds of page as one run from 1.
 */
#include "Encoding.h"

#include "TError.h"

std::int32_t TEncodedFile::PageCount() const {
    return Record->BlockCount() + static_cast<std::int32_t>(RecoveryBlocks.size());
}

std::string_view TEncodedFile::BlockOfPage(std::int32_t page) const {
    std::int32_t data = Record->BlockCount();
    // With 3 data blocks, page 3 is GetBlock(2) and page 4 is RecoveryBlocks.at(0). A recovery
    // page's view points into that string, so the TEncodedFile must outlive it.
    return page <= data ? Record->GetBlock(page - 1)
                        : std::string_view(RecoveryBlocks.at(page - 1 - data));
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
        options.Recovery ? *options.Recovery : setting.RecoveryPagesInForce();
    TEncodedFile encoded;
    encoded.Record = std::make_unique<TFileFormat>();
    encoded.Record->FFileName = path;
    encoded.Record->SetCompressed(CompressesAsSettings(path, setting, options));
    EncodeSource(*encoded.Record, source, options.PageSize.value_or(setting.FPageSize), sealed,
                 watch, options.Made);
    // This has to follow EncodeSource: the number of recovery pages is worked out from the
    // record's block count.
    encoded.RecoveryBlocks =
        RecoveryBlocksOf(*encoded.Record, recovery.For(encoded.Record->BlockCount()));
    return encoded;
}
