#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TError.h"
#include "SettingsFixture.h"
#include "TestErrors.h"

namespace {

class RegistryTest : public SettingsFixture {};

TEST_F(RegistryTest, TextFormRoundTripsEveryByte) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    // AddKey returns a reference into the store, so the values assigned through key are the ones
    // that FormatStore sees.
    TRegStore store;
    TRegKey& key = store.AddKey("Software\\Some \"quoted\" key");
    // The values cover what a line-based format can break on: quotes, backslashes, line breaks,
    // control characters, non-ASCII text, NUL bytes, empty data and a number with its top bit set.
    key.Values = {{"text", TRegDataType::String, 0, "quote \" backslash \\ \r\n\t\x01\x7F 中文"},
                  {"bytes", TRegDataType::Binary, 0, allBytes},
                  {"empty", TRegDataType::Binary, 0, ""},
                  {"number", TRegDataType::Dword, 0xFFFFFFFB, ""},
                  {"name with \"quotes\"", TRegDataType::String, 0, ""}};
    std::string text = FormatStore(store);
    TRegStore back = ParseStore(text, "store");
    // The size checks are ASSERTs because the indexing after them would run past the end if a key
    // or value were lost.
    ASSERT_EQ(back.Keys.size(), 1u);
    EXPECT_EQ(back.Keys[0].Path, key.Path);
    ASSERT_EQ(back.Keys[0].Values.size(), key.Values.size());
    for (size_t i = 0; i < key.Values.size(); ++i) {
        EXPECT_EQ(back.Keys[0].Values[i].Name, key.Values[i].Name);
        EXPECT_EQ(back.Keys[0].Values[i].Type, key.Values[i].Type);
        EXPECT_EQ(back.Keys[0].Values[i].Data, key.Values[i].Data);
        EXPECT_EQ(back.Keys[0].Values[i].Dword, key.Values[i].Dword);
    }
    // Edited on Windows: CR LF line breaks read the same.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // A CR before the line feed must not count as text after the value, which the parser otherwise
    // reports as an error.
    EXPECT_EQ(ParseStore(crlf, "store").Keys[0].Values.size(), 5u);
}

TEST_F(RegistryTest, DamagedTextIsReportedWithFileAndLine) {
    const std::string head = "ZOLK attachment registry store 1\n[HKEY_CURRENT_USER\\Software\\k]\n";
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1: the store must begin with"},
        {"something else\n", "line 1: the store must begin with"},
        {head, "the line END is missing"},
        {head + "\"a\"=dword:1", "the line END is missing"},
        {head + "\"a\"=dword:\nEND\n", "line 3: a hex number of 1 to 8 digits"},
        {head + "\"a\"=dword:123456789\nEND\n", "line 3: a hex number of 1 to 8 digits"},
        {head + "\"a\"=\"unclosed\nEND\n", "line 3: a text is not closed"},
        {head + "\"a\"=\"bad \\q\"\nEND\n", "line 3: unknown escape \\q"},
        {head + "\"a\"=hex:1,,2\nEND\n", "line 3: a hex number of 1 to 2 digits"},
        {head + "\"a\"=word:1\nEND\n", "line 3: a quoted text was expected"},
        {head + "\"a\"=\"x\" trailing\nEND\n", "line 3: unexpected text after the value"},
        {head + "[Software\\no hive]\nEND\n", "line 3: a key must read"},
        {"ZOLK attachment registry store 1\n\"a\"=dword:1\nEND\n",
         "line 2: a value stands before the first key"},
        {head + "END\n\"a\"=dword:1\n", "line 4: text after the line END"},
    };
    for (const auto& [text, fault] : cases) {
        // This text stays when ParseStore accepts the damaged input, so the check below fails and
        // shows it.
        std::string message = "no error";
        try {
            ParseStore(text, "/x/user.reg");
        } catch (const TError& error) {
            message = error.what();
        }
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The message may go on after the part given in the case.
        EXPECT_EQ(message.rfind("The settings store \"/x/user.reg\" is damaged: " + fault, 0), 0u)
            << message;
    }
}

TEST_F(RegistryTest, ReadsGiveTheWrittenValuesAndRefuseOtherTypes) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\k", true));
    registry.WriteInteger("int", -2);
    registry.WriteString("text", "value");
    // The length is passed separately because the data holds a NUL, at which a plain C string
    // would end after one byte.
    registry.WriteBinaryData("bin", "a\0b", 3);
    EXPECT_EQ(registry.ReadInteger("INT"), -2);
    EXPECT_EQ(registry.ReadString("text"), "value");
    EXPECT_EQ(registry.GetDataSize("bin"), 3);
    // Asking for the size of a missing value gives -1, whereas reading one throws, as checked
    // below.
    EXPECT_EQ(registry.GetDataSize("missing"), -1);
    char buffer[8] = {};
    EXPECT_EQ(registry.ReadBinaryData("bin", buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0b", 3));
    EXPECT_THROW(registry.ReadString("int"), TError);
    EXPECT_THROW(registry.ReadInteger("missing"), TError);

    // A second object finds what the first one wrote while that one is still in use, and key names
    // match without regard to case, as value names do.
    TRegistry other;
    EXPECT_FALSE(other.OpenKey("Software\\absent", false));
    ASSERT_TRUE(other.OpenKey("software\\K", false));
    EXPECT_EQ(other.ReadString("text"), "value");
}

// The number of the first line of the text that begins with start, 0 when none does.
size_t LineOf(const std::string& text, const std::string& start) {
    size_t line = 1;
    // At the top of each pass, at is the start of a line, and adding 1 steps past the line break
    // found. In "a\nb\n" it takes 0 and 2, then 4, the size, which ends the loop.
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line)
        if (text.compare(at, start.size(), start) == 0)
            return line;
    return 0;
}

TEST_F(RegistryTest, ValueOfAnotherTypeIsReportedWithTheStoreFileAndItsLine) {
    std::filesystem::create_directories(FConfig.Path("zolkattach"));
    WriteTestFile(StorePath(), "ZOLK attachment registry store 1\n"
                               "[HKEY_CURRENT_USER\\Software\\k]\n"
                               "\"ZipMode\"=dword:00000001\n"
                               "; edited by hand\n"
                               "\"PageSize\"=\"abc\"\n"
                               "END\n");
    const std::string store = " in the settings store \"" + StorePath() + "\", line ";
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\k", false));
    // The message repeats the name as the caller spelled it, 'zipmode' and not 'ZipMode'. A
    // missing value has no line, so its message ends after the name. The null buffer is enough
    // because the type is refused before any data is delivered.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { registry.ReadInteger("PageSize"); },
         "Invalid data type for 'PageSize'" + store + "5"},
        {[&] { registry.ReadString("zipmode"); }, "Invalid data type for 'zipmode'" + store + "3"},
        {[&] { registry.ReadBinaryData("ZipMode", nullptr, 0); },
         "Invalid data type for 'ZipMode'" + store + "3"},
        {[&] { registry.ReadInteger("missing"); }, "Invalid data type for 'missing'"},
    };
    for (const auto& [read, message] : cases)
        EXPECT_EQ(ErrorOf(read), message);

    // After a write the line is the one in the file as written.
    registry.WriteInteger("ZipMode", 2);
    size_t line = LineOf(ReadTestFile(StorePath()), "\"PageSize\"=");
    ASSERT_NE(line, 5u);
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("PageSize"); }),
              "Invalid data type for 'PageSize'" + store + std::to_string(line));
}

TEST_F(RegistryTest, WriteValuesSetsAllGivenValuesAndKeepsTheOthers) {
    WriteStore("Software\\k", {{"kept", TRegDataType::String, 0, "by another program"},
                               {"b", TRegDataType::Dword, 1, ""}});
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\k", false));
    // "B" must update the existing "b" in place, and the second "a" must replace the first. Three
    // values remain, in the order kept, b, a.
    registry.WriteValues({{"a", TRegDataType::String, 0, "first"},
                          {"B", TRegDataType::Dword, 2, ""},
                          {"a", TRegDataType::String, 0, "second"}});
    std::vector<TRegValue> values = StoredValues("Software\\k");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].Data, "by another program");
    EXPECT_EQ(values[1].Dword, 2u);
    EXPECT_EQ(values[2].Data, "second");
    EXPECT_EQ(registry.ReadString("a"), "second");
    EXPECT_EQ(registry.ReadInteger("b"), 2);
}

TEST_F(RegistryTest, DamagedStoreIsReportedAndLeftAsItWas) {
    WriteStore("Software\\k", {{"a", TRegDataType::Dword, 1, ""}});
    std::string whole = ReadTestFile(StorePath());
    // Half of the text lacks at least the closing END line, so it cannot be read as a complete
    // store.
    std::string cut = whole.substr(0, whole.size() / 2);
    WriteTestFile(StorePath(), cut);
    TRegistry registry;
    EXPECT_THROW(registry.OpenKey("Software\\k", true), TError);
    // The write must fail as well: starting afresh from an empty store would wipe out what is left
    // in the damaged file.
    EXPECT_THROW(registry.WriteInteger("a", 2), TError);
    EXPECT_EQ(ReadTestFile(StorePath()), cut);
}

// Only a store whose text does not read is damaged; setting one aside keeps its text under
// a name not taken yet, and the next write begins a store anew.
TEST_F(RegistryTest, ADamagedStoreIsToldApartAndSetAside) {
    EXPECT_FALSE(StoreIsDamaged()); // none yet
    WriteStore("Software\\k", {{"a", TRegDataType::String, 0, "x"}});
    EXPECT_FALSE(StoreIsDamaged());
    const std::string whole = ReadTestFile(StorePath());
    const std::string cut = whole.substr(0, whole.size() - 4); // without "END\n"
    for (const std::string& aside : {StorePath() + ".damaged", StorePath() + ".damaged-2"}) {
        WriteTestFile(StorePath(), cut);
        EXPECT_TRUE(StoreIsDamaged());
        EXPECT_EQ(SetAsideStore(), aside);
        EXPECT_EQ(ReadTestFile(aside), cut);
        EXPECT_FALSE(StoreIsDamaged());
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\k", true));
        registry.WriteInteger("b", 2);
        EXPECT_FALSE(StoreIsDamaged());
    }
    std::filesystem::remove(StorePath());
    std::filesystem::create_directory(StorePath()); // out of reach, not damaged
    EXPECT_FALSE(StoreIsDamaged());
}

// A valid store of exactly that size, padded with comment lines.
std::string StoreOfSize(size_t size) {
    std::string head = "ZOLK attachment registry store 1\n", tail = "END\n";
    // The size must be at least 37, the 33 characters of head plus the 4 of tail, since the
    // subtraction is unsigned and would wrap round.
    std::string padding(size - head.size() - tail.size(), 'x');
    // Each step makes one comment line of 100 characters, line break included. The min puts the
    // last break on the final character, so that END starts its own line. For 1 MiB the padding is
    // 1048539 characters and its last line has 39.
    for (size_t i = 0; i < padding.size(); i += 100) {
        padding[i] = ';';
        padding[std::min(i + 99, padding.size() - 1)] = '\n';
    }
    return head + padding + tail;
}

TEST_F(RegistryTest, StoreIsReadOnlyFromARegularFileOfAtMostOneMiB) {
    std::filesystem::create_directories(FConfig.Path("zolkattach"));
    const std::string store = "The settings store \"" + StorePath() + "\" ";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { WriteTestFile(StorePath(), StoreOfSize(1 << 20)); }, "no error"},
        {[&] { WriteTestFile(StorePath(), StoreOfSize((1 << 20) + 1)); },
         store + "is larger than 1 MiB"},
        {[&] { WriteTestFile(StorePath(), StoreOfSize(2 << 20)); }, store + "is larger than 1 MiB"},
        {[&] { std::filesystem::create_symlink("/dev/zero", StorePath()); },
         store + "is not a regular file"},
        {[&] { std::filesystem::create_directory(StorePath()); }, store + "is not a regular file"},
    };
    for (const auto& [makeStore, message] : cases) {
        // This clears the previous case. It removes a link and not its target, also removes an
        // empty directory, and does nothing when the path is absent.
        std::filesystem::remove(StorePath());
        makeStore();
        // symlink_status does not follow links, so the comparison at the end shows whether a
        // refused open or write replaced the link or directory by a file.
        auto before = std::filesystem::symlink_status(StorePath()).type();
        TRegistry registry;
        EXPECT_EQ(ErrorOf([&] { registry.OpenKey("Software\\k", true); }), message);
        if (message != "no error") {
            EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("a", 1); }),
                      "Failed to set data for 'a': " + message);
        }
        EXPECT_EQ(std::filesystem::symlink_status(StorePath()).type(), before);
    }
}

TEST_F(RegistryTest, WriteThatWouldMakeTheStoreTooLargeChangesNothing) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\k", true));
    registry.WriteString("small", "kept");
    std::string before = ReadTestFile(StorePath());
    // The value alone is 1 MiB, so the header and the other lines push the store over the limit.
    // The wording "would be" sets this apart from a file found too large.
    EXPECT_EQ(ErrorOf([&] { registry.WriteString("big", std::string(1 << 20, 'x')); }),
              "Failed to set data for 'big': The settings store \"" + StorePath() +
                  "\" would be larger than 1 MiB");
    EXPECT_EQ(ReadTestFile(StorePath()), before);
}

// A FIFO has no writer, so a plain open of it would wait for ever. The check runs in a
// child process that an alarm ends, so that such a hang fails the test instead of
// stalling the whole run.
TEST_F(RegistryTest, FifoStoreIsRefusedAtOnce) {
    std::filesystem::create_directories(FConfig.Path("zolkattach"));
    ASSERT_EQ(mkfifo(StorePath().c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of the alarm signal kills the child, so after a hang WIFEXITED is
        // false in the parent.
        alarm(60);
        TRegistry registry;
        std::string message = ErrorOf([&] { registry.OpenKey("Software\\k", false); });
        // A failed expectation in the child would not reach the parent, so the result travels as
        // exit code 0 or 1. _exit also keeps the child from running the remaining tests and the
        // destructors and exit handlers inherited from the parent.
        _exit(message == "The settings store \"" + StorePath() + "\" is not a regular file" ? 0
                                                                                            : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the read of the store hung";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the error was not the one expected";
}

// user.reg -> ../linked/first.reg (relative) -> <absolute>/stores/user.reg
TEST_F(RegistryTest, LinkedStoreIsWrittenThroughToItsTarget) {
    std::filesystem::create_directories(FConfig.Path("zolkattach"));
    std::filesystem::create_directories(FConfig.Path("linked"));
    std::filesystem::create_directories(FConfig.Path("stores"));
    const std::string target = FConfig.Path("stores/user.reg");
    std::filesystem::create_symlink(target, FConfig.Path("linked/first.reg"));
    // A relative target counts from the directory that holds the link, not from the working
    // directory, so following the chain needs that directory.
    std::filesystem::create_symlink("../linked/first.reg", StorePath());
    TRegStore before;
    before.AddKey("Software\\k").Values = {{"kept", TRegDataType::Dword, 7, ""}};
    WriteTestFile(target, FormatStore(before));

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\k", false));
    registry.WriteInteger("new", 8);
    // Renaming a new file over StorePath() would turn the link into a plain file and leave the
    // target with its old content. Both links must therefore survive.
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    EXPECT_TRUE(std::filesystem::is_symlink(FConfig.Path("linked/first.reg")));
    std::vector<TRegValue> values = StoredValues("Software\\k");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Dword, 7u);
    EXPECT_EQ(values[1].Dword, 8u);
}

TEST_F(RegistryTest, DanglingLinkIsAnEmptyStoreAndWritingCreatesItsTarget) {
    std::filesystem::create_directories(FConfig.Path("zolkattach"));
    const std::string target = FConfig.Path("not-yet.reg");
    std::filesystem::create_symlink(target, StorePath());
    TRegistry registry;
    // A link to nothing reads as a store without keys, so the open returns false instead of
    // throwing.
    EXPECT_FALSE(registry.OpenKey("Software\\k", false));
    ASSERT_TRUE(registry.OpenKey("Software\\k", true));
    registry.WriteString("a", "b");
    EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
    // Reading by the target's own path proves that the file was created there.
    TRegStore written = ParseStore(ReadTestFile(target), target);
    ASSERT_NE(written.FindKey("Software\\k"), nullptr);
    EXPECT_EQ(written.FindKey("Software\\k")->Values.at(0).Data, "b");
}

// Two programs that write at the same time: every value that either wrote is in the store.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    constexpr int kWrites = 40;
    pid_t children[2];
    // The children write under separate names, v0_0 to v0_39 and v1_0 to v1_39, so no value
    // replaces another. If one child wrote back a store it had read before the other's last write,
    // that value would vanish and the total would fall below 80.
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            TRegistry registry;
            registry.OpenKey("Software\\k", true);
            for (int i = 0; i < kWrites; ++i)
                registry.WriteInteger("v" + std::to_string(child) + "_" + std::to_string(i), i);
            _exit(0);
        }
    }
    // Both children must have ended before the values are counted.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(StoredValues("Software\\k").size(), 2u * kWrites);
}

} // namespace
