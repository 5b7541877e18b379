// The encoder: one file becomes the block texts of its pages.
#include "uCodes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CodePage.h"
#include "FileIo.h"
#include "MD5Op.h"
#include "Names.h"
#include "TError.h"

namespace {

// The name field has a two-digit length, so it holds at most 255 Base64 characters, the
// Base64 of 191 bytes.
constexpr size_t kMaxNameBytes = 191;

// Closes a descriptor on every path.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() {
        if (FFd >= 0)
            close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

std::string FullPath(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path full = std::filesystem::absolute(path, ignored);
    return full.empty() ? path : full.string();
}

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
    throw TError("Cannot open file \"" + FullPath(path) + "\". " + reason);
}

// Reads the whole file with the encoder's checks: it must exist, hold at least one byte
// and at most 100 MiB. Nothing is read before the size has passed.
std::string ReadSourceFile(const std::string& path) {
    TFileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Fd() < 0)
        FailOpen(path, SystemReason(errno));
    struct stat info;
    if (fstat(file.Fd(), &info) != 0)
        FailOpen(path, SystemReason(errno));
    if (S_ISDIR(info.st_mode))
        FailOpen(path, SystemReason(EISDIR));
    if (info.st_size == 0)
        throw TError("文件不能为空！");
    if (info.st_size > kMaxFileSize)
        throw TError("文件太大了，不能超过100M");
    std::string content(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < content.size()) {
        ssize_t got = read(file.Fd(), content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailOpen(path, SystemReason(errno));
        if (got == 0)
            FailOpen(path, "The file became shorter while it was read");
        done += static_cast<size_t>(got);
    }
    return content;
}

// The GBK name for the name field, shortened at a character boundary when its GBK form
// exceeds what the field holds.
std::string NameFieldBytes(const std::string& path) {
    std::string name = ShortenName(ValidUtf8(BareName(path)), kMaxNameBytes,
                                   [](const std::string& n) { return Utf8ToGbk(n).size(); });
    return Utf8ToGbk(name);
}

} // namespace

bool TFileFormat::EncodeFile(std::int32_t pageSize) {
    // A page must carry at least one character; 0 or less would give no block at all.
    if (pageSize < 1)
        throw TError("分页大小设置错误");
    std::string content = ReadSourceFile(FFileName);
    FFileId = DigestHex(content);
    std::string name = Base64Encode(NameFieldBytes(FFileName));
    if (IsCompressed()) {
        FOriginalSize = static_cast<std::int32_t>(content.size());
        content = CompressText(content);
    }
    std::string payload = Base64Encode(content);
    content = std::string();

    std::int64_t size = static_cast<std::int64_t>(payload.size());
    auto count = static_cast<std::int32_t>((size + pageSize - 1) / pageSize);
    std::vector<std::string> blocks;
    blocks.reserve(static_cast<size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string_view chunk = std::string_view(payload).substr(
            static_cast<size_t>(std::int64_t(i) * pageSize), static_cast<size_t>(pageSize));
        auto chunkLength = static_cast<std::int32_t>(chunk.size());
        std::int32_t length = 98 + chunkLength;
        if (i == 0)
            length += 4 + static_cast<std::int32_t>(name.size()) + (IsCompressed() ? 8 : 0);
        std::string body;
        body.reserve(static_cast<size_t>(length) - 32);
        body += FormatHex(length, 8);   /* L */
        body += FormatHex(FVersion, 2); /* version */
        body += FFileId;                /* file id */
        body += FormatHex(count, 8);    /* N */
        body += FormatHex(i, 8);        /* i */
        if (i == 0) {
            body += FormatHex(FFlags, 2);                                 /* flags */
            body += FormatHex(static_cast<std::int32_t>(name.size()), 2); /* n */
            body += name;                                                 /* name */
            if (IsCompressed())
                body += FormatHex(FOriginalSize, 8); /* original size */
        }
        body += FormatHex(chunkLength, 8); /* c */
        body += chunk;                     /* chunk */
        blocks.push_back(std::string(kBlockMagic) + body + DigestHex(body));
    }
    FBlocks = std::move(blocks);
    return true;
}

const std::string& TFileFormat::GetBlock(std::int32_t index) const {
    if (index < 0 || index >= BlockCount())
        throw TError("错误的请求块");
    return FBlocks[static_cast<size_t>(index)];
}

std::string PageText(std::string_view block) {
    constexpr size_t kLineLength = 80;
    std::string page =
        "========= ZOLK 附件，由 ZOLK附件工具(请到" ZOLK_HOMEPAGE "下载)创建 =========\r\n";
    page.reserve(page.size() + block.size() + block.size() / kLineLength * 2 + 90);
    for (size_t start = 0; start < block.size(); start += kLineLength) {
        page += block.substr(start, kLineLength);
        page += "\r\n";
    }
    page += std::string(kLineLength, '=') + "\r\n";
    return page;
}
