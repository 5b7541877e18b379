// FileIo.h on Windows: the Win32 file calls with wide paths, behind the descriptors of the C
// library (binary mode) that the callers hold.
#include "FileIo.h"
#include "MemoryPages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <random>
#include <windows.h>

#include "TError.h"
#include "WideText.h"

namespace {

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

std::string FolderOf(const std::string& path) {
    size_t slash = LastSeparator(path);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 || (slash == 2 && path[1] == ':') ? path.substr(0, slash + 1)
                                                        : path.substr(0, slash);
}

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
    throw TError(std::string(what) + " \"" + path + "\". " + reason);
}

[[noreturn]] void FailLast(const char* what, const std::string& path) {
    Fail(what, path, Win32Reason(GetLastError()));
}

// A descriptor of the C library for the handle, which it then owns; -1 (the handle closed)
// when none can be had.
int DescriptorOf(HANDLE handle, int flags) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Others may read the file while it is read here, but neither change nor remove it.
HANDLE OpenHandleToRead(const std::string& path) {
    return CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The new files being written, for the console's control handler to remove; the lock is
// held while one is made and put on record, and by the handler to the program's end.
std::mutex gNewFilesLock;
std::array<std::wstring, 16> gNewFiles;

int HoldNewFile(const std::wstring& path) {
    for (size_t i = 0; i < gNewFiles.size(); ++i)
        if (gNewFiles[i].empty()) {
            gNewFiles[i] = path;
            return static_cast<int>(i);
        }
    return -1; // not removed on an interrupt then, nothing worse
}

void ReleaseNewFile(int slot) {
    if (slot < 0)
        return;
    std::lock_guard lock(gNewFilesLock);
    gNewFiles[static_cast<size_t>(slot)].clear();
}

BOOL WINAPI RemoveNewFilesAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    gNewFilesLock.lock(); // held to the end: nothing new is made meanwhile
    for (const std::wstring& path : gNewFiles)
        if (!path.empty())
            DeleteFileW(path.c_str());
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

size_t ReadSome(int fd, char* into, size_t size, const std::string& path) {
    DWORD got = 0;
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (ReadFile(HandleOf(fd), into, wanted, &got, nullptr))
        return got;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0; // a pipe's writer closed it: its end
    Fail("Cannot open file", path, Win32Reason(error));
}

// Whether path opens as something other than a file on a disk: a device (CON, NUL, COM1),
// whatever folder it stands in, or a pipe. A path that does not open names none. The
// console opens only to be read or written (Wine's, at least): asked so when it will not open
// to be looked at.
bool OpensAsDevice(const std::wstring& path) {
    for (DWORD access : {DWORD(0), DWORD(GENERIC_READ)}) {
        HANDLE handle = CreateFileW(path.c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        DWORD type = GetFileType(handle);
        CloseHandle(handle);
        return type != FILE_TYPE_DISK;
    }
    return false;
}

constexpr const char* kNotAFile = "Not a regular file";

int OpenToRead(const std::string& path) {
    std::string reason;
    int fd = OpenForReading(path, reason);
    if (fd < 0)
        Fail("Cannot open file", path, reason);
    return fd;
}

} // namespace

TFileHandle::~TFileHandle() {
    if (FFd >= 0)
        _close(FFd);
}

std::string SystemReason(int errorNumber) {
    return std::strerror(errorNumber);
}

bool RemoveFile(const std::string& path, std::string& reason) {
    if (DeleteFileW(Utf8ToWide(path).c_str()))
        return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return true;
    reason = Win32Reason(error);
    return false;
}

int OpenForReading(const std::string& path, std::string& reason) {
    HANDLE handle = OpenHandleToRead(path);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A folder opens only with backup semantics: without them it says "access denied".
        DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            reason = SystemReason(EISDIR);
        else
            reason = Win32Reason(error);
        errno = ErrnoOf(error);
        return -1;
    }
    int fd = DescriptorOf(handle, _O_RDONLY);
    if (fd < 0)
        reason = SystemReason(errno);
    return fd;
}

std::string ReadWholeFile(const std::string& path) {
    TFileHandle guard(OpenToRead(path));
    LARGE_INTEGER size{};
    size_t expected = GetFileType(HandleOf(guard.Fd())) == FILE_TYPE_DISK &&
                              GetFileSizeEx(HandleOf(guard.Fd()), &size)
                          ? static_cast<size_t>(size.QuadPart)
                          : 0;
    std::string content(std::max<size_t>(expected + 1, 65536), '\0');
    size_t done = 0;
    for (;;) {
        if (done == content.size())
            content.resize(content.size() * 2);
        size_t got = ReadSome(guard.Fd(), &content[done], content.size() - done, path);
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

TTextInput::TTextInput(const std::string& path) : FPath(path), FHandle(OpenToRead(path)) {
    DWORD type = GetFileType(HandleOf(FHandle.Fd()));
    if (type == FILE_TYPE_DISK) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(HandleOf(FHandle.Fd()), &size))
            FailLast("Cannot open file", path);
        FSize = static_cast<std::uint64_t>(size.QuadPart);
    } else if (type != FILE_TYPE_PIPE) {
        throw TError("Cannot open file \"" + path + "\". Not a regular file or a pipe");
    }
}

size_t TTextInput::Read(char* into, size_t size) {
    return ReadSome(FHandle.Fd(), into, size, FPath);
}

TAtomicFile::TAtomicFile(const std::string& path, TSync sync) : FPath(path), FSync(sync) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail("Cannot create file", path, SystemReason(EISDIR));
    // A hidden name of its own beside the target; others may remove it while it is open.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string folder = FolderOf(path);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, ".zolk-%016llx.tmp", static_cast<unsigned long long>(random()));
        std::string tempPath = PathIn(folder, name);
        std::wstring wide = Utf8ToWide(tempPath);
        std::lock_guard lock(gNewFilesLock); // on record before an interrupt can come
        HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            continue;
        }
        // Written only to a file on a disk, never to a device the folder's path names.
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            DeleteFileW(wide.c_str());
            Fail("Cannot create file", path, kNotAFile);
        }
        FFd = DescriptorOf(handle, 0);
        if (FFd < 0) {
            DeleteFileW(wide.c_str());
            Fail("Cannot create file", path, SystemReason(errno));
        }
        FTempPath = tempPath;
        FSlot = HoldNewFile(wide);
        return;
    }
    Fail("Cannot create file", path, Win32Reason(error));
}

TAtomicFile::~TAtomicFile() {
    if (FFd >= 0)
        _close(FFd);
    if (!FTempPath.empty())
        DeleteFileW(Utf8ToWide(FTempPath).c_str());
    ReleaseNewFile(FSlot);
}

void TAtomicFile::Write(std::string_view data) {
    while (!data.empty()) {
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
        if (!WriteFile(HandleOf(FFd), data.data(), piece, &written, nullptr))
            FailLast("Cannot write file", FPath);
        if (written == 0)
            Fail("Cannot write file", FPath, SystemReason(ENOSPC));
        data.remove_prefix(written);
        FWritten += static_cast<off_t>(written);
    }
    FSynced = false;
}

void TAtomicFile::Sync() {
    if (!FlushFileBuffers(HandleOf(FFd)))
        FailLast("Cannot write file", FPath);
    FSynced = true;
}

namespace {

// Whether the regular file at path holds exactly what the file at made holds.
bool SameContent(const std::string& path, const std::string& made) {
    HANDLE oldHandle = OpenHandleToRead(path);
    HANDLE madeHandle = OpenHandleToRead(made);
    int oldFd = oldHandle == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(oldHandle, _O_RDONLY);
    int madeFd = madeHandle == INVALID_HANDLE_VALUE ? -1 : DescriptorOf(madeHandle, _O_RDONLY);
    TFileHandle oldGuard(oldFd), madeGuard(madeFd);
    if (oldFd < 0 || madeFd < 0)
        return false;
    constexpr size_t kPiece = size_t(1) << 20;
    std::string oldPiece(kPiece, '\0'), madePiece(kPiece, '\0');
    auto readFully = [](int fd, std::string& piece) -> long long {
        size_t done = 0;
        while (done < piece.size()) {
            DWORD got = 0;
            if (!ReadFile(HandleOf(fd), piece.data() + done,
                          static_cast<DWORD>(piece.size() - done), &got, nullptr))
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return static_cast<long long>(done);
    };
    for (;;) {
        long long oldGot = readFully(oldFd, oldPiece);
        long long madeGot = readFully(madeFd, madePiece);
        if (oldGot < 0 || oldGot != madeGot ||
            std::memcmp(oldPiece.data(), madePiece.data(), static_cast<size_t>(oldGot)) != 0)
            return false;
        if (oldGot == 0)
            return true;
    }
}

} // namespace

void TAtomicFile::Commit(bool replace) {
    if (!FSynced && FSync == TSync::Now)
        Sync();
    // Hidden while it was written; the file in the target's place is not.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL; // times of 0 stay as they are
    if (!SetFileInformationByHandle(HandleOf(FFd), FileBasicInfo, &basic, sizeof basic))
        FailLast("Cannot write file", FPath);
    int closed = _close(FFd);
    FFd = -1;
    if (closed != 0)
        Fail("Cannot write file", FPath, SystemReason(errno));
    std::wstring from = Utf8ToWide(FTempPath);
    std::wstring to = Utf8ToWide(FPath);
    // A device's name (CON, nul.txt) in any folder is the device: the new file never goes
    // there, and is removed by the destructor.
    if (OpensAsDevice(to))
        Fail("Cannot create file", FPath, kNotAFile);
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces what is there.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
        DWORD error = GetLastError();
        bool exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (replace || !exists)
            Fail("Cannot create file", FPath, Win32Reason(error));
        if (!SameContent(FPath, FTempPath))
            Fail("Cannot create file", FPath, SystemReason(EEXIST));
        DeleteFileW(from.c_str()); // the target holds this content already
    }
    FTempPath.clear();
    ReleaseNewFile(FSlot);
    FSlot = -1;
}

void TAtomicFile::CommitUnnamed() {
    Commit(false);
}

void TAtomicFile::NameNewFile() {}

bool TAtomicFile::InFolderOf(const std::string& path) const {
    return FolderOf(path) == FolderOf(FPath);
}

void TAtomicFile::SetTarget(const std::string& path) {
    if (!InFolderOf(path))
        throw TError("Cannot create file \"" + path + "\". Not in the folder it was written in");
    FPath = path;
}

std::string PathIn(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "\\" + name;
}

std::string FileNameKey(const std::string& name) {
    std::wstring wide = Utf8ToWide(name);
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return WideToUtf8(wide);
}

void RemoveNewFilesOnSignals() {
    SetConsoleCtrlHandler(RemoveNewFilesAndEnd, TRUE);
}

void WriteFileAtomically(const std::string& path, std::string_view data, TSync sync) {
    TAtomicFile file(path, sync);
    file.Write(data);
    file.Commit();
}

// Windows waits for one file's data (FlushFileBuffers), but for a whole folder's only through
// the volume, which takes an administrator: the folder is checked here, and each file written
// is in the system's hands when its move is done.
TFolderSync::TFolderSync(const std::string& folder) : FFolder(folder), FHandle(-1) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        FailLast("Cannot open folder", folder);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail("Cannot open folder", folder, SystemReason(ENOTDIR));
}

void TFolderSync::Finish() {}

bool MakeFolders(const std::string& folder, unsigned) {
    size_t next = 0;
    // A drive ("C:") or a share's start is no folder to make.
    do {
        next = folder.find_first_of("\\/", next + 1);
        std::string part = folder.substr(0, next);
        if (part.empty() || (part.size() == 2 && part[1] == ':') || part.back() == ':')
            continue;
        if (!CreateDirectoryW(Utf8ToWide(part).c_str(), nullptr)) {
            DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
                errno = ErrnoOf(error);
                return false;
            }
            DWORD attributes = GetFileAttributesW(Utf8ToWide(part).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                errno = error == ERROR_ACCESS_DENIED ? EACCES : ENOTDIR;
                return false;
            }
        }
    } while (next != std::string::npos);
    return true;
}

// The heap's pages stay with the program on Windows: giving back part of a block that the C
// library's heap handed out is not done there.
void ReleasePages(char*, char*) {}

void PreparePages(char*, char*) {}
