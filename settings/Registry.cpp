#include "Registry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "GXRTTI.h"
#include "platform/FileIo.h"
#include "platform/Hex.h"
#include "platform/TError.h"

namespace {

// The store file's first and last lines: the first says what the file is, the last that
// it is whole, so that a store cut short is reported instead of read as fewer values.
const char kHeader[] = "ZOLK attachment registry store 1";
const char kTrailer[] = "END";
const char kHive[] = "HKEY_CURRENT_USER\\";

const char kHelp[] =
    "; The per-user settings of the ZOLK attachment tool. Each [key] holds values written as\n"
    "; \"Name\"=dword:0000001E (REG_DWORD), \"Name\"=\"text\" (REG_SZ, with \\\\ \\\" \\r \\n \\t "
    "and\n"
    "; \\xHH escapes) or \"Name\"=hex:61,0d,0a (REG_BINARY). The line END closes the store.\n";

// ---- text form ----------------------------------------------------------------------

std::string Quote(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"')
            quoted += std::string("\\") + c;
        else if (c == '\r')
            quoted += "\\r";
        else if (c == '\n')
            quoted += "\\n";
        else if (c == '\t')
            quoted += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            quoted += std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string FormatValue(const TRegValue& value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string line = Quote(value.Name) + "=";
    if (value.Type == TRegDataType::String)
        return line + Quote(value.Data);
    if (value.Type == TRegDataType::Dword) {
        std::string hex(8, '0');
        for (int i = 0; i < 8; ++i)
            hex[7 - i] = kDigits[(value.Dword >> (4 * i)) & 15];
        return line + "dword:" + hex;
    }
    line += "hex:";
    for (size_t i = 0; i < value.Data.size(); ++i) {
        auto byte = static_cast<unsigned char>(value.Data[i]);
        line += (i ? "," : "") + std::string{kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return line;
}

// Reads one line of the store text; every fault is thrown as the reason alone and given
// its file and line by ParseStore.
class TLineReader {
public:
    explicit TLineReader(const std::string& line) : FLine(line) {}

    bool AtEnd() const { return FNext == FLine.size(); }
    bool Skip(const std::string& text) {
        if (FLine.compare(FNext, text.size(), text) != 0)
            return false;
        FNext += text.size();
        return true;
    }
    std::string QuotedText() {
        if (!Skip("\""))
            throw TError("a quoted text was expected", "这里应是带引号的文字");
        std::string text;
        while (FNext < FLine.size() && FLine[FNext] != '"') {
            char c = FLine[FNext++];
            text += c == '\\' ? Escape() : c;
        }
        if (!Skip("\""))
            throw TError("a text is not closed by \"", "文字缺少结尾的引号");
        return text;
    }
    // Hex digits up to the end of the line or the next comma; at most maxDigits.
    std::uint32_t HexNumber(size_t maxDigits) {
        size_t start = FNext;
        std::uint32_t value = 0;
        while (FNext < FLine.size() && HexDigit(FLine[FNext]) >= 0)
            value = value << 4 | static_cast<std::uint32_t>(HexDigit(FLine[FNext++]));
        if (FNext == start || FNext - start > maxDigits)
            throw TError("a hex number of 1 to " + std::to_string(maxDigits) +
                             " digits was expected",
                         "这里应是 1 到 " + std::to_string(maxDigits) + " 位的十六进制数");
        return value;
    }

private:
    char Escape() {
        if (FNext >= FLine.size())
            throw TError("a text ends in the middle of an escape", "文字在转义符中间结束");
        switch (char c = FLine[FNext++]) {
        case '\\':
            return '\\';
        case '"':
            return '"';
        case 'r':
            return '\r';
        case 'n':
            return '\n';
        case 't':
            return '\t';
        case 'x': {
            int high = FNext + 1 < FLine.size() ? HexDigit(FLine[FNext]) : -1;
            int low = high >= 0 ? HexDigit(FLine[FNext + 1]) : -1;
            if (low < 0)
                throw TError("\\x must be followed by two hex digits",
                             "\\x 后面应是两位十六进制数");
            FNext += 2;
            return static_cast<char>(high << 4 | low);
        }
        default:
            throw TError(std::string("unknown escape \\") + c, std::string("未知的转义符 \\") + c);
        }
    }

    const std::string& FLine;
    size_t FNext = 0;
};

TRegValue ParseValue(TLineReader& reader) {
    TRegValue value;
    value.Name = reader.QuotedText();
    if (!reader.Skip("="))
        throw TError("\"=\" was expected after the value name", "值的名字后面应是“=”");
    if (reader.Skip("dword:")) {
        value.Type = TRegDataType::Dword;
        value.Dword = reader.HexNumber(8);
    } else if (reader.Skip("hex:")) {
        value.Type = TRegDataType::Binary;
        while (!reader.AtEnd()) {
            if (!value.Data.empty() && !reader.Skip(","))
                throw TError("\",\" was expected between bytes", "字节之间应是“,”");
            value.Data += static_cast<char>(reader.HexNumber(2));
        }
    } else {
        value.Type = TRegDataType::String;
        value.Data = reader.QuotedText();
    }
    if (!reader.AtEnd())
        throw TError("unexpected text after the value", "值的后面有多余的文字");
    return value;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

void SetValue(TRegKey& key, TRegValue value) {
    for (TRegValue& existing : key.Values)
        if (SameText(existing.Name, value.Name)) {
            existing = std::move(value);
            return;
        }
    key.Values.push_back(std::move(value));
}

// Parses the lines after the header up to the trailer.
void ParseBody(const std::vector<std::string>& lines, TRegStore& store) {
    TRegKey* key = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == kTrailer) {
            for (size_t rest = i + 1; rest < lines.size(); ++rest)
                if (!lines[rest].empty())
                    throw TError("line " + std::to_string(rest + 1) + ": text after the line " +
                                     kTrailer,
                                 "第 " + std::to_string(rest + 1) + " 行：" + kTrailer +
                                     " 一行之后还有文字");
            return;
        }
        try {
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                if (line.back() != ']' || line.compare(1, sizeof kHive - 1, kHive) != 0)
                    throw TError("a key must read [" + std::string(kHive) + "...]",
                                 "键应写作 [" + std::string(kHive) + "...]");
                key = &store.AddKey(line.substr(sizeof kHive, line.size() - sizeof kHive - 1));
                continue;
            }
            if (key == nullptr)
                throw TError("a value stands before the first key", "第一个键之前有值");
            TLineReader reader(line);
            TRegValue value = ParseValue(reader);
            value.Line = i + 1;
            SetValue(*key, std::move(value));
        } catch (const TError& fault) {
            throw TError("line " + std::to_string(i + 1) + ": " + fault.what(),
                         "第 " + std::to_string(i + 1) + " 行：" + fault.Chinese());
        }
    }
    throw TError("the line " + std::string(kTrailer) + " is missing: the store is incomplete",
                 "缺少 " + std::string(kTrailer) + " 一行：文件不完整");
}

#ifndef _WIN32 // the Windows registry is in RegistryWindows.cpp

// ---- file access --------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Holds the store's lock file locked: shared for reading, exclusive for changing.
class TStoreLock {
public:
    TStoreLock(const std::string& storePath, bool exclusive) {
        std::string lockPath = storePath + ".lock";
        // The store's folder and any missing parents, private to the user.
        if (exclusive && !MakeFolders(FolderOf(storePath), 0700))
            throw FileError(kCreateFolder, FolderOf(storePath), errno);
        FFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) {
            // Without a lock file nobody can write the store either; reading goes on.
            if (!exclusive)
                return;
            throw FileError(kCreateFile, lockPath, errno);
        }
        while (flock(FFd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~TStoreLock() {
        if (FFd >= 0)
            close(FFd);
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

private:
    int FFd = -1;
};

// A settings store is small; the limit keeps a wrong file (a device, a huge log linked in
// by mistake) from taking all the memory.
constexpr size_t kMaxStoreSize = 1 << 20;

// The system allows as many links in a row when it opens a path.
constexpr int kMaxLinkHops = 40;

[[noreturn]] void FailStore(const std::string& path, const std::string& fault,
                            const std::string& chineseFault) {
    throw TError("The settings store \"" + path + "\" " + fault,
                 "设置文件“" + path + "”" + chineseFault);
}

[[noreturn]] void FailOpen(const std::string& path, int errorNumber) {
    throw FileError(kOpenFile, path, errorNumber);
}

// Reads the open store up to the end, refusing more than kMaxStoreSize bytes.
std::string ReadLimited(int fd, const std::string& path) {
    std::string text;
    char piece[65536];
    for (;;) {
        size_t wanted = std::min(sizeof piece, kMaxStoreSize + 1 - text.size());
        ssize_t got = read(fd, piece, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FailOpen(path, errno);
        if (got == 0)
            return text;
        text.append(piece, static_cast<size_t>(got));
        if (text.size() > kMaxStoreSize)
            FailStore(path, "is larger than 1 MiB", "大于 1 MiB");
    }
}

// The text of the store file; nothing for a missing file. Only a regular file is read: the
// open does not wait for a writer, so a FIFO is refused at once instead of hanging.
std::optional<std::string> ReadStoreText(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    if (fd < 0)
        FailOpen(path, errno);
    TFileHandle guard(fd);
    struct stat info;
    if (fstat(fd, &info) != 0)
        FailOpen(path, errno);
    if (!S_ISREG(info.st_mode))
        FailStore(path, "is not a regular file", "不是普通文件");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxStoreSize)
        FailStore(path, "is larger than 1 MiB", "大于 1 MiB");
    return ReadLimited(fd, path);
}

// The store in the file; a missing file is an empty store.
TRegStore ReadStore(const std::string& path) {
    std::optional<std::string> text = ReadStoreText(path);
    return text ? ParseStore(*text, path) : TRegStore{};
}

// The file that a write of the store replaces: the path itself or, for a symbolic link,
// the end of its chain of links, which need not exist yet. Editors write through a link
// the same way, so that a store kept elsewhere and linked here stays where it is.
std::string FinalPathOf(std::string path) {
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0 && (errno == EINVAL || errno == ENOENT))
            return path; // not a link, or nothing there yet
        if (length < 0 || static_cast<size_t>(length) == sizeof target)
            throw FileError(kCreateFile, path, length < 0 ? errno : ENAMETOOLONG);
        std::string next(target, static_cast<size_t>(length));
        path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
    }
    throw FileError(kCreateFile, path, ELOOP);
}

// Replaces the store file with the store. Gives back the key as the new file holds it, with
// the lines of its values, so that a later message points into the file as it now is.
TRegKey ReplaceStore(const std::string& path, const TRegStore& store, const std::string& key) {
    std::string text = FormatStore(store);
    if (text.size() > kMaxStoreSize) // it could not be read back
        FailStore(path, "would be larger than 1 MiB", "将大于 1 MiB");
    WriteFileAtomically(FinalPathOf(path), text);
    return *ParseStore(text, path).FindKey(key);
}

#endif

} // namespace

TRegKey* TRegStore::FindKey(const std::string& path) {
    for (TRegKey& key : Keys)
        if (SameText(key.Path, path))
            return &key;
    return nullptr;
}

TRegKey& TRegStore::AddKey(const std::string& path) {
    if (TRegKey* key = FindKey(path))
        return *key;
    Keys.push_back(TRegKey{path, {}});
    return Keys.back();
}

std::string FormatStore(const TRegStore& store) {
    std::string text = std::string(kHeader) + "\n" + kHelp;
    for (const TRegKey& key : store.Keys) {
        text += "\n[" + std::string(kHive) + key.Path + "]\n";
        for (const TRegValue& value : key.Values)
            text += FormatValue(value) + "\n";
    }
    return text + "\n" + kTrailer + "\n";
}

TRegStore ParseStore(const std::string& text, const std::string& fileName) {
    try {
        std::vector<std::string> lines = SplitLines(text);
        if (lines.empty() || lines[0] != kHeader)
            throw TError("line 1: the store must begin with \"" + std::string(kHeader) + "\"",
                         "第 1 行：文件应以“" + std::string(kHeader) + "”开头");
        TRegStore store;
        ParseBody(lines, store);
        return store;
    } catch (const TError& fault) {
        throw TError("The settings store \"" + fileName + "\" is damaged: " + fault.what(),
                     "设置文件“" + fileName + "”已损坏，" + fault.Chinese() +
                         "。请改正或删除这个文件");
    }
}

#ifndef _WIN32

std::string DefaultStorePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = getpwuid(getuid());
            home = user != nullptr ? user->pw_dir : "/";
        }
        folder = std::string(home) + "/.config";
    }
    return folder + "/zolkattach/user.reg";
}

bool StoreIsDamaged(const std::string& storePath) {
    std::optional<std::string> text;
    try {
        TStoreLock lock(storePath, false);
        text = ReadStoreText(storePath);
    } catch (const TError&) {
        return false; // out of reach, not damaged: a write says why
    }
    if (!text)
        return false;
    try {
        ParseStore(*text, storePath);
    } catch (const TError&) {
        return true;
    }
    return false;
}

std::string SetAsideStore(const std::string& storePath) {
    TStoreLock lock(storePath, true);
    const std::string target = FinalPathOf(storePath);
    std::string aside = target + ".damaged";
    struct stat info;
    for (int n = 2; lstat(aside.c_str(), &info) == 0; ++n)
        aside = target + ".damaged-" + std::to_string(n);
    if (rename(target.c_str(), aside.c_str()) != 0)
        throw FileError(kCreateFile, aside, errno);
    return aside;
}

#else

bool StoreIsDamaged(const std::string&) {
    return false; // the registry's values are read one by one: a wrong one is told by name
}

std::string SetAsideStore(const std::string& storePath) {
    return storePath;
}

#endif

TRegistry::TRegistry(std::string storePath) : FStorePath(std::move(storePath)) {}

#ifndef _WIN32

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    // Kept even when the open fails, so that a write then reports why the key is missing.
    FCurrentKey = key;
    TRegStore store;
    {
        TStoreLock lock(FStorePath, false);
        store = ReadStore(FStorePath);
    }
    if (TRegKey* found = store.FindKey(key)) {
        FSnapshot = *found;
    } else {
        if (!canCreate)
            return false;
        try {
            TStoreLock lock(FStorePath, true);
            store = ReadStore(FStorePath);
            store.AddKey(key);
            FSnapshot = ReplaceStore(FStorePath, store, key);
        } catch (const TError&) {
            // Not creatable here (a read-only folder, say): the key stays closed, and a
            // write reports why. A damaged store is no reason to go on, though.
            ReadStore(FStorePath);
            return false;
        }
    }
    return true;
}

#endif

void TRegistry::CloseKey() {
    FCurrentKey.clear();
    FSnapshot = TRegKey();
}

bool TRegistry::ValueExists(const std::string& name) const {
    for (const TRegValue& value : FSnapshot.Values)
        if (SameText(value.Name, name))
            return true;
    return false;
}

const TRegValue& TRegistry::ReadValue(const std::string& name, TRegDataType type) const {
    const std::string fault = "Invalid data type for '" + name + "'";
    const std::string chineseFault = "设置“" + name + "”的数据类型不对";
    for (const TRegValue& value : FSnapshot.Values) {
        if (!SameText(value.Name, name))
            continue;
        if (value.Type == type)
            return value;
        if (value.Line == 0) // the Windows registry: no lines to point into
            throw TError(fault + " in \"" + FStorePath + "\"",
                         chineseFault + "（“" + FStorePath + "”）");
        throw TError(fault + " in the settings store \"" + FStorePath + "\", line " +
                         std::to_string(value.Line),
                     chineseFault + "（设置文件“" + FStorePath + "”第 " +
                         std::to_string(value.Line) + " 行）");
    }
    throw TError(fault, chineseFault);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
    return static_cast<std::int32_t>(ReadValue(name, TRegDataType::Dword).Dword);
}

std::string TRegistry::ReadString(const std::string& name) const {
    return ReadValue(name, TRegDataType::String).Data;
}

std::int32_t TRegistry::GetDataSize(const std::string& name) const {
    for (const TRegValue& value : FSnapshot.Values)
        if (SameText(value.Name, name))
            return value.Type == TRegDataType::Dword ? 4
                                                     : static_cast<std::int32_t>(value.Data.size());
    return -1;
}

std::size_t TRegistry::ValueLine(const std::string& name) const {
    for (const TRegValue& value : FSnapshot.Values)
        if (SameText(value.Name, name))
            return value.Line;
    return 0;
}

std::int32_t TRegistry::ReadBinaryData(const std::string& name, void* buffer,
                                       std::int32_t size) const {
    const std::string& data = ReadValue(name, TRegDataType::Binary).Data;
    size_t count = std::min(data.size(), static_cast<size_t>(std::max(size, 0)));
    data.copy(static_cast<char*>(buffer), count);
    return static_cast<std::int32_t>(count);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    WriteValues({TRegValue{name, TRegDataType::Dword, static_cast<std::uint32_t>(value), ""}});
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    WriteValues({TRegValue{name, TRegDataType::String, 0, value}});
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, std::int32_t size) {
    std::string data(static_cast<const char*>(buffer), static_cast<size_t>(std::max(size, 0)));
    WriteValues({TRegValue{name, TRegDataType::Binary, 0, data}});
}

#ifndef _WIN32

void TRegistry::WriteValues(std::vector<TRegValue> values) {
    if (values.empty())
        return;
    std::string name = values.front().Name;
    try {
        if (FCurrentKey.empty())
            throw TError("no key is open", "没有打开的键");
        TStoreLock lock(FStorePath, true);
        TRegStore store = ReadStore(FStorePath);
        TRegKey& key = store.AddKey(FCurrentKey);
        for (TRegValue& value : values)
            SetValue(key, std::move(value));
        FSnapshot = ReplaceStore(FStorePath, store, FCurrentKey);
    } catch (const TError& error) {
        throw TError("Failed to set data for '" + name + "': " + error.what(),
                     "不能保存设置“" + name + "”：" + error.Chinese());
    }
}

#endif
