#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TError.h"

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int errorNumber) {
    throw TError(std::string(what) + " \"" + path + "\". " + SystemReason(errorNumber));
}

// Creates a new, empty file with a name of its own in the folder; the mode 0666 lets the
// umask decide the permissions as for any new file.
int CreateUniqueFile(const std::string& folder, std::string& tempPath) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, "/.zolk-%016llx.tmp",
                 static_cast<unsigned long long>(random()));
        tempPath = folder + name;
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

} // namespace

TFileHandle::~TFileHandle() {
    if (FFd >= 0)
        close(FFd);
}

std::string SystemReason(int errorNumber) {
    return std::strerror(errorNumber);
}

namespace {

// Opens a file for reading, or throws the reading error.
int OpenToRead(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("Cannot open file", path, errno);
    return fd;
}

// Reads what comes next, up to size bytes (0 at the end), or throws the reading error.
size_t ReadSome(int fd, char* into, size_t size, const std::string& path) {
    for (;;) {
        ssize_t got = read(fd, into, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            Fail("Cannot open file", path, errno);
    }
}

} // namespace

std::string ReadWholeFile(const std::string& path) {
    TFileHandle guard(OpenToRead(path));
    int fd = guard.Fd();
    // Read straight into a buffer of the file's size; one that grows meanwhile still reads
    // whole, and a pipe (size 0) grows the buffer as it goes.
    struct stat info;
    size_t expected = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    std::string content(std::max<size_t>(expected + 1, 65536), '\0');
    size_t done = 0;
    for (;;) {
        if (done == content.size())
            content.resize(content.size() * 2);
        size_t got = ReadSome(fd, &content[done], content.size() - done, path);
        if (got == 0)
            break;
        done += got;
    }
    content.resize(done);
    return content;
}

void ReadFilePieces(const std::string& path, size_t pieceSize,
                    const std::function<void(std::string_view)>& take) {
    TFileHandle guard(OpenToRead(path));
    std::string buffer(std::max<size_t>(pieceSize, 1), '\0');
    while (size_t got = ReadSome(guard.Fd(), buffer.data(), buffer.size(), path))
        take(std::string_view(buffer.data(), got));
}

TAtomicFile::TAtomicFile(const std::string& path) : FPath(path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        Fail("Cannot create file", path, EISDIR);
    FFd = CreateUniqueFile(FolderOf(path), FTempPath);
    if (FFd < 0)
        Fail("Cannot create file", path, errno);
}

TAtomicFile::~TAtomicFile() {
    if (FFd >= 0)
        close(FFd);
    if (!FTempPath.empty())
        unlink(FTempPath.c_str());
}

void TAtomicFile::Write(std::string_view data) {
    if (int error = WriteAll(FFd, data))
        Fail("Cannot write file", FPath, error);
    // Only a request to start the writing; where it is not supported, Sync does it all.
    sync_file_range(FFd, FWritten, static_cast<off_t>(data.size()), SYNC_FILE_RANGE_WRITE);
    FWritten += static_cast<off_t>(data.size());
    FSynced = false;
}

void TAtomicFile::Sync() {
    if (fsync(FFd) != 0)
        Fail("Cannot write file", FPath, errno);
    FSynced = true;
}

void TAtomicFile::Commit() {
    if (!FSynced)
        Sync();
    int closed = close(FFd);
    FFd = -1;
    if (closed != 0)
        Fail("Cannot write file", FPath, errno);
    if (rename(FTempPath.c_str(), FPath.c_str()) != 0)
        Fail("Cannot create file", FPath, errno);
    FTempPath.clear();
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
    TAtomicFile file(path);
    file.Write(data);
    file.Commit();
}

bool MakeFolders(const std::string& folder, unsigned mode) {
    size_t next = 0;
    do {
        next = folder.find('/', next + 1);
        std::string part = folder.substr(0, next);
        if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
    } while (next != std::string::npos);
    return true;
}

namespace {

// Tells the system something about the whole pages inside [begin, end).
void AdvisePages(char* begin, char* end, int advice) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    auto last = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, advice);
}

} // namespace

void ReleasePages(char* begin, char* end) {
    AdvisePages(begin, end, MADV_DONTNEED);
}

void PreparePages(char* begin, char* end) {
#ifdef MADV_POPULATE_WRITE
    AdvisePages(begin, end, MADV_POPULATE_WRITE); // a system without it just says no
#else
    (void)begin, (void)end;
#endif
}
