// The per-user registry on Linux: a typed store file under the XDG config folder that
// holds keys (paths such as "Software\ZOLK attachment\setting") with their values, each
// of type REG_DWORD, REG_SZ or REG_BINARY. The file is text that a person can read and
// edit; it is replaced atomically and changed under a file lock, so a crash never leaves
// half a store and two running programs never lose each other's values. On Windows the
// same accessor reads and writes the real registry (RegistryWindows.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class TRegDataType { Dword, String, Binary };

struct TRegValue {
    std::string Name;
    TRegDataType Type = TRegDataType::String;
    std::uint32_t Dword = 0;
    std::string Data;     // the text of a REG_SZ, the bytes of a REG_BINARY
    std::size_t Line = 0; // the line of the store file that holds it, 0 when not read from one
};

struct TRegKey {
    std::string Path; // relative to the hive, "\" between the parts
    std::vector<TRegValue> Values;
};

// The whole store: its keys in file order. Names of keys and values compare without
// regard to letter case, as in the Windows registry.
struct TRegStore {
    std::vector<TRegKey> Keys;

    TRegKey* FindKey(const std::string& path);
    TRegKey& AddKey(const std::string& path);
};

// The store's text form, and back. Parsing gives each value the line it stands on, and
// throws TError naming the file, the line and the fault when the text is not a valid store.
std::string FormatStore(const TRegStore& store);
TRegStore ParseStore(const std::string& text, const std::string& fileName);

// The store file of this user: $XDG_CONFIG_HOME/zolkattach/user.reg, where an unset or
// relative XDG_CONFIG_HOME means ~/.config. A missing file is an empty store. The store is
// read only from a regular file of at most 1 MiB; anything else fails with "The settings
// store "<path>" is not a regular file" or "... is larger than 1 MiB", and a write that
// would make it larger fails with "... would be larger than 1 MiB". A symbolic link is
// written through: the file at the end of its chain is replaced, and the link stays.
std::string DefaultStorePath();

// Whether the store file is there and its text does not read as a store (a line broken, its
// end missing). A store that cannot be opened at all is not damaged but out of reach, and a
// write then says why. Never on Windows, whose registry has no such text.
bool StoreIsDamaged(const std::string& storePath = DefaultStorePath());
// Renames a damaged store file (the end of its links) to "<name>.damaged", or ".damaged-2"
// and on where that is taken, so that the next write begins a store anew and the person's
// text stays to be looked at; gives the new name. Throws the file error when it cannot.
std::string SetAsideStore(const std::string& storePath = DefaultStorePath());

enum class TRootKey { CurrentUser };

// The registry accessor. Reads come from the store as it was when the key was opened;
// every write takes the lock, reads the file anew, changes the values it was given and
// replaces the file, so values that another program wrote in between stay.
class TRegistry {
public:
    explicit TRegistry(std::string storePath = DefaultStorePath());

    // Only the per-user hive exists here.
    void SetRootKey(TRootKey root) { FRootKey = root; }
    // Opens the key, creating it (and the store) when allowed and missing. False when the
    // key neither exists nor could be created. A damaged store raises an error.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    // Reads of a value that is missing or of another type fail with "Invalid data type for
    // '<name>'", which for a value of another type goes on to name the store file and the
    // value's line in it.
    bool ValueExists(const std::string& name) const;
    std::int32_t ReadInteger(const std::string& name) const;
    void WriteInteger(const std::string& name, std::int32_t value);
    std::string ReadString(const std::string& name) const;
    void WriteString(const std::string& name, const std::string& value);
    // The size in bytes of the value's data, -1 when there is no such value.
    std::int32_t GetDataSize(const std::string& name) const;
    // The line of the store file that holds the value, 0 when there is no such value.
    std::size_t ValueLine(const std::string& name) const;
    // Copies up to size bytes of a REG_BINARY value into buffer; returns the count.
    std::int32_t ReadBinaryData(const std::string& name, void* buffer, std::int32_t size) const;
    void WriteBinaryData(const std::string& name, const void* buffer, std::int32_t size);
    // Sets all the values in the open key in one change of the store: under one lock, from
    // one read of the file to one replacement of it. Either all are written or, with an
    // error naming the first value, none. Later values of the same name win.
    void WriteValues(std::vector<TRegValue> values);

    const std::string& StorePath() const { return FStorePath; }

private:
    const TRegValue& ReadValue(const std::string& name, TRegDataType type) const;

    std::string FStorePath;
    TRootKey FRootKey = TRootKey::CurrentUser;
    std::string FCurrentKey;
    TRegKey FSnapshot; // the open key's values as last read or written
};
