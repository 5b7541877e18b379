#include "FileIo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <signal.h>
#include <stdio.h>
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

[[noreturn]] void Fail(const TFileAction& action, const std::string& path, int errorNumber) {
    throw FileError(action, path, errorNumber);
}

// Makes a new file under a hidden name of its own in the folder, by make(name), which
// returns -1 with errno set when it cannot; a name that is taken (EEXIST) is tried again
// with another. Returns what make returned.
int MakeUniqueName(const std::string& folder, std::string& tempPath,
                   const std::function<int(const std::string&)>& make) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, "/.zolk-%016llx.tmp",
                 static_cast<unsigned long long>(random()));
        tempPath = folder + name;
        int result = make(tempPath);
        if (result >= 0 || errno != EEXIST)
            return result;
    }
    errno = EEXIST;
    return -1;
}

// Creates a new, empty file with a name of its own in the folder; the mode 0666 lets the
// umask decide the permissions as for any new file.
int CreateUniqueFile(const std::string& folder, std::string& tempPath) {
    return MakeUniqueName(folder, tempPath, [](const std::string& path) {
        return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

// The name through which the system reaches the file open as fd.
std::string ProcPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Creates a new, empty file in the folder that has no name there (O_TMPFILE): it goes with
// the last descriptor of it, however the program ends, until LinkAs gives it a name. -1
// when the folder's file system makes no such files, or the system cannot give one a name
// afterwards (no /proc), with errno EOPNOTSUPP; -1 with errno set for any other failure.
int CreateUnnamedFile(const std::string& folder) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__) // the web's file system has no hard links
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without it says so in one of three ways, an older system too.
        if (errno == EISDIR || errno == EINVAL)
            errno = EOPNOTSUPP;
        return -1;
    }
    if (access(ProcPathOf(fd).c_str(), F_OK) == 0)
        return fd;
    close(fd);
#else
    (void)folder;
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// Gives the unnamed file open as fd the name path, never replacing anything there; errno
// tells why not.
bool LinkAs(int fd, const std::string& path) {
    return linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The new files being written, for a signal handler to remove: a slot is Free, Filling
// while its path is copied in or taken out, and Held while the path stands whole.
enum TSlotState : int { Free, Filling, Held };
constexpr size_t kPathRoom = 4096;
struct TNewFileSlot {
    std::atomic<int> State{Free};
    char Path[kPathRoom];
};
std::array<TNewFileSlot, 16> gNewFiles;

// The slot now holding path, or -1 when all are taken (the file is then not removed on a
// signal, nothing worse) or the path does not fit.
int HoldNewFile(const std::string& path) {
    if (path.size() >= kPathRoom)
        return -1;
    for (size_t i = 0; i < gNewFiles.size(); ++i) {
        int free = Free;
        if (!gNewFiles[i].State.compare_exchange_strong(free, Filling))
            continue;
        std::memcpy(gNewFiles[i].Path, path.c_str(), path.size() + 1);
        gNewFiles[i].State.store(Held);
        return static_cast<int>(i);
    }
    return -1;
}

void ReleaseNewFile(int slot) {
    if (slot < 0)
        return;
    gNewFiles[static_cast<size_t>(slot)].State.store(Filling);
    gNewFiles[static_cast<size_t>(slot)].State.store(Free);
}

// Only async-signal-safe calls: unlink, signal and raise.
extern "C" void RemoveNewFilesAndEnd(int signalNumber) {
    for (TNewFileSlot& slot : gNewFiles)
        if (slot.State.load() == Held)
            unlink(slot.Path);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Holds off every signal for its lifetime, for steps that must not be cut between them.
class TSignalsHeld {
public:
    TSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &FBefore);
    }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t FBefore;
};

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

bool RemoveFile(const std::string& path, std::string& reason) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    reason = SystemReason(errno);
    return false;
}

int OpenForReading(const std::string& path, std::string& reason) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        reason = SystemReason(errno);
    return fd;
}

namespace {

// Opens a file for reading, or throws the reading error.
int OpenToRead(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(kOpenFile, path, errno);
    return fd;
}

// Reads what comes next, up to size bytes (0 at the end), or throws the reading error.
size_t ReadSome(int fd, char* into, size_t size, const std::string& path) {
    for (;;) {
        ssize_t got = read(fd, into, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            Fail(kOpenFile, path, errno);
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

namespace {

[[noreturn]] void FailNotText(const std::string& path) {
    throw FileError(kOpenFile, path, "Not a regular file or a pipe", "不是普通文件或管道");
}

// Looks before it opens: opening a device may wait or act (a tape, a terminal).
int OpenTextInput(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        Fail(kOpenFile, path, errno);
    if (S_ISDIR(info.st_mode))
        Fail(kOpenFile, path, EISDIR);
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        FailNotText(path);
    return OpenToRead(path);
}

} // namespace

TTextInput::TTextInput(const std::string& path) : FPath(path), FHandle(OpenTextInput(path)) {
    // What was opened is looked at again: the name may have changed hands in between.
    struct stat info;
    if (fstat(FHandle.Fd(), &info) != 0)
        Fail(kOpenFile, path, errno);
    if (S_ISREG(info.st_mode))
        FSize = static_cast<std::uint64_t>(info.st_size);
    else if (!S_ISFIFO(info.st_mode))
        FailNotText(path);
}

size_t TTextInput::Read(char* into, size_t size) {
    return ReadSome(FHandle.Fd(), into, size, FPath);
}

TAtomicFile::TAtomicFile(const std::string& path, TSync sync) : FPath(path), FSync(sync) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        Fail(kCreateFile, path, EISDIR);
    // A file without a name goes with the program, however it ends: nothing to put on
    // record for a signal.
    FFd = CreateUnnamedFile(FolderOf(path));
    if (FFd >= 0 || errno != EOPNOTSUPP) {
        if (FFd < 0)
            Fail(kCreateFile, path, errno);
        return;
    }
    int error = 0;
    {
        // Signals are held off until the new file's name is on record for the handler.
        TSignalsHeld held;
        FFd = CreateUniqueFile(FolderOf(path), FTempPath);
        error = errno;
        if (FFd >= 0)
            FSlot = HoldNewFile(FTempPath);
        else
            FTempPath.clear();
    }
    if (FFd < 0)
        Fail(kCreateFile, path, error);
}

TAtomicFile::~TAtomicFile() {
    if (FFd >= 0)
        close(FFd);
    if (!FTempPath.empty())
        unlink(FTempPath.c_str());
    ReleaseNewFile(FSlot);
}

void TAtomicFile::Write(std::string_view data) {
    if (int error = WriteAll(FFd, data))
        Fail(kWriteFile, FPath, error);
#ifndef __EMSCRIPTEN__ // the web's C library declares it but has none
    // Only a request to start the writing; where it is not supported, Sync does it all.
    if (FSync == TSync::Now)
        sync_file_range(FFd, FWritten, static_cast<off_t>(data.size()), SYNC_FILE_RANGE_WRITE);
#endif
    FWritten += static_cast<off_t>(data.size());
    FSynced = false;
}

void TAtomicFile::Sync() {
    if (fsync(FFd) != 0)
        Fail(kWriteFile, FPath, errno);
    FSynced = true;
}

namespace {

// Reads up to size bytes, fewer only at the end; -1 on an error.
ssize_t ReadFully(int fd, char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Whether the regular file at path (not followed when it is a link) holds exactly what the
// file open as made holds.
bool SameContent(const std::string& path, int made) {
    TFileHandle old(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat oldInfo, madeInfo;
    if (old.Fd() < 0 || fstat(old.Fd(), &oldInfo) != 0 || fstat(made, &madeInfo) != 0 ||
        !S_ISREG(oldInfo.st_mode) || oldInfo.st_size != madeInfo.st_size ||
        lseek(made, 0, SEEK_SET) != 0)
        return false;
    constexpr size_t kPiece = size_t(1) << 20;
    std::string oldPiece(kPiece, '\0'), madePiece(kPiece, '\0');
    for (;;) {
        ssize_t oldGot = ReadFully(old.Fd(), oldPiece.data(), kPiece);
        ssize_t madeGot = ReadFully(made, madePiece.data(), kPiece);
        if (oldGot < 0 || oldGot != madeGot ||
            std::memcmp(oldPiece.data(), madePiece.data(), static_cast<size_t>(oldGot)) != 0)
            return false;
        if (oldGot == 0)
            return true;
    }
}

// Puts the file at from in the place of to unless something is there already; errno tells
// why not.
bool RenameNew(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE // a C library without it (the web's) takes the hard link below
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the no-replace rename: a hard link never replaces either.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

} // namespace

void TAtomicFile::Commit(bool replace) {
    if (!FSynced && FSync == TSync::Now)
        Sync();
    if (FTempPath.empty() && !replace) {
        CommitUnnamed();
        return;
    }
    // Only a rename replaces a file whole, and it takes a name: a file without one gets a
    // hidden name of its own first, for as long as the rename takes.
    if (FTempPath.empty())
        NameNewFile();
    int closed = close(FFd);
    FFd = -1;
    if (closed != 0)
        Fail(kWriteFile, FPath, errno);
    if (replace ? rename(FTempPath.c_str(), FPath.c_str()) != 0 : !RenameNew(FTempPath, FPath)) {
        int error = errno;
        TFileHandle made(open(FTempPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (replace || error != EEXIST || made.Fd() < 0 || !SameContent(FPath, made.Fd()))
            Fail(kCreateFile, FPath, error);
        unlink(FTempPath.c_str()); // the target holds this content already
    }
    FTempPath.clear();
}

void TAtomicFile::CommitUnnamed() {
    struct stat made;
    if (fstat(FFd, &made) != 0)
        Fail(kWriteFile, FPath, errno);
    if (!LinkAs(FFd, FPath)) {
        int error = errno;
        if (error != EEXIST || !SameContent(FPath, FFd))
            Fail(kCreateFile, FPath, error);
        return; // the target holds this content already; the new file goes with the object
    }
    int closed = close(FFd);
    FFd = -1;
    if (closed == 0)
        return;
    // The file is in place, but the system may not have written all of it: it goes again,
    // unless something else has taken its name meanwhile.
    int error = errno;
    struct stat there;
    if (lstat(FPath.c_str(), &there) == 0 && there.st_dev == made.st_dev &&
        there.st_ino == made.st_ino)
        unlink(FPath.c_str());
    Fail(kWriteFile, FPath, error);
}

void TAtomicFile::NameNewFile() {
    // Signals are held off until the name is on record for the handler.
    TSignalsHeld held;
    int linked = MakeUniqueName(FolderOf(FPath), FTempPath, [&](const std::string& path) {
        return LinkAs(FFd, path) ? 0 : -1;
    });
    if (linked < 0) {
        int error = errno;
        FTempPath.clear();
        Fail(kCreateFile, FPath, error);
    }
    FSlot = HoldNewFile(FTempPath);
}

bool TAtomicFile::InFolderOf(const std::string& path) const {
    return FolderOf(path) == FolderOf(FPath);
}

void TAtomicFile::SetTarget(const std::string& path) {
    if (!InFolderOf(path))
        throw FileError(kCreateFile, path, "Not in the folder it was written in",
                        "不在写它的文件夹里");
    FPath = path;
}

std::string PathIn(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string FileNameKey(const std::string& name) {
    return name;
}

void RemoveNewFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveNewFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signalNumber, &action, nullptr);
}

void WriteFileAtomically(const std::string& path, std::string_view data, TSync sync) {
    TAtomicFile file(path, sync);
    file.Write(data);
    file.Commit();
}

TFolderSync::TFolderSync(const std::string& folder)
    : FFolder(folder), FHandle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (FHandle.Fd() < 0)
        Fail(kOpenFolder, folder, errno);
}

void TFolderSync::Finish() {
#ifdef __EMSCRIPTEN__ // no file system of its own to wait for
    int result = fsync(FHandle.Fd());
#else
    int result = syncfs(FHandle.Fd());
#endif
    if (result != 0)
        Fail(kWriteFolder, FFolder, errno);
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
