// The main window: one fixed-size window with four tabs (encode, decode, help, settings).
// It owns the encoding record, the list of found files and the settings for its whole
// life; every action runs in one of its handlers, one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

// The application's settings class belongs to this unit's interface: whoever builds the
// window may also read or write the settings it uses.
#include "settings/uSetting.h"

// The encoded file whose pages the encode tab shows.
#include "app/Encoding.h"

// The walk's dialog, which the encode tab's post asks with too.
#include "desktop/Dialogs.h"

class TReadingSession;
struct TReadingReport;
struct TSaveMessage;
struct TThreadInput;
enum class TExisting;

class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMoveEvent;
class QRect;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TForm1 : public QWidget {
public:
    // Builds the window and its controls as designed; FormCreate does the start-up.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: centre, title and version, the owned objects, the stored settings, and the
    // help tab. An error (loading the settings) skips the steps after it.
    void FormCreate();
    // Frees the owned objects; nothing is saved and nothing asked.
    void FormClose();
    // Sizes the window to the area (a screen's available area), frame included: as designed
    // where it fits, smaller where not, the tab pages then scrolling; and centres it there.
    void FitOnScreen(const QRect& available);
    // Shows a failed check's message in a stop box captioned with the application title.
    void ShowError(const QString& message);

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
    // Posts the pages of the file in the file field as replies to a thread the person names
    // (with the cookies file of the walk's dialog), at the pace asked for: the pages shown
    // when they are of that file, else its pages encoded first. The plan is asked about
    // before more than a few replies; the post runs on the worker thread with its progress
    // told and 取消, and its end told. What the thread was found to hold is kept, so that the
    // same post later goes on where it stopped.
    void bPostClick();

    // Decode tab.
    void bEnFromClipbrdClick();
    // Collects the files in the text, which it takes over, and lists the complete ones by
    // name, the first one selected; every file seen is named beside the list with the
    // pages it has, and what it misses. A second text (the HTML that a browser's copy
    // offers beside its plain text) is taken over and read with it, as a text of its own
    // form. While gathering, the texts are kept and read with every text gathered before.
    // The reading runs on a worker thread; when the person cancels it, the list stays.
    void DecodeText(char* text, std::size_t size, char* second = nullptr,
                    std::size_t secondSize = 0);
    // The same for files (text files, saved web pages), read as one thread.
    void DecodeFiles(const QStringList& paths);
    void bDecodeFilesClick();
    // Walks a forum thread from the address the person gives (with the cookies file asked
    // for once) and reads its pages as a copy of them would be read.
    void bDecodeUrlClick();
    void cbGatherClick(bool gathering);
    void bStartOverClick();
    // While gathering, a text copied elsewhere that holds blocks is gathered as it comes.
    void ClipboardChange();
    void bSaveClick();
    void bSaveAllClick();
    void bOpenClick();

    // Settings and help tabs.
    void PagesChange(int index);
    void bSaveSettingClick();
    // Drops the settings tab's edits: the stored settings are shown again.
    void bDiscardSettingClick();
    void Label9Click();

    // Puts a file named on the command line into the encode tab.
    void OpenFileArgument(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Once the window manager has put its frame around the window, the frame counts too.
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Files and text dropped on the decode tab are decoded; a file dropped anywhere else
    // goes into the encode tab's file field.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateEncodeTab();
    void CreatePostButton();
    void CreateDecodeTab();
    void CreateHelpTab();
    void CreateSettingTab();
    // The settings in force shown in the settings tab, which then holds no edit.
    void ShowStoredSettings();
    // A field of the settings tab was edited: the tab says it is not saved.
    void SettingsEdit();
    void SetSettingsEdited(bool edited);
    // Checks the text of a settings field by the rule of saving; a refused one is marked and
    // told under the fields until it reads. True when it reads.
    bool CheckSettingField(QLineEdit* field);
    // FitOnScreen again once the frame is known, where the frame does not fit.
    void FitInsideFrame();
    void SetTabOrder();
    // Keys for the buttons whose captions carry no letter, and Enter for the focused button.
    void SetKeys();
    void ConnectHandlers();
    // Runs long work from a handler with the person kept informed; the window cannot be
    // closed meanwhile, as under a modal dialog.
    // The walk's dialog over label, asked again until the address is one and the cookies
    // file reads; false when the person cancels.
    bool AskThreadAndCookies(const QString& label, TDialogs::TThreadAsked& asked);
    void RunLong(const QString& label, const std::function<void()>& work,
                 std::atomic<bool>* cancel = nullptr, const std::atomic<int>* percent = nullptr,
                 std::function<QString()> status = {});
    // Reads the inputs as one thread on the worker thread (with the texts gathered before,
    // while gathering), and shows what it found; false, with nothing changed, when the
    // person cancelled.
    bool ReadThread(std::vector<TThreadInput> inputs);
    // Runs action now, or once the long work at hand is over (a box may not come up in the
    // middle of it) and no handler holds the found files (THold).
    void WhenIdle(std::function<void()> action);
    bool Idle() const { return !FBusy && FHolding == 0; }
    // Made by a handler that works on the found files across a dialog of its own (a dialog's
    // loop delivers copies and drops too): a copy gathered or a drop made meanwhile is read
    // once that handler is done, so that the files it works on stay as they were.
    class THold {
    public:
        explicit THold(TForm1& form) : FForm(form) { ++FForm.FHolding; }
        ~THold() { --FForm.FHolding; }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TForm1& FForm;
    };
    // Puts the window's own text on the clipboard.
    void CopyOwnText(const QString& text);
    // DecodeText of a text and the HTML beside it (either may be empty), given up to it.
    void DecodeBytes(QByteArray text, QByteArray html);
    // The tab under a point of the window: the tab of a tab-bar label, or the one shown.
    QWidget* TabAt(const QPoint& point) const;
    // Lists the session's found files and shows its report beside them.
    void RefreshFoundFiles();
    // Shows the session's report beside the list, failures to save included.
    void ShowReport();
    // The report in the panel beside the list, each file's name on one line.
    void ShowPanel(const TReadingReport& report);
    // Shows the whole name of the file whose line the tooltip event is over.
    bool PanelTip(QEvent* event);
    // Marks the page shown as copied or not, the last page as having no next one, and
    // names the pages copied so far (until the next encoding) in the page label's tip.
    void ShowCopied();
    // Says under the pages whose they are, and when the file field names another file, so.
    void FileNameChange();
    // The caption under the pages, shortened in its middle to fit, whole in its tooltip;
    // on a recovery page, after what the page is.
    void ShowPagesCaption(const std::string& caption);
    // The found file selected in the list, by its place in the session; none when no item
    // is selected.
    std::optional<std::size_t> SelectedFile() const;
    void SaveFile(std::size_t file, const QString& path);
    // What a save did, beside the list in place of the last save's message.
    void ShowSaveMessage(const TSaveMessage& message);
    // The folder the save dialogs start in: where a file was saved last, else the user's
    // download or desktop folder, else the home folder.
    QString SaveFolder() const;
    void RememberSaveFolder(const QString& folder);
    // Saves the file where the person says in the save dialog; false when cancelled.
    bool SaveWithDialog(std::size_t file);
    // What becomes of the existing file at path when the found file is saved there: it
    // stays when it holds the same content already (the file counts as saved), else as
    // the person answers; an answer for every file after it goes into forAll.
    TExisting MayReplace(std::size_t file, const QString& path, std::optional<bool>& forAll);
    // The desktop could not open the found file written to path: says where it is and,
    // while the list still holds the file (generation unchanged), offers to save it
    // elsewhere.
    void CannotOpen(std::size_t file, std::uint64_t generation, const QString& name,
                    const QString& path);
    // No browser opened the product's web page: its address goes on the clipboard.
    void NoBrowser();

    // Controls, named as designed.
    QTabWidget* Pages;
    QWidget *tabEncode, *TabDecode, *tabHelp, *tabSetting;
    QLabel* lFile;
    QPushButton* bBrowse;
    QLineEdit* eFileName;
    QPushButton* bEncode;
    QFrame* Panel1;
    QPlainTextEdit* mText;
    QPushButton *bFirst, *bPrev, *bNext, *bLast;
    QLabel* lInfo;
    QLabel* lPagesOf;          // whose pages are shown, and the file field naming another file
    std::string FPagesCaption; // what lPagesOf says of them, after the page's own mark
    QPushButton *bCopy, *bCopyAndNext;
    QPushButton* bPost; // beside the tabs while the encode tab is shown
    QPushButton* bEnFromClipbrd;
    QLabel* lFoundFiles;
    QListWidget* lbFiles;
    QPushButton *bOpen, *bSave, *bSaveAll;
    QPlainTextEdit* mMissing; // every file seen, its pages and what it misses
    QLabel* lSaved;           // what the last save did
    QPushButton* bDecodeFiles;
    QPushButton* bDecodeUrl;
    QCheckBox* cbGather;
    QPushButton* bStartOver;
    QLabel *Label5, *Label4, *lVersion, *Label8, *Label7, *Label9;
    QPlainTextEdit* Memo1;
    QPushButton* bSaveSetting;
    QPushButton* bDiscardSetting; // beside it: the edits dropped
    QGroupBox* GroupBox1;
    QComboBox* cbZipMode;
    QLabel* Label1;
    QLineEdit* eZipExcept;
    QLabel *Label2, *Label3;
    QLineEdit* ePageSize;
    QLabel *lRecoveryPages, *lRecoveryHint;
    QLabel* lSettingSaved;   // beside the save button: the settings were saved
    QLabel* lSettingInvalid; // under the fields: why a value typed is refused
    QLineEdit* eRecoveryPages;

    TEncodedFile FEncoded; // its pages: the data pages, then the recovery pages
    std::int32_t FCurrentPage = 0;
    std::vector<bool> FCopied; // for each page of the encoded file, whether it was copied
    std::unique_ptr<TReadingSession> FSession; // what was read, gathered and found
    std::unique_ptr<TSetting> FSetting;
    std::unique_ptr<TFolders> FFolders;
    std::unique_ptr<TWalkSettings> FWalk;

    QString FLastPostThread;   // the thread posted to last, proposed at the next post
    QString FLastOpened;       // the file-open dialog proposes the file chosen last time
    QString FLastThreadFolder; // where the thread files were opened from last time
    // Shown beside the list when the next reading finds no file at all: what the text
    // read was, and what to read instead.
    QString FNothingFound;
    bool FBusy = false; // long work is running
    int FHolding = 0;   // handlers that hold the found files (THold)
    // When the person's wait for the next long work began, where something came before it.
    std::optional<std::chrono::steady_clock::time_point> FWorkSince;
    // The whole name of the file whose first line is each line of the panel, else empty.
    std::vector<QString> FPanelNames;
    bool FCopying = false;         // the window is putting a page on the clipboard
    bool FFramed = false;          // the window manager's frame was counted when fitting
    bool FSettingsEdited = false;  // the settings tab holds edits not saved yet
    bool FFillingSettings = false; // the settings tab is being filled from the settings
};

// The clipboard's text as UTF-8, held once.
QByteArray ClipboardBytes();
// The clipboard's HTML, when it offers any, as the program that copied it wrote it: UTF-8
// or UTF-16, which the reading tells.
QByteArray ClipboardHtml();
