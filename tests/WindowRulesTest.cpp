// The rules every window keeps alike: the error display's full stop, and the files whose
// opening could run code.
#include <gtest/gtest.h>

#include "app/WindowRules.h"
#include "TestFiles.h"

TEST(WithFullStop, AddsOneAfterACharacterThatSortsAfterTheStop) {
    const struct {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"文件不能为空！", "文件不能为空！."}, // a full-width mark sorts after "."
        {"文件太大了，不能超过100M", "文件太大了，不能超过100M."},
        {"设置已保存。", "设置已保存。"},           // the project's own full stop stays
        {"Cannot open file.", "Cannot open file."}, // "." itself
        {"error 5", "error 5."},                    // a digit sorts after "."
        {"(code 5)", "(code 5)"},                   // ")" and "!" sort before it
        {"failed!", "failed!"},
        {"Out of memory", "Out of memory."},
        {"", ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(WithFullStop(each.Message), each.Shown) << each.Message;
}

TEST(RunsCode, ProgramsAndScriptsAreKnownByNameWhateverTheirCase) {
    for (const char* name : {"setup.exe", "SETUP.EXE", "run.bat", "a\\b\\x.ps1", "c:/y/z.lnk",
                             "tool.exe.", "script.cmd ", "page.hta", "x.msi"})
        EXPECT_TRUE(RunsCodeByName(name)) << name;
    for (const char* name :
         {"report.pdf", "photo.jpg", "exe", "archive.zip", "notes.txt", "a.exe\\readme"})
        EXPECT_FALSE(RunsCodeByName(name)) << name;
}

TEST(RunsCode, ScriptsAndProgramsAreKnownByTheirFirstBytes) {
    TTempFolder folder;
    const struct {
        const char* Content;
        bool Runs;
    } cases[] = {
        {"#!/bin/sh\necho\n", true}, {"MZ\x90\0", true}, {"plain text", false}, {"", false}};
    for (const auto& each : cases) {
        WriteTestFile(folder.Path("file"), each.Content);
        EXPECT_EQ(RunsCodeByContent(folder.Path("file")), each.Runs) << each.Content;
    }
    EXPECT_FALSE(RunsCodeByContent(folder.Path("missing")));
}
