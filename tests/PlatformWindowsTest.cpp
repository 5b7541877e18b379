// The Windows services behind the platform's and the settings' interfaces: the registry of
// the user, files replaced whole, paths that are not ASCII, the temporary folder.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/FileIo.h"
#include "platform/FsPath.h"
#include "platform/TempFolder.h"
#include "platform/TError.h"
#include "platform/WideText.h"
#include "settings/Registry.h"
#include "settings/uSetting.h"
#include "TestFiles.h"

namespace {

// A key of its own under the user's hive for each test, removed with its values.
class RegistryWindowsTest : public ::testing::Test {
protected:
    RegistryWindowsTest()
        : FKey("Software\\ZOLK attachment test\\" + std::to_string(GetCurrentProcessId())) {}
    ~RegistryWindowsTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, Utf8ToWide(FKey).c_str()); }

    // What the system's own "reg query" prints for the key.
    std::string RegQuery() const {
        std::wstring command = L"reg query \"HKCU\\" + Utf8ToWide(FKey) + L"\" 2>&1";
        std::string printed;
        if (FILE* pipe = _wpopen(command.c_str(), L"rb")) {
            char piece[4096];
            while (size_t got = fread(piece, 1, sizeof piece, pipe))
                printed.append(piece, got);
            _pclose(pipe);
        }
        return printed;
    }

    // The value's type as the registry holds it.
    DWORD TypeOf(const std::string& name) const {
        DWORD type = REG_NONE;
        RegGetValueW(HKEY_CURRENT_USER, Utf8ToWide(FKey).c_str(), Utf8ToWide(name).c_str(),
                     RRF_RT_ANY, &type, nullptr, nullptr);
        return type;
    }

    std::string FKey;
};

TEST_F(RegistryWindowsTest, ValuesKeepTheirTypesAndReadBack) {
    TRegistry registry;
    ASSERT_FALSE(registry.OpenKey(FKey, false));
    ASSERT_TRUE(registry.OpenKey(FKey, true));
    registry.WriteInteger("ZipMode", 2);
    registry.WriteInteger("Negative", -5);
    registry.WriteString("NoZipExts", "zip|rar|中文|");
    const char bytes[] = {'a', '\0', '\x1a', '\r', '\n'};
    registry.WriteBinaryData("Blob", bytes, sizeof bytes);
    EXPECT_EQ(TypeOf("ZipMode"), static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(TypeOf("NoZipExts"), static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(TypeOf("Blob"), static_cast<DWORD>(REG_BINARY));

    TRegistry again;
    ASSERT_TRUE(again.OpenKey(FKey, false));
    EXPECT_EQ(again.ReadInteger("zipmode"), 2); // names compare without letter case
    EXPECT_EQ(again.ReadInteger("Negative"), -5);
    EXPECT_EQ(again.ReadString("NoZipExts"), "zip|rar|中文|");
    char read[8] = {};
    EXPECT_EQ(again.ReadBinaryData("Blob", read, sizeof read), 5);
    EXPECT_EQ(std::string(read, 5), std::string(bytes, 5));
    EXPECT_EQ(again.GetDataSize("ZipMode"), 4);
    EXPECT_EQ(again.GetDataSize("Missing"), -1);
    EXPECT_FALSE(again.ValueExists("Missing"));
}

TEST_F(RegistryWindowsTest, AValueOfAnotherTypeDoesNotRead) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(FKey, true));
    registry.WriteString("PageSize", "7600");
    ASSERT_TRUE(registry.OpenKey(FKey, false));
    try {
        registry.ReadInteger("PageSize");
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Invalid data type for 'PageSize'", 0), 0u)
            << error.what();
    }
}

TEST_F(RegistryWindowsTest, RegQuerySeesWhatWasWritten) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(FKey, true));
    registry.WriteValues({TRegValue{"PageSize", TRegDataType::Dword, 7600, ""},
                          TRegValue{"NoZipExts", TRegDataType::String, 0, "zip|rar|"}});
    std::string printed = RegQuery();
    EXPECT_NE(printed.find("PageSize"), std::string::npos) << printed;
    EXPECT_NE(printed.find("REG_DWORD"), std::string::npos) << printed;
    EXPECT_NE(printed.find("0x1db0"), std::string::npos) << printed;
    EXPECT_NE(printed.find("REG_SZ"), std::string::npos) << printed;
    EXPECT_NE(printed.find("zip|rar|"), std::string::npos) << printed;
}

// The settings of the program are in the key the window shares, typed as it reads them.
TEST(SettingsInTheRegistry, SaveWritesTheSettingKeyTyped) {
    std::wstring key = Utf8ToWide(kSettingKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    TSetting setting;
    setting.SetZipMode(2);
    setting.SetPageSize(5000);
    setting.SetNoZipExts("zip|");
    setting.Save();
    DWORD type = REG_NONE, dword = 0, size = sizeof dword;
    ASSERT_EQ(
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"PageSize", RRF_RT_ANY, &type, &dword, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(dword, 5000u);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"ZipMode", RRF_RT_ANY, &type, nullptr,
                           nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"NoZipExts", RRF_RT_ANY, &type, nullptr,
                           nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    TSetting loaded;
    loaded.Load();
    EXPECT_EQ(loaded.FPageSize, 5000);
    EXPECT_EQ(loaded.FZipMode, 2);
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FsPath(folder)))
        names.push_back(Utf8Path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FilesOnWindows, ReplacingWritesLeaveOnlyTheTarget) {
    TTempFolder folder;
    const std::string path = folder.Path("中文 名字.txt");
    WriteFileAtomically(path, "old");
    WriteFileAtomically(path, std::string("new\r\n\x1a\0end", 10));
    EXPECT_EQ(ReadWholeFile(path), std::string("new\r\n\x1a\0end", 10));
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"中文 名字.txt"});
    // The new file was hidden while it was written; in the target's place it is not.
    EXPECT_EQ(GetFileAttributesW(Utf8ToWide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(FilesOnWindows, AnUncommittedFileLeavesTheTargetAsItWas) {
    TTempFolder folder;
    const std::string path = folder.Path("a.bin");
    WriteFileAtomically(path, "before");
    {
        TAtomicFile file(path);
        file.Write("never seen");
    }
    EXPECT_EQ(ReadWholeFile(path), "before");
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"a.bin"});
}

TEST(FilesOnWindows, CommitWithoutReplacingKeepsAnotherFile) {
    TTempFolder folder;
    const std::string path = folder.Path("kept.txt");
    WriteFileAtomically(path, "theirs");
    {
        TAtomicFile same(path);
        same.Write("theirs");
        EXPECT_NO_THROW(same.Commit(false)); // the same content counts as written
    }
    TAtomicFile other(path);
    other.Write("mine");
    try {
        other.Commit(false);
        FAIL();
    } catch (const TError& error) {
        EXPECT_NE(std::string(error.what()).find("File exists"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadWholeFile(path), "theirs");
}

// A path that names a device, in whatever folder and case, is never written to: the save
// fails and leaves nothing behind. A device that opens is refused as no regular file; one
// that does not (the console, where there is none) fails with the system's reason.
TEST(FilesOnWindows, ADeviceIsNeverWrittenTo) {
    TTempFolder folder;
    for (const std::string name : {"CON", "nul", "NUL.txt", "com1.log"}) {
        const std::string path = folder.Path(name);
        try {
            WriteFileAtomically(path, "text");
            ADD_FAILURE() << name;
        } catch (const TError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + path + "\". ", 0),
                      0u)
                << error.what();
            if (name != "CON") {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot create file \"" + path + "\". Not a regular file");
            }
        }
        EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{}) << name;
    }
    EXPECT_THROW(WriteFileAtomically("\\\\.\\NUL", "text"), TError);
}

TEST(FilesOnWindows, AFileBeingReadCannotBeChangedMeanwhile) {
    TTempFolder folder;
    const std::string path = folder.Path("read.txt");
    WriteFileAtomically(path, "text");
    TTextInput input(path);
    HANDLE writer =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    char piece[8];
    EXPECT_EQ(input.Read(piece, sizeof piece), 4u);
}

TEST(FilesOnWindows, ErrorsCarryTheSystemsText) {
    TTempFolder folder;
    try {
        ReadWholeFile(folder.Path("missing.txt"));
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"", 0), 0u);
        EXPECT_EQ(std::string(error.what()).find("Windows error"), std::string::npos)
            << error.what();
    }
    std::string reason;
    EXPECT_TRUE(RemoveFile(folder.Path("missing.txt"), reason));
}

TEST(FilesOnWindows, FoldersAreMadeWithTheirParents) {
    TTempFolder folder;
    const std::string nested = folder.Path("一\\二/三");
    ASSERT_TRUE(MakeFolders(nested, 0700));
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(nested)));
    EXPECT_TRUE(MakeFolders(nested, 0700)); // there already
}

TEST(FilesOnWindows, TheTemporaryFolderIsTheSystemsOfTheUser) {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(WideToUtf8(std::wstring(temp, length)), 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(FsPath(folder)));
}

TEST(TextOnWindows, Big5ReadsThroughTheSystemsCodePage) {
    EXPECT_EQ(Big5ToUtf8("\xa4\xa4\xa4\xe5"), "中文");
    EXPECT_EQ(WideToUtf8(Utf8ToWide("中文 a\r\n")), "中文 a\r\n");
}

} // namespace
