#include "TypedSettings.h"

#include "platform/ShownText.h"
#include "platform/TError.h"

namespace {

const std::string kMost = std::to_string(kMostPageSize);
const std::string kMostPages = std::to_string(kMostRecoveryPages);
const std::string kMostShare = std::to_string(kMostRecoveryShare);

// What a page size from least on may be, in each language.
std::string PageSizeRange(std::int32_t least) {
    return "a whole number from " + std::to_string(least) + " to " + kMost +
           ", decimal or hex after $ or 0x";
}
std::string ChinesePageSizeRange(std::int32_t least) {
    return "应为 " + std::to_string(least) + " 到 " + kMost +
           " 的整数（十进制，或 $、0x 后的十六进制），如 7600";
}

const std::string kRecoveryRange = "a number of pages from 0 to " + kMostPages +
                                   ", or a share from 0% to " + kMostShare + "% of the data pages";
const std::string kChineseRecoveryRange = "应为 0 到 " + kMostPages + " 的页数（如 2），或 0% 到 " +
                                          kMostShare + "% 的数据页百分比（如 10%），0 为不写";

bool InRange(std::int32_t value, std::int32_t least) {
    return value >= least && value <= kMostPageSize;
}

std::int32_t PageSizeFrom(const std::string& text, std::int32_t least) {
    std::optional<std::int32_t> value = ReadPageSize(text);
    if (value && InRange(*value, least))
        return *value;
    const std::string shown = ShownText(text);
    throw TError("invalid page size: " + shown + " (" + PageSizeRange(least) + ")",
                 "分页大小设置错误：“" + shown + "”无效，" + ChinesePageSizeRange(least) + "。");
}

bool RecoveryInRange(const TRecoveryPages& pages) {
    return pages.Value <= (pages.Percent ? kMostRecoveryShare : kMostRecoveryPages);
}

} // namespace

std::int32_t TypedPageSize(const std::string& text) {
    return PageSizeFrom(text, kLeastPageSize);
}

std::int32_t TypedEncodingPageSize(const std::string& text) {
    return PageSizeFrom(text, kLeastEncodingPageSize);
}

TRecoveryPages TypedRecoveryPages(const std::string& text) {
    std::optional<TRecoveryPages> pages = ReadRecoveryPages(text);
    if (pages && RecoveryInRange(*pages))
        return *pages;
    const std::string shown = ShownText(text);
    throw TError("invalid number of recovery pages: " + shown + " (" + kRecoveryRange + ")",
                 "恢复页设置错误：“" + shown + "”无效，" + kChineseRecoveryRange + "。");
}

std::int32_t TypedZipMode(const std::string& text) {
    if (text == "0" || text == "1" || text == "2")
        return text[0] - '0';
    const std::string shown = ShownText(text);
    throw TError("invalid zip mode: " + shown + " (0 never compress, 1 by extension, 2 always)",
                 "压缩方式设置错误：应为不压缩、自动或强制压缩。");
}

std::string TypedNoZipExts(const std::string& text) {
    bool control = false;
    for (unsigned char c : text)
        control = control || c < 0x20 || c == 0x7F;
    if (!control && text.size() <= kMostNoZipExtsBytes)
        return text;
    throw TError("invalid list of extensions: it holds a control character or is longer than " +
                     std::to_string(kMostNoZipExtsBytes) +
                     " bytes (extensions separated by |, e.g. zip|rar)",
                 "不压缩的文件后缀名设置错误：应为一行以 | 分割的后缀名（如 zip|rar），不超过 " +
                     std::to_string(kMostNoZipExtsBytes) + " 个字节。");
}

void CheckTypedSettings(const TTypedSettings& typed) {
    if (typed.PageSize)
        TypedPageSize(*typed.PageSize);
    if (typed.RecoveryPages)
        TypedRecoveryPages(*typed.RecoveryPages);
    if (typed.ZipMode)
        TypedZipMode(*typed.ZipMode);
    if (typed.NoZipExts)
        TypedNoZipExts(*typed.NoZipExts);
}

std::vector<std::string> ApplyTypedSettings(const TTypedSettings& typed, TSetting& setting) {
    // Every text is read before anything changes.
    const std::optional<std::int32_t> pageSize =
        typed.PageSize ? std::optional(TypedPageSize(*typed.PageSize)) : std::nullopt;
    if (typed.RecoveryPages)
        TypedRecoveryPages(*typed.RecoveryPages);
    const std::optional<std::int32_t> zipMode =
        typed.ZipMode ? std::optional(TypedZipMode(*typed.ZipMode)) : std::nullopt;
    if (typed.NoZipExts)
        TypedNoZipExts(*typed.NoZipExts);
    std::vector<std::string> changed;
    if (zipMode) {
        setting.FZipMode = *zipMode;
        changed.push_back("ZipMode");
    }
    if (typed.NoZipExts) {
        setting.FNoZipExts = *typed.NoZipExts;
        changed.push_back("NoZipExts");
    }
    if (pageSize) {
        setting.FPageSize = *pageSize;
        changed.push_back("PageSize");
    }
    if (typed.RecoveryPages) {
        setting.FRecoveryPages = *typed.RecoveryPages;
        changed.push_back("RecoveryPages");
    }
    return changed;
}

std::int32_t PageSizeInForce(const TSetting& setting) {
    if (InRange(setting.FPageSize, kLeastPageSize))
        return setting.FPageSize;
    throw setting.InvalidStored("PageSize", std::to_string(setting.FPageSize),
                                PageSizeRange(kLeastPageSize), "分页大小",
                                ChinesePageSizeRange(kLeastPageSize));
}

TRecoveryPages RecoveryPagesInForce(const TSetting& setting) {
    const TRecoveryPages pages = setting.RecoveryPagesInForce();
    if (RecoveryInRange(pages))
        return pages;
    throw setting.InvalidStored("RecoveryPages", ShownText(setting.FRecoveryPages), kRecoveryRange,
                                "恢复页", kChineseRecoveryRange);
}
