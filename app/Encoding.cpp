#include "Encoding.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ShownText.h"
#include "platform/TError.h"
#include "ReadingReport.h"
#include "TypedSettings.h"

namespace {

// A source whose content's length is noted as it is read.
class TMeasuredSource : public TByteSource {
public:
    explicit TMeasuredSource(TByteSource& inner) : TByteSource(inner.Name()), FInner(inner) {}
    std::string_view Read(const TReadProgress& progress) override {
        std::string_view content = FInner.Read(progress);
        Size = static_cast<std::int64_t>(content.size());
        return content;
    }
    bool MayGiveBack() const override { return FInner.MayGiveBack(); }

    std::int64_t Size = -1;

private:
    TByteSource& FInner;
};

// The code points of a UTF-8 text, each as its byte offset.
std::vector<std::size_t> CodePoints(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

// The last part of a path, safe to show, and at most kShownNameLength characters: a longer
// one keeps its start and its end (the extension) around "…", so that the caption fits.
constexpr std::size_t kShownNameLength = 24;
std::string ShownName(const std::string& path) {
    const std::string name = ShownText(std::filesystem::path(path).filename().string());
    const std::vector<std::size_t> starts = CodePoints(name);
    if (starts.size() <= kShownNameLength)
        return name;
    const std::size_t head = kShownNameLength / 2 - 1, tail = kShownNameLength / 2;
    return name.substr(0, starts[head]) + "…" + name.substr(starts[starts.size() - tail]);
}

// Whether two paths name one file: the same text, or the same file on the disk.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// "“report.pdf”的页（3.2 MB，分页 7600，已压缩，含 2 页恢复页）"
std::string PagesOf(const TEncodedFile& encoded) {
    const std::int32_t recovery = encoded.PageCount() - encoded.DataPageCount();
    return "“" + ShownName(encoded.Record->FFileName) + "”的页（" +
           (encoded.Size >= 0 ? ChineseSizeText(encoded.Size) + "，" : std::string()) + "分页 " +
           std::to_string(encoded.PageSize) + "，" +
           (encoded.Record->IsCompressed() ? "已压缩" : "未压缩") +
           (recovery > 0 ? "，含 " + std::to_string(recovery) + " 页恢复页" : std::string()) + "）";
}

} // namespace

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

void CheckFileToEncode(const std::string& path) {
    if (path.empty())
        throw TError("File not found: the file field is empty; choose a file with Browse",
                     "文件未找到：“文件”框是空的，请用“浏览”选择要编码的文件。");
    const std::string shown = ShownText(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        throw TError("File not found: \"" + shown + "\" is a folder; choose a file in it",
                     "文件未找到：“" + shown + "”是文件夹，请选择其中的一个文件。");
    if (!std::filesystem::exists(status))
        throw TError("File not found: \"" + shown + "\" does not exist",
                     "文件未找到：“" + shown + "”不存在。");
    CheckSourceFile(path);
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
    TMeasuredSource measured(source);
    EncodeSource(*encoded.Record, measured, pageSize, sealed, watch, options.Made);
    encoded.PageSize = pageSize;
    encoded.Size = measured.Size;
    encoded.RecoveryBlocks =
        RecoveryBlocksOf(*encoded.Record, recovery.For(encoded.Record->BlockCount()));
    return encoded;
}

std::string ChinesePageCounter(std::int32_t pages, std::int32_t page) {
    return "共" + std::to_string(pages) + "页，当前" + std::to_string(page) + "页";
}

std::string ChineseEncodeCaption(const TEncodedFile& encoded, const std::string& fieldPath) {
    const bool other =
        !fieldPath.empty() && (!encoded.Record || !SameFile(fieldPath, encoded.Record->FFileName));
    const std::string field =
        other ? "“" + ShownName(fieldPath) + "”未编码，按“编码”生成它的页" : std::string();
    if (!encoded.Record)
        return other ? field + "。" : std::string();
    return other ? field + "；现为" + PagesOf(encoded) + "。" : "现为" + PagesOf(encoded) + "。";
}

bool PagesAreOf(const TEncodedFile& encoded, const std::string& path) {
    return encoded.Record && !path.empty() && SameFile(path, encoded.Record->FFileName);
}

std::string ChinesePagesOf(const TEncodedFile& encoded) {
    return encoded.Record ? PagesOf(encoded) : std::string();
}

std::string ChineseRecoveryPageMark(const TEncodedFile& encoded, std::int32_t page) {
    const std::int32_t data = encoded.DataPageCount();
    if (page <= data || page > encoded.PageCount())
        return "";
    return "恢复页 " + std::to_string(page - data) + "/" +
           std::to_string(encoded.PageCount() - data) + "：缺页时用它补回，也请贴出。";
}

std::string ChineseRefusedCaption(const TEncodedFile& encoded, const std::string& path,
                                  const std::string& why) {
    // The reason without its closing mark: the sentence goes on.
    std::string reason = ShownText(why);
    for (const char* mark : {"。", "！", "."})
        if (reason.ends_with(mark))
            reason.resize(reason.size() - std::char_traits<char>::length(mark));
    const std::string refused =
        path.empty() ? "未能编码：" + reason : "未能编码“" + ShownName(path) + "”：" + reason;
    if (!encoded.Record)
        return refused;
    return refused + "；现为“" + ShownName(encoded.Record->FFileName) + "”的页。";
}
