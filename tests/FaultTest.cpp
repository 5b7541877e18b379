// Faults from outside while files are saved, read or stored: each ends in a clear error
// naming the file, and nothing that existed before is lost.
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codec/uCodes.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "SettingsFixture.h"
#include "TestErrors.h"

namespace {

// Runs the check in a child process that has given up root, as a person's program runs:
// folders and files closed to it stay closed. The child's answer is its exit status.
bool AsOrdinaryUser(const std::function<bool()>& check) {
    // A failed expectation recorded in the child would be lost to the parent, so the check hands
    // back a bool and the exit status carries it.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once setuid has given up root, the process may no longer change
        // its group. If either call fails, the check is not run and the answer is false.
        bool good = setgid(65534) == 0 && setuid(65534) == 0 && check();
        // _exit leaves without running destructors or exit handlers, so the child does not tear
        // down the temporary folders the parent still uses.
        _exit(good ? 0 : 1);
    }
    // Starting from 1 makes a failed waitpid count as false, since that value does not read as a
    // normal exit. A child killed by a signal gives false too.
    int status = 1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lowers the file size limit for the length of the object, as a full disk would stop a
// write part-way.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        // By default SIGXFSZ ends the process. With it ignored, a write past the limit fails with
        // EFBIG instead, which is the "File too large" the tests expect.
        FOldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = FOld;
        // Just the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        // The limit holds for the whole process, so tests keep this object in a narrow scope and
        // make their checks after it ends.
        setrlimit(RLIMIT_FSIZE, &FOld);
        signal(SIGXFSZ, FOldHandler);
    }

private:
    struct rlimit FOld;
    void (*FOldHandler)(int);
};

class FaultTest : public SettingsFixture {
protected:
    TTempFolder FFolder;
    TFoundFiles FFound;

    // A found file of that content, ready to save.
    TFileFormat& Found(const std::string& content) {
        // Just the first page is decoded, so the content must fit in one page of 7600 characters:
        // 5000 random bytes need about 6670 even uncompressed. The returned reference points into
        // FFound and lasts as long as that entry does.
        WriteTestFile(FFolder.Path("source"), content);
        TFileFormat record;
        record.FFileName = FFolder.Path("source");
        record.EncodeFile(7600);
        DecodeText(PageText(record.FBlocks[0]), FFound);
        return *FFound.at(0);
    }
    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // The order of a directory iteration is unspecified, so the names are sorted before they
        // are compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FaultTest, FullDiskWhileSavingKeepsTheOldFile) {
    TFileFormat& record = Found(RandomBytes(5000));
    std::string target = FFolder.Path("target");
    WriteTestFile(target, "old content");
    std::string error;
    {
        // The 5000 bytes to save exceed this limit of 1000, so the write breaks off after it has
        // begun.
        TFileSizeLimit limit(1000);
        error = ErrorOf([&] { record.SaveToFile(target); });
    }
    EXPECT_EQ(error, "Cannot write file \"" + target + "\". File too large");
    EXPECT_EQ(ReadTestFile(target), "old content");
    // Nothing but the two files may remain, so a partly written file left behind would fail here.
    EXPECT_EQ(Entries(FFolder.Path()), (std::vector<std::string>{"source", "target"}));
}

TEST_F(FaultTest, ReadOnlyFolderRefusesTheSave) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TFileFormat& record = Found("content");
    std::string folder = FFolder.Path("closed"), target = folder + "/target";
    std::filesystem::create_directory(folder);
    WriteTestFile(target, "old content");
    // The other user must be able to pass through the outer folder. Otherwise the refusal would
    // come from there and not from the closed folder under test.
    chmod(FFolder.Path().c_str(), 0755);
    // Mode 0555 allows listing and entering but no new entries. The target is written before this,
    // and the save then fails at creating a file.
    chmod(folder.c_str(), 0555);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        return ErrorOf([&] { record.SaveToFile(target); }) ==
               "Cannot create file \"" + target + "\". Permission denied";
    }));
    EXPECT_EQ(ReadTestFile(target), "old content");
}

TEST_F(FaultTest, UnreadableSourceKeepsThePreviousPages) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    chmod(FFolder.Path().c_str(), 0755);
    std::string first = FFolder.Path("first"), closed = FFolder.Path("closed");
    WriteTestFile(first, "first file");
    WriteTestFile(closed, "closed file");
    chmod(first.c_str(), 0644);
    chmod(closed.c_str(), 0000);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        TFileFormat record;
        record.FFileName = first;
        record.EncodeFile(7600);
        // The record already holds good pages when the second encoding fails, and they must still
        // be there unchanged afterwards.
        std::vector<std::string> before = ChunkTexts(record.FBlocks);
        record.FFileName = closed;
        return ErrorOf([&] { record.EncodeFile(7600); }) ==
                   "Cannot open file \"" + closed + "\". Permission denied" &&
               ChunkTexts(record.FBlocks) == before;
    }));
}

TEST_F(FaultTest, StoreThatCannotBeWrittenStaysAsItWas) {
    TSetting setting;
    setting.FPageSize = 8000;
    setting.Save();
    std::string before = ReadTestFile(StorePath());
    setting.FPageSize = 9000;
    std::string error;
    {
        // The page size of 9000 must not reach the store: the file is compared whole, and the
        // child below still loads 8000.
        TFileSizeLimit limit(100);
        error = ErrorOf([&] { setting.Save(); });
    }
    EXPECT_EQ(error, "Failed to set data for 'ZipMode': Cannot write file \"" + StorePath() +
                         "\". File too large");
    EXPECT_EQ(ReadTestFile(StorePath()), before);

    // A plain return instead of a skip, because the first half has already been checked and its
    // result should stand.
    if (geteuid() != 0)
        return;
    // The folders and the store stay readable for the other user but writable just by their owner,
    // so loading works while saving is refused.
    chmod(FConfig.Path().c_str(), 0755);
    chmod(FConfig.Path("zolkattach").c_str(), 0755);
    chmod(StorePath().c_str(), 0644);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        TSetting other;
        other.Load(); // reading works
        // rfind with position 0 tests for a prefix, which leaves the path and the system's reason
        // at the end of the message open.
        return other.FPageSize == 8000 &&
               ErrorOf([&] {
                   other.Save();
               }).rfind("Failed to set data for 'ZipMode': Cannot create file", 0) == 0;
    }));
    EXPECT_EQ(ReadTestFile(StorePath()), before);
}

} // namespace
