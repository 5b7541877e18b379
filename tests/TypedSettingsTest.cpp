// Settings as typed, read once for every front end: each text becomes its setting or one
// error in English and Chinese that says what is valid.
#include <gtest/gtest.h>

#include <string>

#include "app/TypedSettings.h"
#include "platform/TError.h"

namespace {

TEST(TypedSettings, PageSizesAreReadWithinWhatAPostCarries) {
    const std::pair<std::string, std::int32_t> good[] = {
        {"7600", 7600}, {"$64", 100}, {" 0x100", 256}, {"+100", 100}, {"1000000", 1000000}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(TypedPageSize(text), value) << text;
    for (const std::string text :
         {"", "abc", "7600 ", "0", "-5", "1", "99", "1000001", "-1", "2147483648", "$FFFFFFFF"}) {
        try {
            TypedPageSize(text);
            ADD_FAILURE() << "'" << text << "' taken";
        } catch (const TError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "invalid page size: " + text +
                          " (a whole number from 100 to 1000000, decimal or hex after $ or 0x)");
            EXPECT_EQ(error.Chinese().rfind(
                          "分页大小设置错误：“" + text + "”无效，应为 100 到 1000000 的整数", 0),
                      0u)
                << error.Chinese();
        }
    }
    // One encoding's page may be smaller, never empty.
    EXPECT_EQ(TypedEncodingPageSize("1"), 1);
    EXPECT_THROW(TypedEncodingPageSize("0"), TError);
    EXPECT_THROW(TypedEncodingPageSize("1000001"), TError);
}

TEST(TypedSettings, RecoveryPagesModesAndExtensionsHaveTheirRanges) {
    EXPECT_EQ(TypedRecoveryPages("10000").Value, 10000);
    EXPECT_TRUE(TypedRecoveryPages("100%").Percent);
    for (const std::string text : {"10001", "101%", "-1", "x", "10 %", "%", ""})
        EXPECT_THROW(TypedRecoveryPages(text), TError) << text;
    EXPECT_EQ(TypedZipMode("2"), 2);
    for (const std::string text : {"3", "-1", "", "auto", "1 "})
        EXPECT_THROW(TypedZipMode(text), TError) << text;
    EXPECT_EQ(TypedNoZipExts("zip|RAR"), "zip|RAR");
    EXPECT_THROW(TypedNoZipExts("zip\nrar"), TError);
    EXPECT_THROW(TypedNoZipExts(std::string(1001, 'z')), TError);
}

TEST(TypedSettings, NothingChangesWhenOneTextIsWrong) {
    TSetting setting;
    EXPECT_THROW(ApplyTypedSettings({"2", "zip", "7000", "101%"}, setting), TError);
    EXPECT_EQ(setting.FZipMode, 1);
    EXPECT_EQ(setting.FPageSize, 7600);
    EXPECT_EQ(ApplyTypedSettings({"2", {}, "$64", {}}, setting),
              (std::vector<std::string>{"ZipMode", "PageSize"}));
    EXPECT_EQ(setting.FZipMode, 2);
    EXPECT_EQ(setting.FPageSize, 100);
}

TEST(TypedSettings, StoredValuesOutsideTheRangesAreRefusedWhenUsed) {
    TSetting setting;
    EXPECT_EQ(PageSizeInForce(setting), 7600);
    setting.FPageSize = 1;
    try {
        PageSizeInForce(setting);
        ADD_FAILURE() << "taken";
    } catch (const TError& error) {
        EXPECT_EQ(std::string(error.what()), "Invalid value '1' for 'PageSize': a whole number "
                                             "from 100 to 1000000, decimal or hex after $ or "
                                             "0x is expected");
        EXPECT_EQ(error.Chinese().rfind("分页大小设置“1”无效：应为 100 到 1000000", 0), 0u)
            << error.Chinese();
    }
    setting.FRecoveryPages = "1000%";
    EXPECT_THROW(RecoveryPagesInForce(setting), TError);
    setting.FRecoveryPages = "100%";
    EXPECT_EQ(RecoveryPagesInForce(setting).Value, 100);
}

} // namespace

// Each field is checked as it is left by the rule of saving: what saving refuses, the check
// refuses too, and what it accepts passes.
TEST(TypedSettings, FieldsAreCheckedByTheRuleOfSaving) {
    const std::pair<TTypedSettings, bool> cases[] = {
        {{std::nullopt, std::nullopt, "0", std::nullopt}, false},
        {{std::nullopt, std::nullopt, "-5", std::nullopt}, false},
        {{std::nullopt, std::nullopt, "1", std::nullopt}, false},
        {{std::nullopt, std::nullopt, "7600", std::nullopt}, true},
        {{std::nullopt, std::nullopt, std::nullopt, "10%"}, true},
        {{std::nullopt, std::nullopt, std::nullopt, "101%"}, false},
        {{"3", std::nullopt, std::nullopt, std::nullopt}, false},
        {{std::nullopt, "zip|rar", std::nullopt, std::nullopt}, true},
        {{std::nullopt, "zip\nrar", std::nullopt, std::nullopt}, false},
    };
    for (const auto& [typed, reads] : cases) {
        TSetting setting;
        bool checked = true, saved = true;
        try {
            CheckTypedSettings(typed);
        } catch (const TError&) {
            checked = false;
        }
        try {
            ApplyTypedSettings(typed, setting);
        } catch (const TError&) {
            saved = false;
        }
        EXPECT_EQ(checked, reads) << typed.PageSize.value_or("")
                                  << typed.RecoveryPages.value_or("");
        EXPECT_EQ(saved, reads);
    }
}
