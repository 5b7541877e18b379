// One table of threads for the tests of every front end, with what each front end tells of
// them once it has taken the files: complete, a page missing, a page damaged, a page
// rebuilt, recovery pages short, a file whose content fails its id, a forged page beside
// the true ones, and two files of one name. The application layer's test pins the texts
// down; the command line's, the window's and the page's tests check that each shows them
// as given. Free of any test framework.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "BlockBuilder.h"
#include "RecoveryPages.h"
#include "TestFiles.h"

struct TReportThread {
    std::string Name;
    std::string Text;
    // Each file's Chinese text in the report's order once all were saved into one folder
    // ("{folder}" stands for it): the window's panel after 全部保存到..., names short
    // enough to stand whole.
    std::vector<std::string> Saved;
    // The same on the page, which saves nothing: a name taken twice is no failure there.
    std::vector<std::string> Page;
    // The command line's lines on standard error for decode -o {folder}, without the
    // leading "zolkattach: ".
    std::vector<std::string> CommandLine;
};

// text with "{folder}" replaced by folder.
inline std::string InFolder(std::string text, const std::string& folder) {
    // "{folder}/" with the system's separator ("\\" on Windows), then any "{folder}" left.
    for (const std::string& mark : {std::string("{folder}/"), std::string("{folder}")}) {
        const std::string path = mark.back() == '/' ? PathIn(folder, "") : folder;
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), path), at += path.size();
    }
    return text;
}

// The threads; their files are written under scratch, which must exist.
inline std::vector<TReportThread> ReportThreads(const std::string& scratch) {
    TPostedFile file(scratch, "a.bin", RandomBytes(2900, 31), 1000, 1);
    std::filesystem::create_directories(scratch + "/other");
    TPostedFile namesake(scratch + "/other", "a.bin", "another file of the same name", 1000, 0);
    const std::vector<std::string>& d = file.DataPages;
    const std::string& r = file.RecoveryPages.at(0);
    const std::string whole = d[0] + d[1] + d[2] + d[3];
    TBlockSpec forged; // sealed, but its content is not what its id says
    forged.FileId = std::string(32, 'E');
    forged.Name = Base64Encode("forged.txt");
    const std::string fails = "文件校验失败，内容与文件标识不符：forged.txt";
    const std::string failsEnglish = "\"forged.txt\": its content does not match its file id";
    const std::string taken =
        "Cannot create file \"{folder}/a.bin\". An earlier file of the same text has this name";
    const std::string takenChinese =
        "“{folder}/a.bin”未保存：同一段文字中前面的一个文件已用了这个"
        "名字。请在列表中选中“a.bin（第 2 个，29 字节）”，用“保存...”以别的名字保存。";
    TBlockSpec stranger; // a page 2 of a.bin's id sealed by someone else
    stranger.FileId = file.FileId;
    stranger.Count = 4;
    stranger.Index = 1;
    stranger.Chunk = std::string(1000, 'A');
    const std::string competed = "  同一标识另有别的页（另一种分页或伪造的页），已略过\n";
    // The window shows a complete file with its size (a.bin is 2900 bytes, its namesake 29,
    // the forged file's block claims 3), the page in one line.
    const std::string a = "a.bin\n  4/4 页，2.8 KB\n", aPage = "a.bin: 4/4 页\n";
    return {
        {"complete", whole, {a}, {aPage}, {}},
        {"a page missing",
         d[0] + d[2] + d[3],
         {"a.bin\n  3/4 页\n  缺第 2 页\n"},
         {"a.bin: 3/4 页\n  缺第 2 页\n"},
         {"incomplete file \"a.bin\": missing pages 2", "no complete file found"}},
        {"a page damaged",
         d[0] + DamagedPage(d[1]) + d[2] + d[3],
         {"a.bin\n  3/4 页\n  第 2 页已损坏（校验不符）\n"},
         {"a.bin: 3/4 页\n  第 2 页已损坏（校验不符）\n"},
         {"incomplete file \"a.bin\": damaged page 2", "no complete file found"}},
        {"a page rebuilt",
         d[0] + d[2] + d[3] + r,
         {a + "  第 2 页由恢复页重建\n"},
         {aPage + "  第 2 页由恢复页重建\n"},
         {"\"a.bin\": pages 2 rebuilt from recovery pages"}},
        {"recovery pages short",
         d[0] + d[3] + r,
         {"a.bin\n  2/4 页\n  缺第 2-3 页\n  恢复组 1 缺第 2-3 页，再有 1 页即可重建\n"},
         {"a.bin: 2/4 页\n  缺第 2-3 页\n  恢复组 1 缺第 2-3 页，再有 1 页即可重建\n"},
         {"incomplete file \"a.bin\": missing pages 2-3; 1 more page of recovery group 1 "
          "(missing 2-3) would rebuild the file",
          "no complete file found"}},
        {"a file whose content fails",
         forged.Build() + "\r\n" + whole,
         {"forged.txt\n  1/1 页，3 字节\n  不能保存：" + fails + "\n", a},
         {"forged.txt: 1/1 页\n  不能保存：" + fails + "\n", aPage},
         {failsEnglish}},
        {"a forged page beside the true ones",
         whole + stranger.Build() + "\r\n",
         {a + competed},
         {aPage + competed},
         {"\"a.bin\": other pages under its id (another page size, or forged) were passed over"}},
        {"two files of one name",
         whole + namesake.DataPages.at(0),
         {a, "a.bin\n  1/1 页，29 字节\n  不能保存：" + takenChinese + "\n"},
         {aPage, "a.bin: 1/1 页\n"},
         {taken}},
    };
}
