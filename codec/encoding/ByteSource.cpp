#include "encoding/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include "encoding/EncoderSeam.h"
#include "format/FileFormat.h"
#include "platform/FileIo.h"
#include "platform/FsPath.h"
#include "platform/TError.h"

namespace {

std::string FullPath(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path full = std::filesystem::absolute(FsPath(path), ignored);
    return full.empty() ? path : Utf8Path(full);
}

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason,
                           const std::string& chineseReason = {}) {
    throw FileError(kOpenFile, FullPath(path), reason, chineseReason);
}

// Piece by piece, so that the digest can follow the reading; the first piece is a small one,
// so that the digest starts at once.
constexpr size_t kFirstReadPiece = size_t(256) << 10;
constexpr size_t kReadPiece = size_t(2) << 20;

#ifdef _WIN32
// The C library's descriptors on Windows read at most INT_MAX bytes at a time.
ssize_t ReadFromFile(int fd, void* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
using TFileStatus = struct _stat64; // the sizes of big files too
int StatusOf(int fd, TFileStatus* info) {
    return _fstat64(fd, info);
}
#else
ssize_t ReadFromFile(int fd, void* buffer, std::size_t size) {
    return read(fd, buffer, size);
}
using TFileStatus = struct stat;
int StatusOf(int fd, TFileStatus* info) {
    return fstat(fd, info);
}
#endif

TSourceReader gSourceReader = ReadFromFile;

// Reads a file whose size the system does not tell (it says 0) to its end, refusing it as
// soon as it holds more than the encoder takes.
void ReadToEnd(const std::string& path, int fd, std::string& content) {
    std::string whole;
    char piece[64 << 10];
    for (;;) {
        ssize_t got = gSourceReader(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailOpen(path, SystemReason(errno));
        if (got == 0)
            break;
        whole.append(piece, static_cast<size_t>(got));
        if (static_cast<std::int64_t>(whole.size()) > kMaxFileSize)
            throw FileTooLarge();
    }
    if (whole.empty())
        throw FileEmpty();
    content = std::move(whole);
}

// Reads the whole file into content with the encoder's checks: it must exist, hold at least
// one byte and at most 100 MiB. Nothing is read before the size has passed; progress hears
// how much has been read after every piece. The content's buffer is reserved once and never
// moves, so that another thread may read what has been read while the rest comes in.
void ReadSourceFile(const std::string& path, std::string& content, const TReadProgress& progress) {
    std::string reason;
    TFileHandle file(OpenForReading(path, reason));
    if (file.Fd() < 0)
        FailOpen(path, reason);
    TFileStatus info;
    if (StatusOf(file.Fd(), &info) != 0)
        FailOpen(path, SystemReason(errno));
    if (S_ISDIR(info.st_mode))
        FailOpen(path, SystemReason(EISDIR));
    if (info.st_size == 0) {
        ReadToEnd(path, file.Fd(), content);
        progress(content.data(), content.size(), content.size());
        return;
    }
    if (info.st_size > kMaxFileSize)
        throw FileTooLarge();
    const auto size = static_cast<size_t>(info.st_size);
    content.clear();
    content.reserve(size); // never moves: the digest follows the reading in place
    size_t done = 0;
    while (done < size) {
        // Only the piece about to be read is filled with zeros first, so the first piece
        // (and with it the digest) starts at once.
        if (content.size() == done)
            content.resize(std::min(size, done + (done == 0 ? kFirstReadPiece : kReadPiece)));
        ssize_t got = gSourceReader(file.Fd(), content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailOpen(path, SystemReason(errno));
        if (got == 0)
            FailOpen(path, "The file became shorter while it was read", "读的时候文件变短了");
        done += static_cast<size_t>(got);
        progress(content.data(), done, size);
    }
}

// Refuses a content that cannot be a file: none, or more than the encoder takes.
void CheckSize(std::size_t size) {
    if (size == 0)
        throw FileEmpty();
    if (size > static_cast<std::size_t>(kMaxFileSize))
        throw FileTooLarge();
}

} // namespace

std::string_view TFileSource::Read(const TReadProgress& progress) {
    ReadSourceFile(Name(), FContent, progress);
    return FContent;
}

std::string_view TStreamSource::Read(const TReadProgress& progress) {
    FContent.clear();
    std::string piece(kReadPiece, '\0');
    for (;;) {
        errno = 0;
        FIn.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (FIn.bad())
            throw TError("Cannot read " + FWhat + ". " + SystemReason(errno != 0 ? errno : EIO),
                         "不能读取“" + FWhat + "”：" + SystemReason(errno != 0 ? errno : EIO));
        const auto got = static_cast<std::size_t>(FIn.gcount());
        if (got == 0)
            break;
        if (FContent.size() + got > static_cast<std::size_t>(kMaxFileSize))
            CheckSize(FContent.size() + got);
        FContent.append(piece.data(), got);
    }
    CheckSize(FContent.size());
    progress(FContent.data(), FContent.size(), FContent.size());
    return FContent;
}

std::string_view TMemorySource::Read(const TReadProgress& progress) {
    CheckSize(FData.size());
    progress(FData.data(), FData.size(), FData.size());
    return FData;
}

TSourceReader SetSourceReader(TSourceReader reader) {
    TSourceReader before = gSourceReader;
    gSourceReader = reader;
    return before;
}
