// The main window as a native Win32 program: one fixed-size dialog-framed window with four
// tabs (encode, decode, help, settings), its controls by the names of the design, each event
// bound to the handler of its name. It owns the encoded file, the reading session and the
// settings for its whole life; every action runs in one of its handlers, one at a time, and
// long work on a second thread while the window waits (Progress.h).
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Encoding.h"
#include "Dialogs.h"
#include "settings/uSetting.h"

class TReadingSession;
struct TReadingReport;
struct TSaveMessage;
struct TThreadInput;
enum class TExisting;

class TForm1 {
public:
    TForm1();
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window and its controls as designed (hidden); FormCreate does the start-up.
    void Create();
    HWND Handle() const { return FHandle; }
    // A control by its name in the design ("bEncode"), or one of the window's own.
    HWND Control(const std::string& name) const;
    // The dots per inch the window is laid out for.
    UINT Dpi() const { return FDpi; }

    // Start-up: centre, title and version, the owned objects, the stored settings, and the
    // help tab. An error (loading the settings) skips the steps after it.
    void FormCreate();
    // Frees the owned objects; nothing is saved and nothing asked.
    void FormClose();
    // Shows a failed check's message in a stop box captioned with the application title.
    void ShowError(const std::string& message);
    // Shows the error being handled (inside a catch block) in the error display.
    void ShowCurrentException();

    // Encode tab.
    void bBrowseClick();
    void bEncodeClick();
    void ShowPage(std::int32_t page);
    void bFirstClick();
    void bPrevClick();
    void bNextClick();
    void bLastClick();
    void bCopyClick();
    void bCopyAndNextClick();
    // The file's pages posted to a thread, one reply a page (the file in the field encoded
    // first when the pages shown are of another); the button stands beside the tabs while the
    // encode tab is shown.
    void bPostClick();

    // Decode tab.
    void bEnFromClipbrdClick();
    // Reads the text (and a second one beside it, the clipboard's HTML) as one thread.
    void DecodeText(std::string text, std::string second = {});
    // The same for files (text files, saved web pages), read as one thread.
    void DecodeFiles(const std::vector<std::string>& paths);
    void bDecodeFilesClick();
    void bDecodeUrlClick();
    void cbGatherClick();
    void bStartOverClick();
    // While gathering, a text copied elsewhere that holds pages is gathered as it comes.
    void ClipboardChange();
    void bSaveClick();
    void bSaveAllClick();
    void bOpenClick();

    // Settings and help tabs.
    void PagesChange();
    void bSaveSettingClick();
    // Drops the settings tab's edits: the stored settings are shown again.
    void bDiscardSettingClick();
    void Label9Click();

    // Puts a file named on the command line (or dropped) into the encode tab.
    void OpenFileArgument(const std::string& path);

    // The window's part of the message loop: the keys of the tabs, then the dialog keys
    // (Tab, Enter, Alt and a letter); true when the message was taken.
    bool PreTranslate(MSG& message);
    // Closing the window ends the message loop (the program's; a test's window does not).
    void SetQuitOnClose(bool quit) { FQuitOnClose = quit; }

    // What was dropped on the window: files, or a text and the HTML beside it, and where (in
    // the window's client area).
    struct TDropped {
        std::vector<std::string> Files;
        std::string Text, Html;
        POINT Point{};
    };
    // The window's drop target (registered with the system when OLE is initialised).
    IDropTarget* DropTarget() const { return FDropTarget; }
    // Posted by the drop target: the drop is read once the program it came from is let go.
    static constexpr UINT kDropped = WM_APP + 2;

    // The pointer moved over the panel, at point in its client area: the tip names the line
    // under it.
    void PanelMouse(POINT point);
    // The application title: the window caption, every error box's and the folder picker's.
    static const std::string& Title();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Runs a handler; an error it raises ends in the error display.
    void Run(const std::function<void()>& handler);
    void Command(HWND control, int code);
    LRESULT ControlColour(HDC dc, HWND control, bool edit);

    void CreateControls();
    // Places every control for the window's dots per inch, and makes its fonts.
    void Lay();
    void MakeFonts();
    void FillControls();
    void ShowTab(int index);
    // Lays the window out again for another monitor's dots per inch.
    void DpiChanged(UINT dpi, const RECT& suggested);
    // A drop of files in the old way (WM_DROPFILES).
    void Drop(HDROP drop);
    // Files and text dropped on the decode tab are decoded; a file dropped anywhere else goes
    // into the encode tab's file field.
    void Dropped(const TDropped& dropped);
    void RegisterDrops();
    void RevokeDrops();

    void RunLong(const std::string& label, const std::function<void()>& work,
                 std::atomic<bool>* cancel = nullptr, const std::atomic<int>* percent = nullptr,
                 const std::function<std::string()>& status = {});
    // Runs action now, or once the long work at hand is over.
    void WhenIdle(std::function<void()> action);
    void CopyOwnText(const std::string& text);
    bool ReadThread(std::vector<TThreadInput> inputs);
    // The walk's dialog for a thread's address under label and the cookies file, asked again
    // until both read; false when the person cancels.
    bool AskThreadAndCookies(const std::string& label, TDialogs::TThreadAsked& asked);
    void RefreshFoundFiles();
    void ShowReport();
    void ShowPanel(const TReadingReport& report);

    std::optional<std::size_t> SelectedFile() const;
    void SaveFile(std::size_t file, const std::string& path);
    void ShowSaveMessage(const TSaveMessage& message);
    std::string SaveFolder() const;
    void RememberSaveFolder(const std::string& folder);
    bool SaveWithDialog(std::size_t file);
    TExisting MayReplace(std::size_t file, const std::string& path, std::optional<bool>& forAll);
    void CannotOpen(std::size_t file, std::uint64_t generation, const std::string& name,
                    const std::string& path);
    void ShowCopied();
    void FileNameChange();
    void ShowPagesCaption(const std::string& caption);
    // The settings in force shown in the settings tab, which then holds no edit.
    void ShowStoredSettings();
    // A field of the settings tab was edited: the tab says it is not saved, and keeps the
    // edits shown until they are saved or dropped.
    void SettingsEdit();
    void SetSettingsEdited(bool edited);
    // Checks the value typed in a field of the settings tab as saving would: a refused one is
    // marked and told under the fields with what is valid, until it reads. True when it reads.
    bool CheckSettingField(HWND field);
    // The tips: each button's key where its caption carries no letter, the arrows' names.
    void MakeTips();
    void SetTip(HWND control, const std::string& tip);

    static std::string Text(HWND control);
    static void SetText(HWND control, const std::string& text);

    HWND FHandle = nullptr;
    HWND FTips = nullptr; // the tooltip window of the controls
    IDropTarget* FDropTarget = nullptr;
    bool FDropsRegistered = false;
    TDropped FDropped; // the drop waiting for kDropped
    UINT FDpi = 96;
    std::map<std::string, HWND> FControls;
    std::map<HWND, std::string> FNames;
    HFONT FFont = nullptr, FTextFont = nullptr, FArrowFont = nullptr, FTitleFont = nullptr,
          FLinkFont = nullptr;
    std::vector<HICON> FArrowIcons;

    // Controls, named as designed (and the window's own beside them).
    HWND Pages = nullptr, tabEncode = nullptr, TabDecode = nullptr, tabHelp = nullptr,
         tabSetting = nullptr;
    HWND lFile = nullptr, bBrowse = nullptr, eFileName = nullptr, bEncode = nullptr,
         Panel1 = nullptr, mText = nullptr, bFirst = nullptr, bPrev = nullptr, lInfo = nullptr,
         bNext = nullptr, bLast = nullptr, bCopy = nullptr, bCopyAndNext = nullptr,
         lPagesOf = nullptr, bPost = nullptr;
    HWND bEnFromClipbrd = nullptr, lFoundFiles = nullptr, lbFiles = nullptr, bOpen = nullptr,
         bSave = nullptr, bSaveAll = nullptr, mMissing = nullptr, lSaved = nullptr,
         bDecodeFiles = nullptr, bDecodeUrl = nullptr, cbGather = nullptr, bStartOver = nullptr;
    HWND Label5 = nullptr, Label4 = nullptr, lVersion = nullptr, Label8 = nullptr, Label7 = nullptr,
         Label9 = nullptr, Memo1 = nullptr;
    HWND bSaveSetting = nullptr, GroupBox1 = nullptr, cbZipMode = nullptr, Label1 = nullptr,
         eZipExcept = nullptr, Label2 = nullptr, ePageSize = nullptr, Label3 = nullptr,
         lRecoveryPages = nullptr, eRecoveryPages = nullptr, lRecoveryHint = nullptr,
         lSettingSaved = nullptr, bDiscardSetting = nullptr, lSettingInvalid = nullptr;

    TEncodedFile FEncoded;
    std::int32_t FCurrentPage = 0;
    std::vector<bool> FCopied;
    std::unique_ptr<TReadingSession> FSession;
    std::unique_ptr<TSetting> FSetting;
    std::unique_ptr<TFolders> FFolders;
    std::unique_ptr<TWalkSettings> FWalk;

    std::string FLastOpened;
    std::string FLastThreadFolder;
    std::string FLastPostThread; // the thread posted to last, proposed at the next post
    std::string FNothingFound;
    bool FBusy = false;
    int FHandling = 0; // handlers running, one inside another's dialog
    bool FCopying = false;
    bool FQuitOnClose = false;
    bool FSettingsEdited = false;     // the settings tab holds edits not saved yet
    bool FFillingSettings = false;    // the settings tab is being filled from the settings
    std::vector<HWND> FRefusedFields; // settings fields whose values are refused
    HWND FInvalidField = nullptr;     // the field lSettingInvalid tells of
    HBRUSH FRefusedBrush = nullptr;
    bool FRecoveryMarked = false; // the page shown is a recovery page
    // The panel's lines whole, for the tip of each line shortened to the panel's width.
    std::vector<std::string> FPanelNames;
    std::string FPagesCaption;
    int FPanelTipLine = -1; // the panel's line whose name the tip shows
    std::vector<std::function<void()>> FWhenIdle;
};

// The clipboard's Unicode text as UTF-8, and its "HTML Format" as the program that copied it
// wrote it (UTF-8, behind its header of offsets); empty when it holds none. Throws TError
// when the clipboard cannot be opened.
std::string ClipboardText(HWND owner);
std::string ClipboardHtml(HWND owner);
// Puts the UTF-8 text on the clipboard as Unicode text, in place of what it held.
void SetClipboardText(HWND owner, const std::string& text);
