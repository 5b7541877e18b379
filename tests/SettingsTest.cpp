#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/TError.h"
#include "settings/uSetting.h"
#include "SettingsFixture.h"
#include "TestErrors.h"

namespace {

enum class TColour { Red, Green, Blue };

// A settings class with the property kinds that the application's settings do not use.
class TTestSettings : public TBaseSettings {
public:
    TTestSettings() {
        FRegistryKey = "Software\\ZOLK tests\\kinds";
        FList.FLines = {"a", "b"};
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }
    // The table links to the base's instead of repeating it: GetPropCount finds 13 properties,
    // four inherited and the nine listed. It is built once and shared by all objects, so it holds
    // member pointers, not addresses within one object.
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info{
            "TTestSettings",
            &TBaseSettings::StaticClassInfo(),
            {MakeProp("Ratio", TTypeKind::Float, &TTestSettings::FRatio),
             MakeProp("Big", TTypeKind::Int64, &TTestSettings::FBig),
             MakeProp("Lines", TTypeKind::Class, &TTestSettings::FListRef),
             MakeProp("Wide", TTypeKind::WString, &TTestSettings::FWide),
             MakeProp("Letter", TTypeKind::Char, &TTestSettings::FLetter),
             MakeProp("Colour", TTypeKind::Enumeration, &TTestSettings::FColour),
             MakeProp("Flags", TTypeKind::Set, &TTestSettings::FFlags),
             MakeProp("OnChange", TTypeKind::Method, &TTestSettings::FOnChange),
             MakeProp("Other", TTypeKind::Class, &TTestSettings::FOther)}};
        return info;
    }

    double FRatio = 0.25;
    std::int64_t FBig = 0x123456789AB;
    TStringList FList;
    // The property is this pointer, not the list. Load and CopyProps have to fill the list behind
    // it; were the pointer copied, two objects would share one list.
    TStringList* FListRef = &FList;
    std::string FWide = "宽字符";
    char FLetter = 'Q';
    TColour FColour = TColour::Blue;
    std::uint32_t FFlags = 5;
    TMethod FOnChange;
    TObject FOtherObject;
    TObject* FOther = &FOtherObject;
};

// Must equal the FRegistryKey that TTestSettings sets, or StoredValues finds no key and returns an
// empty list.
const std::string kTestKey = "Software\\ZOLK tests\\kinds";

TRegValue Dword(const std::string& name, std::uint32_t value) {
    return {name, TRegDataType::Dword, value, ""};
}
TRegValue Sz(const std::string& name, const std::string& value) {
    return {name, TRegDataType::String, 0, value};
}

TEST(PropertyTable, AncestorsFirstThenDeclarationOrder) {
    TSetting setting;
    ASSERT_EQ(GetPropCount(setting), 8);
    const char* names[] = {"Name",    "Tag",       "AutoLoad", "RegistryKey",
                           "ZipMode", "NoZipExts", "PageSize", "RecoveryPages"};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(GetPropName(setting, i), names[i]);
    // Names are found without regard to letter case, and a bool counts as an enumeration.
    EXPECT_EQ(FindProp(setting, "autoload")->Kind, TTypeKind::Enumeration);
    EXPECT_EQ(GetPropCount(TTestSettings()), 13);
}

// Digits alone are a count, digits with a closing % a share. Signs, blanks and exponents do not
// read, nor does a number too large for 32 bits.
TEST(Setting, RecoveryPagesReadAsACountOrAShare) {
    struct TCase {
        const char* Text;
        bool Reads;
        std::int32_t Value;
        bool Percent;
    };
    const TCase cases[] = {{"0", true, 0, false},    {"12", true, 12, false},
                           {"10%", true, 10, true},  {"", false, 0, false},
                           {"%", false, 0, false},   {"-1", false, 0, false},
                           {" 3", false, 0, false},  {"3 %", false, 0, false},
                           {"1e3", false, 0, false}, {"99999999999", false, 0, false}};
    for (const TCase& c : cases) {
        std::optional<TRecoveryPages> pages = ReadRecoveryPages(c.Text);
        ASSERT_EQ(pages.has_value(), c.Reads) << "'" << c.Text << "'";
        if (pages) {
            EXPECT_EQ(pages->Value, c.Value);
            EXPECT_EQ(pages->Percent, c.Percent);
        }
    }
    // A share rounds up: 10% of 54 is 5.4, so 6 pages. A plain count ignores the number of data
    // pages.
    EXPECT_EQ(ReadRecoveryPages("10%")->For(54), 6);
    EXPECT_EQ(ReadRecoveryPages("7")->For(54), 7);
}

// However large the share, the count stays the largest 32-bit number at most, never wraps.
TEST(Setting, RecoveryPagesForManyDataPagesSaturate) {
    struct TCase {
        const char* Text;
        std::int32_t DataPages;
        std::int32_t Recovery;
    };
    // A share is data pages times percent over 100, rounded up and held at INT32_MAX: 1% of 101 is
    // 1.01, giving 2. 2000000000% of 1296 is 25920000000, which cut to 32 bits would be a
    // plausible 150196224, so a test for a negative result would not notice that wrap.
    const TCase cases[] = {
        {"99999999", 101, 99999999},
        {"2147483647%", 101, INT32_MAX},
        {"2147483647%", INT32_MAX, INT32_MAX},
        {"2147483647%", 1, 21474837},
        {"2000000000%", 101, 2020000000},
        {"2000000000%", 1296, INT32_MAX},
        {"100%", 101, 101},
        {"100%", INT32_MAX, INT32_MAX},
        {"1%", 101, 2},
        {"1%", 1, 1},
        {"0", 101, 0},
        {"0%", INT32_MAX, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadRecoveryPages(c.Text)->For(c.DataPages), c.Recovery)
            << c.Text << " of " << c.DataPages;
}

// AutoLoad is off here, while TBaseSettings starts with it on.
TEST(Setting, DefaultsAfterCreate) {
    TSetting setting;
    EXPECT_EQ(setting.FZipMode, 1);
    EXPECT_EQ(setting.FNoZipExts, "zip|rar|jpg|jpeg|gif|png|7z");
    EXPECT_EQ(setting.FPageSize, 7600);
    EXPECT_EQ(setting.FRecoveryPages, "0");
    EXPECT_FALSE(setting.FAutoLoad);
    EXPECT_EQ(setting.FRegistryKey, "Software\\ZOLK attachment\\setting");
}

// The extension plus "|" is searched in the list plus "|", ignoring letter case on both sides;
// without the added bar "z|" would not match the closing "7z". A name ending in a dot has an empty
// extension, so the bare "|" matches and the file stays uncompressed. A dot in a folder name
// starts no extension. Only mode 1 consults the list: 0 and -1 refuse, 2 and 5 compress
// regardless.
TEST(Setting, ShouldCompressByModeAndExtension) {
    struct TCase {
        std::int32_t ZipMode;
        std::string NoZipExts;
        std::string FileName;
        bool Compress;
    };
    const std::string list = kDefaultNoZipExts;
    const TCase cases[] = {
        {1, list, "photo.JPG", false},
        {1, list, "notes.txt", true},
        {1, list, "README", true},
        {1, list, "C:\\data.old\\README", true},
        {1, list, "/home/me/data.old/README", true},
        {1, list, "a.ip", false}, // the list is searched as text: "ip|" is in "zip|"
        {1, list, "a.z", false},
        {1, list, "a.peg", false},
        {1, list, "ends with.", false},
        {1, "", "a.txt", true},
        {1, "zip|rar ", "a.rar", true},  // entries are not trimmed
        {1, "zip| rar", "a.rar", false}, // ... but "rar|" still stands in "zip| rar|"
        {1, "ZIP|Rar", "a.rar", false},
        {0, list, "notes.txt", false},
        {2, list, "photo.jpg", true},
        {-1, list, "photo.jpg", false},
        {5, list, "notes.txt", true},
    };
    for (const TCase& test : cases) {
        TSetting setting;
        setting.FZipMode = test.ZipMode;
        setting.FNoZipExts = test.NoZipExts;
        EXPECT_EQ(setting.ShouldCompress(test.FileName), test.Compress)
            << test.ZipMode << " " << test.NoZipExts << " " << test.FileName;
    }
}

// Leading blanks are accepted, but no trailing ones and no tab. Hex digits may fill all 32 bits,
// so "$FFFFFFFE" is -2, while the decimal 2147483648 is out of range and gives -1. As an example,
// 1DB0 is 4096 + 3328 + 176 = 7600.
TEST(Setting, PageSizeTextReadsAsTheSettingsTabReadsIt) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"8000", 8000},
        {"0", 0},
        {"-5", -5},
        {"   7600", 7600},
        {"+7600", 7600},
        {"$1DB0", 7600},
        {"0x1DB0", 7600},
        {"0X1db0", 7600},
        {"x1DB0", 7600},
        {"X1DB0", 7600},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFE", -2},
        {"7600 ", -1},
        {"", -1},
        {"   ", -1},
        {"abc", -1},
        {"-1", -1},
        {"2147483648", -1},
        {"$FFFFFFFF", -1},
        {"$100000000", -1},
        {"$", -1},
        {"0x", -1},
        {"1e3", -1},
        {"\t7600", -1},
        {"76 00", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(PageSizeFromText(text), value) << "'" << text << "'";
}

// PageSizeFromText answers -1 both for the number -1 and for a text that does not read; the empty
// optional of ReadPageSize separates the two.
TEST(Setting, PageSizeReaderTellsATextReadingMinusOneFromOneThatDoesNotRead) {
    const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
        {"-1", -1},          {"-$1", -1},           {"$FFFFFFFF", -1},
        {"0x100", 256},      {"abc", std::nullopt}, {"", std::nullopt},
        {"$", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadPageSize(text), value) << "'" << text << "'";
}

class SettingsStoreTest : public SettingsFixture {
protected:
    std::string WrongType(const std::string& name, size_t line) const {
        return "Invalid data type for '" + name + "' in the settings store \"" + StorePath() +
               "\", line " + std::to_string(line);
    }
};

TEST_F(SettingsStoreTest, EmptyRegistryKeyTouchesNothing) {
    TSetting setting;
    setting.FRegistryKey.clear();
    setting.Save();
    setting.Load();
    EXPECT_FALSE(StoreExists());
}

TEST_F(SettingsStoreTest, FirstLoadCreatesTheEmptyKeyAndKeepsDefaults) {
    TSetting setting;
    setting.Load();
    ASSERT_TRUE(StoreExists());
    EXPECT_TRUE(StoredValues(kSettingKey).empty());
    // StoredValues returns an empty list for a missing key too, so only FindKey proves that the
    // key was created.
    TRegStore store = ParseStore(ReadTestFile(StorePath()), StorePath());
    EXPECT_NE(store.FindKey(kSettingKey), nullptr);
    EXPECT_EQ(setting.FPageSize, 7600);
}

// Five values that Save must leave alone are there first, so the ones it adds stand at index 5 to
// 8, in property order.
TEST_F(SettingsStoreTest, SaveWritesExactlyTheThreeSettings) {
    WriteStore(kSettingKey, {Sz("Name", "ignored"), Dword("Tag", 9), Dword("AutoLoad", 1),
                             Sz("RegistryKey", "elsewhere"), Sz("Unrelated", "stays")});
    TSetting setting;
    setting.Load();
    // Load passes over the four inherited properties even when the key holds values for them. Were
    // RegistryKey read, the Save below would go to another key.
    EXPECT_EQ(setting.FName, "");
    EXPECT_EQ(setting.FTag, 0);
    EXPECT_FALSE(setting.FAutoLoad);
    EXPECT_EQ(setting.FRegistryKey, kSettingKey);

    setting.FPageSize = -5;
    setting.FNoZipExts = "ZIP|Rar";
    setting.Save();
    std::vector<TRegValue> values = StoredValues(kSettingKey);
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values[5].Name, "ZipMode");
    EXPECT_EQ(values[5].Type, TRegDataType::Dword);
    EXPECT_EQ(values[6].Name, "NoZipExts");
    EXPECT_EQ(values[6].Type, TRegDataType::String);
    EXPECT_EQ(values[6].Data, "ZIP|Rar");
    EXPECT_EQ(values[7].Name, "PageSize");
    // A negative number is stored as its 32 bits: -5 is 2^32 - 5, or FFFFFFFB, and loads as -5
    // again.
    EXPECT_EQ(values[7].Dword, 0xFFFFFFFBu);
    EXPECT_EQ(values[8].Name, "RecoveryPages");
    EXPECT_EQ(values[8].Type, TRegDataType::String);
    EXPECT_EQ(values[8].Data, "0");

    TSetting again;
    again.Load();
    EXPECT_EQ(again.FPageSize, -5);
    EXPECT_EQ(again.FNoZipExts, "ZIP|Rar");
}

// Two programs that loaded the same store each change a different setting: the later save
// must not write back the other's setting as it loaded it.
TEST_F(SettingsStoreTest, SaveOnlyKeepsTheSettingsItWasNotAskedToSave) {
    WriteStore(kSettingKey, {Dword("ZipMode", 1), Sz("NoZipExts", "zip"), Dword("PageSize", 7600)});
    TSetting first, second;
    first.Load();
    second.Load();
    second.FZipMode = 2;
    second.SaveOnly({"ZipMode"});
    first.FPageSize = 1234;
    first.FNoZipExts = "changed but not saved";
    first.SaveOnly({"pagesize"});

    TSetting stored;
    stored.Load();
    EXPECT_EQ(stored.FZipMode, 2);
    EXPECT_EQ(stored.FPageSize, 1234);
    EXPECT_EQ(stored.FNoZipExts, "zip");
}

// Tag is a property that is not stored, so naming it is no error; Colour is no property of
// TSetting at all.
TEST_F(SettingsStoreTest, SaveOnlyPassesOverSkippedNamesAndRefusesUnknownOnes) {
    TSetting setting;
    setting.FPageSize = 1234;
    setting.SaveOnly({"Tag", "PageSize"});
    std::vector<TRegValue> values = StoredValues(kSettingKey);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].Name, "PageSize");

    // PageSize stands before the unknown name, yet 99 must not reach the store: a refused call
    // leaves the store as it was.
    setting.FPageSize = 99;
    EXPECT_EQ(ErrorOf([&] {
                  setting.SaveOnly({"PageSize", "Colour"});
              }),
              "There is no setting 'Colour' to save");
    EXPECT_EQ(StoredValues(kSettingKey)[0].Dword, 1234u);
}

TEST_F(SettingsStoreTest, LoadReadsOnlyTheValuesThatExist) {
    WriteStore(kSettingKey, {Dword("pagesize", 8000)}); // names ignore letter case
    TSetting setting;
    // Differs from the default 1, so a load that reset missing values to their defaults would
    // show.
    setting.FZipMode = 2;
    setting.Load();
    EXPECT_EQ(setting.FPageSize, 8000);
    EXPECT_EQ(setting.FZipMode, 2);
    EXPECT_EQ(setting.FNoZipExts, kDefaultNoZipExts);
}

// A stored list of extensions is the list in force: at ZipMode 1, files with those
// extensions are not compressed, and those of the default list that it leaves out are.
TEST_F(SettingsStoreTest, StoredNoZipExtsDecideWhatIsCompressed) {
    WriteStore(kSettingKey, {Dword("ZipMode", 1), Sz("NoZipExts", "iso|dat")});
    TSetting setting;
    setting.Load();
    const std::pair<std::string, bool> cases[] = {
        {"disk.iso", false}, {"game.DAT", false}, {"photo.jpg", true}, {"notes.txt", true}};
    for (const auto& [name, compressed] : cases)
        EXPECT_EQ(setting.ShouldCompress(name), compressed) << name;
}

// The store's folder, and any of its parents that are missing, are made private to the
// user whatever the umask allows.
TEST_F(SettingsStoreTest, TheStoreFolderIsMadeWithMode0700) {
    const std::string config = FConfig.Path("made/config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    mode_t old = umask(0);
    TSetting setting;
    setting.Save();
    umask(old);
    for (const std::string& folder : {FConfig.Path("made"), config, config + "/zolkattach"}) {
        struct stat info;
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(config + "/zolkattach/user.reg"));
}

// ZipMode is the first stored property. The two values after it are valid, so their absence from
// the object shows that Load stops at the fault instead of skipping it.
TEST_F(SettingsStoreTest, ValueOfTheWrongTypeStopsLoadThere) {
    WriteStore(kSettingKey, {Sz("ZipMode", "1"), Sz("NoZipExts", "new"), Dword("PageSize", 1)});
    TSetting setting;
    EXPECT_EQ(ErrorOf([&] { setting.Load(); }),
              WrongType("ZipMode", StoredValues(kSettingKey)[0].Line));
    EXPECT_EQ(setting.FNoZipExts, kDefaultNoZipExts);
    EXPECT_EQ(setting.FPageSize, 7600);
}

TEST_F(SettingsStoreTest, EveryKindRoundTrips) {
    TTestSettings saved;
    saved.FRatio = 1234.5678901234;
    // Too large for a Dword, so this kind is stored as decimal text.
    saved.FBig = -(std::int64_t{1} << 40);
    saved.Save();
    std::vector<TRegValue> values = StoredValues(kTestKey);
    std::vector<std::string> names;
    for (const TRegValue& value : values)
        names.push_back(value.Name);
    // Sets, methods and objects other than string lists are not stored.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Ratio", "Big", "Lines", "Wide", "Letter", "Colour"}));
    EXPECT_EQ(values[1].Data, "-1099511627776");
    EXPECT_EQ(values[2].Type, TRegDataType::Binary);
    EXPECT_EQ(values[2].Data, "a\r\nb\r\n");

    // Lines, Wide, Letter and Colour were saved with their default values. Unless the fields are
    // moved off them first, the checks would pass even if Load did nothing.
    TTestSettings loaded;
    loaded.FRatio = 0;
    loaded.FBig = 0;
    loaded.FList.FLines.clear();
    loaded.FWide.clear();
    loaded.FLetter = 'x';
    loaded.FColour = TColour::Red;
    loaded.Load();
    EXPECT_DOUBLE_EQ(loaded.FRatio, 1234.5678901234);
    EXPECT_EQ(loaded.FBig, -(std::int64_t{1} << 40));
    EXPECT_EQ(loaded.FList.FLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(loaded.FWide, "宽字符");
    EXPECT_EQ(loaded.FLetter, 'Q');
    EXPECT_EQ(loaded.FColour, TColour::Blue);
}

// A CR alone ends a line as well: "one\rtwo" gives two lines. CR LF counts once, so no empty line
// follows "three", and the last line needs no ending.
TEST_F(SettingsStoreTest, StringListLinesEndAtCrLfOrLf) {
    WriteStore(kTestKey, {{"Lines", TRegDataType::Binary, 0, "one\rtwo\nthree\r\nfour"}});
    TTestSettings settings;
    settings.Load();
    EXPECT_EQ(settings.FList.FLines, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(SettingsStoreTest, TextsThatDoNotParseStopLoad) {
    const std::pair<TRegValue, std::string> cases[] = {
        {Sz("Ratio", "1,5x"), "'1,5x' is not a valid floating point value"},
        {Sz("Big", "99999999999999999999"), "'99999999999999999999' is not a valid integer value"},
        {Dword("Lines", 1), "Invalid data type for 'Lines' in the settings store"},
    };
    for (const auto& [value, message] : cases) {
        WriteStore(kTestKey, {Sz("Wide", "read later"), value, Dword("Letter", 'Z')});
        TTestSettings settings;
        // rfind from position 0 can match only at the start, so this checks that the error begins
        // with the message and ignores what follows.
        EXPECT_EQ(ErrorOf([&] { settings.Load(); }).rfind(message, 0), 0u);
        EXPECT_EQ(settings.FLetter, 'Q') << "properties after the fault are not read";
    }
}

// Loading never fails on the text of the recovery pages (the window shows its own message
// for it); RecoveryPagesInForce reports it, naming the store and the line it came from.
TEST_F(SettingsStoreTest, RecoveryPagesThatDoNotReadAreReportedWithTheirPlace) {
    WriteStore(kSettingKey, {Dword("PageSize", 100), Sz("RecoveryPages", "abc")});
    TSetting stored;
    stored.Load();
    EXPECT_EQ(stored.FPageSize, 100);
    EXPECT_EQ(ErrorOf([&] { stored.RecoveryPagesInForce(); }),
              "Invalid value 'abc' for 'RecoveryPages' in the settings store \"" + StorePath() +
                  "\", line " + std::to_string(StoredValues(kSettingKey)[1].Line) +
                  ": a number of pages N or a share N% is expected");
    // Never loaded, so the error has no store or line to name.
    TSetting unsaved;
    unsaved.FRecoveryPages = "5 %";
    EXPECT_EQ(ErrorOf([&] { unsaved.RecoveryPagesInForce(); }),
              "Invalid value '5 %' for 'RecoveryPages': a number of pages N or a share N% is "
              "expected");
    WriteStore(kSettingKey, {Sz("RecoveryPages", "10%")});
    TSetting fine;
    fine.Load();
    EXPECT_EQ(fine.RecoveryPagesInForce().For(54), 6);
}

// A plain file stands where the store's folder belongs, so paths below it fail with "Not a
// directory". Load takes that as an absent store and keeps the defaults; Save reports it at
// ZipMode, its first property, when the lock file cannot be created.
TEST_F(SettingsStoreTest, UnwritableStoreFailsSaveAndLoadFindsNothing) {
    WriteTestFile(FConfig.Path("zolkattach"), "a file where the folder should be");
    TSetting setting;
    setting.Load();
    EXPECT_EQ(setting.FPageSize, 7600);
    std::string error = ErrorOf([&] { setting.Save(); });
    EXPECT_EQ(error, "Failed to set data for 'ZipMode': Cannot create file \"" + StorePath() +
                         ".lock\". Not a directory");
}

TEST_F(SettingsStoreTest, DestroySavesOnlyWithAutoLoadOutsideDesign) {
    struct TCase {
        bool AutoLoad, Designing, Saves;
    };
    for (const TCase& test :
         {TCase{true, false, true}, TCase{true, true, false}, TCase{false, false, false}}) {
        // Each round needs to start without a store, or the file saved in the first would still be
        // there in the next two.
        std::filesystem::remove(StorePath());
        TTestSettings settings;
        settings.FAutoLoad = test.AutoLoad;
        settings.SetDesigning(test.Designing);
        settings.Destroy();
        EXPECT_EQ(StoreExists(), test.Saves);
    }
}

// The object named automatic relies on AutoLoad being on by default. The stored 'Z' differs from
// the default 'Q', so FLetter tells whether Load ran.
TEST_F(SettingsStoreTest, LoadedLoadsOnlyWithAutoLoad) {
    WriteStore(kTestKey, {Dword("Letter", 'Z')});
    TTestSettings automatic, manual;
    manual.FAutoLoad = false;
    automatic.Loaded();
    manual.Loaded();
    EXPECT_EQ(automatic.FLetter, 'Z');
    EXPECT_EQ(manual.FLetter, 'Q');
}

TEST(Assign, SameClassCopiesAllButName) {
    TSetting source, target;
    source.FName = "source";
    source.FTag = 7;
    source.FAutoLoad = true;
    source.FRegistryKey = "Software\\other";
    source.FPageSize = 1234;
    target.FName = "target";
    // RegistryKey is copied too, so a later Save of the target goes to the source's key.
    target.Assign(source);
    EXPECT_EQ(target.FName, "target");
    EXPECT_EQ(target.FTag, 7);
    EXPECT_TRUE(target.FAutoLoad);
    EXPECT_EQ(target.FRegistryKey, "Software\\other");
    EXPECT_EQ(target.FPageSize, 1234);
}

// The source must have all the target's properties, and a TBaseSettings has no ZipMode to give.
// The other way round, only the properties known to the base are copied.
TEST(Assign, ToADerivedClassFailsAndTheOtherWayCopiesTheCommonPart) {
    TBaseSettings base;
    TSetting setting;
    EXPECT_EQ(ErrorOf([&] { setting.Assign(base); }),
              "Cannot assign a TBaseSettings to a TSetting");

    setting.FTag = 3;
    setting.FAutoLoad = false;
    base.Assign(setting);
    EXPECT_EQ(base.FTag, 3);
    EXPECT_FALSE(base.FAutoLoad);
    EXPECT_EQ(base.FRegistryKey, kSettingKey);
}

// Float, set, method and string list properties are copied; WString and Int64 ones are not, so
// FWide and FBig keep the target's defaults. Lines go into the target's own list, and FListRef
// must still point there afterwards.
TEST(CopyProps, CopiesByKindAndKeepsTheTargetsObjects) {
    TTestSettings source, target;
    bool called = false;
    source.FOnChange.Code = [&] { called = true; };
    source.FRatio = 9.5;
    source.FFlags = 0xF0;
    source.FList.FLines = {"x"};
    source.FWide = "not copied";
    source.FBig = 1;
    CopyProps(source, target);
    EXPECT_EQ(target.FRatio, 9.5);
    EXPECT_EQ(target.FFlags, 0xF0u);
    EXPECT_EQ(target.FList.FLines, std::vector<std::string>{"x"});
    EXPECT_EQ(target.FListRef, &target.FList);
    EXPECT_EQ(target.FWide, "宽字符");
    EXPECT_EQ(target.FBig, 0x123456789AB);
    ASSERT_TRUE(target.FOnChange.Code);
    target.FOnChange.Code();
    EXPECT_TRUE(called);
}

} // namespace
