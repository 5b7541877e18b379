#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "platform/TextLines.h"
#include "TestFiles.h"

namespace {

// A line feed gains a CR only when none stands right before it, and a CR without a line feed stays
// alone. So "\r\r\n" keeps its three bytes, and converting a text twice gives the same as once.
TEST(ToCrLf, TurnsBareLineFeedsIntoCrLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"lone\rcr", "lone\rcr"},
        {"\r\r\n", "\r\r\n"},
        {"end\n", "end\r\n"},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(ToCrLf(text), result) << text;
}

TEST(CodePage, ConvertsBetweenUtf8AndGbk) {
    // Each pair must hold in both directions. The second byte of 乗 is 0x5C, the ASCII backslash,
    // so this row fails if the bytes of a pair are ever taken singly.
    const std::pair<std::string, std::string> cases[] = {
        {"plain.txt", "plain.txt"},
        {"中文.txt", "\xD6\xD0\xCE\xC4.txt"},
        {"乗", "\x81\x5C"},
        {"😀", "\x94\x39\xFC\x36"}, // not in GBK: its GB18030 form
    };
    for (const auto& [utf8, gbk] : cases) {
        EXPECT_EQ(Utf8ToGbk(utf8), gbk) << utf8;
        EXPECT_EQ(GbkToUtf8(gbk), utf8) << utf8;
    }
}

TEST(CodePage, InvalidBytesAreReplacedNotDropped) {
    // The literals are split before "b" because a hex escape takes in every hex digit that follows
    // it: "\xFFb" would be one escape, not two characters.
    EXPECT_EQ(GbkToUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(GbkToUtf8("a\xD6"), "a\xEF\xBF\xBD"); // cut in the middle of a character
    // C3 announces a two-byte sequence, but "(" cannot continue one: only C3 is replaced and "("
    // survives.
    EXPECT_EQ(ValidUtf8("x\xC3(y"), "x\xEF\xBF\xBD(y");
    EXPECT_EQ(Utf8ToGbk("x\xFFy"), Utf8ToGbk("x\xEF\xBF\xBDy"));
}

// Well-formed sequences pass as they are; every byte of an ill-formed one becomes U+FFFD.
TEST(CodePage, ValidUtf8KeepsWellFormedSequencesOnly) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},                            // U+00E9
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                    // U+4E2D
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // U+1F600
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},            // U+10FFFF, the last code point
        {"\xF4\x90\x80\x80", r + r + r + r},                 // U+110000
        {"\xF7\xBF\xBF\xBF", r + r + r + r},                 // U+1FFFFF
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},         // a 5-byte form
        {"\xFC\x84\x80\x80\x80\x80", r + r + r + r + r + r}, // a 6-byte form
        {"\xC0\xAF", r + r},                                 // overlong "/"
        {"\xE0\x80\xAF", r + r + r},                         // overlong "/"
        {"\xF0\x80\x80\xAF", r + r + r + r},                 // overlong "/"
        {"\xED\xA0\x80", r + r + r},                         // a surrogate
        {"\xE4\xB8", r + r},                                 // cut short
        {"a\x80"
         "b",
         "a" + r + "b"}, // a lone continuation byte
        {"\xFE\xFF", r + r},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(ValidUtf8(text), valid) << ::testing::PrintToString(text);
}

TEST(ShownText, ControlAndBidirectionalCharactersBecomeUnderscores) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a\tb\x1B[2Jc\x7F", "a_b_[2Jc_"},
        {"c1 \xC2\x80 \xC2\x9F \xC2\xA0", "c1 _ _ \xC2\xA0"}, // U+0080, U+009F; U+00A0 stays
        {"invoice\xE2\x80\xAEgpj.exe", "invoice_gpj.exe"},    // U+202E
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "____"}, // U+202A..U+202D
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "____"}, // U+2066..U+2069
        {"\xE2\x80\xA9 \xE2\x81\xAA", "\xE2\x80\xA9 \xE2\x81\xAA"},   // neighbours stay
        {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(ShownText(text), shown) << ::testing::PrintToString(text);
}

// GoogleTest builds a new fixture object for each test, so no test shares its FFolder with
// another.
class FileIoTest : public ::testing::Test {
protected:
    TTempFolder FFolder;

    // The listing includes names that begin with a dot, so hidden temporary files show up too.
    // Directory order is unspecified, hence the sort before comparing.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A file error names the action and the path in both languages; the system's text follows
// a Chinese lead that says what failed.
TEST(FileError, LeadsTheSystemsTextWithWhatFailedInBothLanguages) {
    const TError opened = FileError(kOpenFile, "/x/a.txt", ENOENT);
    EXPECT_STREQ(opened.what(), "Cannot open file \"/x/a.txt\". No such file or directory");
    EXPECT_EQ(opened.Chinese(), "不能打开文件“/x/a.txt”：No such file or directory");
    const TError created = FileError(kCreateFolder, "/x", "Not a directory");
    EXPECT_EQ(created.Chinese(), "不能创建文件夹“/x”：Not a directory");
    const TError own =
        FileError(kOpenFile, "/dev/zero", "Not a regular file or a pipe", "不是普通文件或管道");
    EXPECT_STREQ(own.what(), "Cannot open file \"/dev/zero\". Not a regular file or a pipe");
    EXPECT_EQ(own.Chinese(), "不能打开文件“/dev/zero”：不是普通文件或管道");
}

TEST_F(FileIoTest, WritesAndReplacesWholeFiles) {
    std::string path = FFolder.Path("file");
    WriteFileAtomically(path, "first, longer content");
    // The second content is shorter on purpose: written over the first in place without
    // truncating, the file would read "second longer content".
    WriteFileAtomically(path, "second");
    EXPECT_EQ(ReadWholeFile(path), "second");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file"});
}

TEST_F(FileIoTest, NewFilesNeverGetAnExecutableBit) {
    // With an empty mask the file shows exactly the mode it was created with. The old mask returns
    // before the ASSERT below, which could leave the test early.
    mode_t old = umask(0);
    WriteFileAtomically(FFolder.Path("file"), "x");
    umask(old);
    struct stat info;
    ASSERT_EQ(stat(FFolder.Path("file").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
}

TEST_F(FileIoTest, ReplacesASymbolicLinkInsteadOfFollowingIt) {
    std::string target = FFolder.Path("target"), link = FFolder.Path("link");
    WriteTestFile(target, "keep me");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    WriteFileAtomically(link, "new");
    EXPECT_EQ(ReadTestFile(target), "keep me");
    // Reading through the link gives "new" even if the write had followed it; only the unchanged
    // target and this check, which looks at the name itself, tell the cases apart.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadTestFile(link), "new");
}

TEST_F(FileIoTest, FailuresLeaveNothingBehind) {
    // Two different failures: a directory holds the target name, where a new file could still be
    // created beside it, and a missing parent, where none can. Neither may leave a file beside or
    // inside "folder".
    std::filesystem::create_directory(FFolder.Path("folder"));
    EXPECT_THROW(WriteFileAtomically(FFolder.Path("folder"), "x"), TError);
    EXPECT_THROW(WriteFileAtomically(FFolder.Path("missing/file"), "x"), TError);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.Path("folder")));
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
    std::string path = FFolder.Path("file");
    WriteTestFile(path, "old");
    // A file size limit makes the write fail part-way, as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 10;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error instead: of the 100 bytes at most 10 fit.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        WriteFileAtomically(path, std::string(100, 'x'));
    } catch (const TError& error) {
        message = error.what();
    }
    // The limit holds for every file this process writes, so it is lifted before the checks. If
    // nothing was thrown, message is still empty and the first check fails.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(ReadTestFile(path), "old");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file"});
}

TEST_F(FileIoTest, ReadErrorsNameThePath) {
    std::string expected =
        "Cannot open file \"" + FFolder.Path("missing") + "\". No such file or directory";
    try {
        ReadWholeFile(FFolder.Path("missing"));
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
    try {
        // FAIL here returns only from the lambda, but the failure is still recorded, so handing
        // over any piece of a missing file fails the test.
        ReadFilePieces(FFolder.Path("missing"), 10, [](std::string_view) { FAIL(); });
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

TEST_F(FileIoTest, PiecesJoinToTheWholeFile) {
    std::string path = FFolder.Path("file");
    std::string content(1000, 'x');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    WriteFileAtomically(path, content);
    for (size_t pieceSize : {1, 7, 999, 1000, 4096}) {
        std::string joined;
        size_t pieces = 0;
        ReadFilePieces(path, pieceSize, [&](std::string_view piece) {
            EXPECT_LE(piece.size(), pieceSize);
            joined += piece;
            ++pieces;
        });
        EXPECT_EQ(joined, content) << pieceSize;
        // The count is rounded up: 1000 bytes in pieces of 7 make (1000 + 6) / 7 = 143, the last
        // holding 6 bytes. A size of 1000 gives exactly 1, so no empty piece may follow the
        // content.
        EXPECT_EQ(pieces, (content.size() + pieceSize - 1) / pieceSize) << pieceSize;
    }
}

} // namespace

namespace {

// Writes path with the given content, keeping an existing file; the error text or "kept".
std::string CommitKeeping(const std::string& path, const std::string& content) {
    try {
        // The file object lives inside the try block, so it is destroyed before the caller looks
        // at the folder, whether or not the commit succeeded.
        TAtomicFile file(path);
        file.Write(content);
        file.Commit(false);
        return "kept";
    } catch (const TError& error) {
        return error.what();
    }
}

TEST_F(FileIoTest, KeepingExistingFilesNeverReplacesOtherContent) {
    std::string path = FFolder.Path("file"), link = FFolder.Path("link");
    EXPECT_EQ(CommitKeeping(path, "first"), "kept");
    EXPECT_EQ(CommitKeeping(path, "first"), "kept"); // the same content: as good as written
    EXPECT_EQ(CommitKeeping(path, "other"), "Cannot create file \"" + path + "\". File exists");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // A link is never followed, not even to the same content.
    EXPECT_EQ(CommitKeeping(link, "first"), "Cannot create file \"" + link + "\". File exists");
    EXPECT_EQ(ReadTestFile(path), "first");
    // Refused commits, and the one that met equal content, must also clear away what they had
    // written.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"file", "link"}));
}

TEST_F(FileIoTest, ASignalDuringAWriteLeavesNothingBehind) {
    std::string path = FFolder.Path("file");
    WriteTestFile(path, "old");
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        pid_t child = fork();
        if (child == 0) {
            RemoveNewFilesOnSignals();
            TAtomicFile file(path);
            file.Write("half of the new con");
            raise(signalNumber);
            _exit(0); // not reached: the signal ends the program
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file"}) << signalNumber;
        EXPECT_EQ(ReadTestFile(path), "old");
    }
}

// A new file has no name in its folder until it is committed, so that a program killed
// outright (SIGKILL, which no handler sees) leaves nothing of it behind, whether it was to
// replace a file or to make a new one.
TEST_F(FileIoTest, AKilledWriteLeavesNothingBehind) {
    if (TAtomicFile(FFolder.Path("probe")).HasName())
        GTEST_SKIP() << "the file system makes no files without a name";
    std::string old = FFolder.Path("old");
    WriteTestFile(old, "old");
    for (const std::string& path : {old, FFolder.Path("new")}) {
        pid_t child = fork();
        if (child == 0) {
            TAtomicFile file(path);
            file.Write("half of the new con");
            raise(SIGKILL);
            _exit(0); // not reached
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"old"}) << path;
        EXPECT_EQ(ReadTestFile(old), "old");
    }
    // Named only once complete, replacing or not.
    TAtomicFile made(FFolder.Path("made"));
    made.Write("made");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"old"});
    made.Commit(false);
    TAtomicFile replacing(old);
    replacing.Write("new");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"made", "old"}));
    EXPECT_EQ(ReadTestFile(old), "old");
    replacing.Commit(true);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"made", "old"}));
    EXPECT_EQ(ReadTestFile(old), "new");
    EXPECT_EQ(ReadTestFile(FFolder.Path("made")), "made");
}

} // namespace

namespace {

// Reads the whole input the way the command line does, in small pieces.
std::string ReadAll(TTextInput& input) {
    std::string text;
    char piece[7];
    // Only a count of 0 ends the loop; a short read does not. A text of 14 bytes needs at least
    // two reads into this buffer.
    while (size_t got = input.Read(piece, sizeof piece))
        text.append(piece, got);
    return text;
}

std::string OpenError(const std::string& path) {
    try {
        TTextInput input(path);
        return "opened";
    } catch (const TError& error) {
        return error.what();
    }
}

TEST_F(FileIoTest, TextInputsAreRegularFilesOrPipes) {
    std::string file = FFolder.Path("file");
    WriteTestFile(file, "text of a file");
    TTextInput regular(file);
    EXPECT_EQ(regular.Size(), std::optional<std::uint64_t>(14));
    EXPECT_EQ(ReadAll(regular), "text of a file");

    std::string fifo = FFolder.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe blocks until its other end is opened too, so the writer needs its own thread,
    // started before the input is opened.
    std::thread writer([&] { WriteTestFile(fifo, "text through a pipe"); });
    TTextInput pipe(fifo);
    EXPECT_EQ(pipe.Size(), std::nullopt);
    EXPECT_EQ(ReadAll(pipe), "text through a pipe");
    writer.join();

    // The devices can be opened and read, yet are refused by kind: /dev/zero would never come to
    // an end. The refusal comes from the constructor, before any read.
    const std::pair<std::string, std::string> refused[] = {
        {"/dev/zero", "Not a regular file or a pipe"},
        {"/dev/null", "Not a regular file or a pipe"},
        {FFolder.Path(), "Is a directory"},
        {FFolder.Path("missing"), "No such file or directory"},
    };
    for (const auto& [path, reason] : refused)
        EXPECT_EQ(OpenError(path), "Cannot open file \"" + path + "\". " + reason);
}

// Files written without a sync each are whole in their place at once; one sync puts them
// all on the disk.
TEST_F(FileIoTest, FilesWrittenForOneSyncReplaceWholeFiles) {
    // Created before the writes and finished after the last of them. As the end of the test shows,
    // a missing folder is reported here already, not at Finish.
    TFolderSync sync(FFolder.Path());
    std::string path = FFolder.Path("file");
    WriteTestFile(path, "old, longer content");
    WriteFileAtomically(path, "new", TSync::Later);
    WriteFileAtomically(FFolder.Path("other"), "other", TSync::Later);
    sync.Finish();
    EXPECT_EQ(ReadTestFile(path), "new");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"file", "other"}));
    std::string missing = FFolder.Path("missing");
    try {
        TFolderSync none(missing);
        FAIL();
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open folder \"" + missing + "\". No such file or directory");
    }
}

} // namespace
