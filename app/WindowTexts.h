// What every window says in its own boxes and beside its list, in Chinese, worded once: the
// clipboard that held no page, the questions before replacing or opening a file, what is
// left to do when nothing opens it, the thread's address asked for.
#pragma once

#include <string>

// What the clipboard held when no page was found in it.
enum class TClipboardHeld { Nothing, Image, NoText, Text };
// "剪贴板是空的。" and the like, then how to copy a thread instead.
std::string ChineseClipboardHint(TClipboardHeld held);

// Beside the list when the files read, or what was dropped, held no page.
inline constexpr const char* kChineseNothingInFiles = "所选的文件中没有附件页。";
inline constexpr const char* kChineseNothingDropped = "拖入的内容中没有附件页。";

// Before a different file at path is replaced: "“<path>”已存在，内容不同。要替换它吗？".
std::string ChineseReplaceQuestion(const std::string& path);
// Before a found file that could run code is opened.
std::string ChineseRunsCodeQuestion(const std::string& name);
// Nothing opened the found file written to path; with saveElsewhere, the question whether
// to save it somewhere else follows.
std::string ChineseCannotOpen(const std::string& name, const std::string& path, bool saveElsewhere);
// No browser opened the product's web page, whose address was put on the clipboard.
std::string ChineseNoBrowser(const std::string& address);

// The thread's address asked for, and refused when it is no web address.
inline constexpr const char* kChineseThreadAddress =
    "帖子第一页的网址（会依次读取它的下一页，直到帖子结束）：";
inline constexpr const char* kChineseNotWebAddress = "网址应以 http:// 或 https:// 开头";
// The walk's dialog: what the cookies file is for, and the one in use ("正在使用“<path>”"), or
// that none is sent.
inline constexpr const char* kChineseCookiesFor =
    "cookies 文件（帖子要登录才能看时，从登录了论坛的浏览器导出，Netscape 格式）：";
std::string ChineseCookiesInUse(const std::string& path);
// The cookies file dialog's title.
inline constexpr const char* kChineseChooseCookies =
    "选择 cookies 文件（Netscape 格式，如 cookies.txt）";
// The folder picker of 全部保存到: the application title, then what is chosen.
inline constexpr const char* kChineseSaveAllFolder = " - 选择把全部文件保存到的文件夹";
// The error display for what no check of the program's own raised: memory ran out, or a
// library failed ("程序内部出错，这一步没有做完（<its words, cleaned>）。").
inline constexpr const char* kChineseOutOfMemory = "内存不足，这一步没有做完（Out of memory）。";
std::string ChineseInternalError(const std::string& what);
