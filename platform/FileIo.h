// Whole-file reading and writing with the error texts that the person sees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "TError.h"

// Closes a file descriptor on every path.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle();
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Opens the file for reading (on Windows without letting others change it meanwhile):
// its descriptor, or -1 with the system's reason in reason and errno set.
int OpenForReading(const std::string& path, std::string& reason);

// Reads the whole file. Throws TError "Cannot open file "<path>". <reason>" when the
// file cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// Reads the file in pieces of about the given size through one buffer, handing each to
// take; for work that needs each byte once, so the file is never held whole. Errors as
// ReadWholeFile's.
void ReadFilePieces(const std::string& path, std::size_t pieceSize,
                    const std::function<void(std::string_view)>& take);

// A text input opened by name: a regular file or a pipe (a FIFO), read from its start.
// Anything else is refused before it is opened: a device (/dev/zero never ends), a folder,
// a socket. Errors as ReadWholeFile's; the reason for a device or a socket is "Not a
// regular file or a pipe".
class TTextInput {
public:
    explicit TTextInput(const std::string& path);

    // The size of a regular file when it was opened; nothing for a pipe.
    std::optional<std::uint64_t> Size() const { return FSize; }
    // Reads what comes next into [into, into + size); 0 at the end.
    std::size_t Read(char* into, std::size_t size);

private:
    std::string FPath;
    TFileHandle FHandle;
    std::optional<std::uint64_t> FSize;
};

// Whether a file written as a whole is on the disk before it takes the old one's place
// (Now), or is left for a TFolderSync to put there with a whole set of files (Later).
enum class TSync { Now, Later };

// Writes data as the whole content of the file at path, replacing any file there.
// The data goes into a new file in the same folder first, is flushed to disk, and only
// then takes the place of the old file, so a failed or short write (a full disk, say)
// leaves an existing file as it was. A symbolic link at path is replaced, not followed.
// The new file has the usual permissions of a new file and never an executable bit.
// Throws TError "Cannot create file "<path>". <reason>" or
// "Cannot write file "<path>". <reason>"; nothing is left behind then. With TSync::Later
// the new file takes the old one's place as soon as it is written, without waiting for the
// disk; a failed write still leaves the old file as it was.
void WriteFileAtomically(const std::string& path, std::string_view data, TSync sync = TSync::Now);

// The path of name in folder.
std::string PathIn(const std::string& folder, const std::string& name);
// name as the system's file names are told apart in one folder: itself where case counts
// (Linux); upper-cased as the file system compares names where it does not (Windows:
// "A.txt" and "a.txt" are one file there).
std::string FileNameKey(const std::string& name);

// A file written as a whole and then put in place of the file at path, as
// WriteFileAtomically does it, in steps: the new file is made in the target's folder when
// the object is made, written, and takes the target's place only on Commit. Without Commit
// the new file is gone and the target stays as it was. The new file has no name in the
// folder until Commit (Linux's O_TMPFILE), so that nothing of it is left there however the
// program ends, SIGKILL included; where the folder's file system makes no such files (and on
// the web), it has a hidden name of its own (".zolk-<random>.tmp"), removed on the signals
// of RemoveNewFilesOnSignals. Replacing a file takes a rename: the new file then has such a
// name for as long as the rename takes, with every signal held off. On Windows the new file
// always has such a name (hidden while it is written) and takes the target's place by
// MoveFileExW.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& path, TSync sync = TSync::Now);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Appends data and starts putting it on the disk at once, so that little is left for
    // the end.
    void Write(std::string_view data);
    // Waits until everything written is on the disk.
    void Sync();
    // Syncs unless already done or made with TSync::Later, then puts the file in the
    // target's place. With replace false an existing target is never replaced: one with
    // exactly the new content counts as written (true is returned all the same), any other
    // thing there raises "Cannot create file "<path>". File exists" and stays as it was.
    void Commit(bool replace = true);

    // Whether the new file has a name in the folder before Commit: only where the folder's
    // file system makes no files without one.
    bool HasName() const { return !FTempPath.empty(); }
    // Whether path names a place in the folder the new file is written in.
    bool InFolderOf(const std::string& path) const;
    // The target becomes path, in the same folder (see InFolderOf): a file written before
    // its name was known goes there on Commit.
    void SetTarget(const std::string& path);

private:
    // Commit of a file without a name that replaces nothing: it gets the target's name.
    void CommitUnnamed();
    // Gives a file without a name a hidden one of its own, on record for a signal.
    void NameNewFile();

    std::string FPath;
    std::string FTempPath; // the new file's own name, while it has one
    int FFd = -1;
    off_t FWritten = 0;
    TSync FSync;
    bool FSynced = false;
    int FSlot = -1; // where the new file is on record for removal on a signal
};

// One sync for a set of files written with TSync::Later into a folder: made before the
// first of them is written, so that a failure of the system's later writing of any of them
// is reported by Finish. Throws "Cannot open folder "<folder>". <reason>".
class TFolderSync {
public:
    explicit TFolderSync(const std::string& folder);

    // Waits until everything written to the folder's file system, the folder's own entries
    // included, is on the disk. Throws "Cannot write folder "<folder>". <reason>". Windows
    // waits so only for a whole volume, which takes an administrator: nothing is waited for
    // there.
    void Finish();

private:
    std::string FFolder;
    TFileHandle FHandle;
};

// Has an interrupt, hang-up, termination or broken-pipe signal (SIGPIPE: standard output or
// error a pipe that nobody reads any more) remove the new files with a name that TAtomicFile
// objects are writing before the program ends as the signal would have it end, so that an
// interrupted save leaves nothing behind and its target as it was. For programs that do not
// handle these signals themselves; call once at start. On Windows the console's control
// handler does it for Ctrl+C, Ctrl+Break and the console's closing.
void RemoveNewFilesOnSignals();

// Creates the folder and any missing parents, new ones with the mode (before the umask).
// False, with errno set, when one cannot be made.
bool MakeFolders(const std::string& folder, unsigned mode);

// Removes the file at path: true when it is gone, or was not there; false with the system's
// reason in reason otherwise.
bool RemoveFile(const std::string& path, std::string& reason);

// The text the system gives for the error number, as in the messages above.
std::string SystemReason(int errorNumber);

// What could not be done to a file or folder, in both languages.
struct TFileAction {
    const char* English;
    const char* Chinese;
};
inline constexpr TFileAction kOpenFile{"Cannot open file", "不能打开文件"};
inline constexpr TFileAction kCreateFile{"Cannot create file", "不能创建文件"};
inline constexpr TFileAction kWriteFile{"Cannot write file", "不能写入文件"};
inline constexpr TFileAction kRemoveFile{"Cannot remove file", "不能删除文件"};
inline constexpr TFileAction kOpenFolder{"Cannot open folder", "不能打开文件夹"};
inline constexpr TFileAction kWriteFolder{"Cannot write folder", "不能写入文件夹"};
inline constexpr TFileAction kCreateFolder{"Cannot create folder", "不能创建文件夹"};

// The error of an action on the file or folder at path that failed for reason (the
// system's text, or the program's own): "Cannot open file "<path>". <reason>", and in
// Chinese the action leading, then the reason (its Chinese form where the program words it):
// "不能打开文件“<path>”：<reason>".
TError FileError(const TFileAction& action, const std::string& path, const std::string& reason,
                 const std::string& chineseReason = {});
// The same for the system's error number.
TError FileError(const TFileAction& action, const std::string& path, int errorNumber);
