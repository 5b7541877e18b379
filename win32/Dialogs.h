// Everything modal that the window shows or starts outside itself: the file dialogs, the
// folder picker, message boxes, questions and the shell's "open". The program uses the real
// ones; a test installs its own, so that nothing modal ever blocks it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // The file-open dialog proposing current; empty when the person cancels.
    virtual std::string OpenFileName(HWND owner, const std::string& current) = 0;
    // One or more files of a thread (text, saved web pages), opening in folder.
    virtual std::vector<std::string> OpenThreadFiles(HWND owner, const std::string& folder) = 0;
    // A cookies file exported from a browser, the dialog opening in folder; empty when the
    // person cancels.
    virtual std::string OpenCookiesFile(HWND owner, const std::string& folder) = 0;
    // What the walk's dialog shows and gives back: the thread's address, and the cookies file
    // in use (empty: none is sent).
    struct TThreadAsked {
        std::string Address, CookiesFile;
    };
    // The walk's dialog: the address under label, and the cookies file in use to keep, change
    // (选择 cookies 文件, opening in the folder of the one in use where that is there, else in
    // folder) or drop (不用 cookies). False when cancelled; else asked holds the answers, the
    // address trimmed.
    virtual bool AskThread(HWND owner, const std::string& title, const std::string& label,
                           TThreadAsked& asked, const std::string& folder) = 0;
    // The file-save dialog proposing path; it never asks before replacing a file.
    virtual std::string SaveFileName(HWND owner, const std::string& proposed) = 0;
    // The shell's folder picker with title; directory in (preselection) and out (choice).
    virtual bool SelectFolder(HWND owner, const std::string& title, std::string& directory) = 0;
    // A modal message box with one OK button; icon is MB_ICONSTOP, MB_ICONINFORMATION, ...
    virtual void Message(HWND owner, const std::string& title, const std::string& text,
                         UINT icon) = 0;
    // Whether to replace an existing file: replace, skip, or the same for every file after.
    enum class TReplace { Replace, Skip, ReplaceAll, SkipAll };
    virtual TReplace AskReplace(HWND owner, const std::string& title, const std::string& text) = 0;
    // A warning answered with yes or no; no is the default.
    virtual bool Confirm(HWND owner, const std::string& title, const std::string& text) = 0;
    // A line the person types, proposing initial; empty when cancelled.
    virtual std::string AskText(HWND owner, const std::string& title, const std::string& label,
                                const std::string& initial) = 0;
    // The shell's "open" of a file or web address; false when the shell could not open it.
    virtual bool ShellOpen(HWND owner, const std::string& fileName) = 0;
};

// The dialogs in use.
TDialogs& Dialogs();
// Installs other dialogs (a test's); nullptr brings back the real ones.
void SetDialogs(TDialogs* dialogs);
