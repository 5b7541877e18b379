// The main window: one fixed-size window with four tabs (encode, decode, help, settings).
// It owns the encoding record, the list of found files and the settings for its whole
// life; every action runs in one of its handlers, one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QWidget>

#include "uCodes.h"
#include "uSetting.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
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

    // Decode tab.
    void bEnFromClipbrdClick();
    // Collects the files in the text, which it takes over, and lists the complete ones by
    // name, the first one selected; the files seen with pages missing are named beside the
    // list. A second text (the HTML that a browser's copy offers beside its plain text) is
    // taken over and read with it, as a text of its own form.
    void DecodeText(char* text, std::size_t size, char* second = nullptr,
                    std::size_t secondSize = 0);
    void bSaveClick();
    void bSaveAllClick();
    void bOpenClick();

    // Settings and help tabs.
    void PagesChange(int index);
    void bSaveSettingClick();
    void Label9Click();

    // Puts a file named on the command line into the encode tab.
    void OpenFileArgument(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateEncodeTab();
    void CreateDecodeTab();
    void CreateHelpTab();
    void CreateSettingTab();
    void SetTabOrder();
    void ConnectHandlers();
    // Runs long work from a handler with the person kept informed; the window cannot be
    // closed meanwhile, as under a modal dialog.
    void RunLong(const QString& label, const std::function<void()>& work);
    // Shows the found files (and the incomplete ones) as the list now holds them.
    void RefreshFoundFiles(const TFoundFiles& incomplete);
    // Pages of the encoded file: its data pages, then its recovery pages.
    std::int32_t PageCount() const;
    const std::string& BlockOfPage(std::int32_t page) const;
    // The selected item of the list, or nullptr.
    QListWidgetItem* SelectedItem() const;
    static TFileFormat& RecordOf(const QListWidgetItem* item);
    void SaveRecord(const TFileFormat& record, const QString& path);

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
    QPushButton *bCopy, *bCopyAndNext;
    QPushButton* bEnFromClipbrd;
    QLabel* lFoundFiles;
    QListWidget* lbFiles;
    QPushButton *bOpen, *bSave, *bSaveAll;
    QPlainTextEdit* mMissing; // the files seen with pages missing
    QLabel *Label5, *Label4, *lVersion, *Label8, *Label7, *Label9;
    QPlainTextEdit* Memo1;
    QPushButton* bSaveSetting;
    QGroupBox* GroupBox1;
    QComboBox* cbZipMode;
    QLabel* Label1;
    QLineEdit* eZipExcept;
    QLabel *Label2, *Label3;
    QLineEdit* ePageSize;
    QLabel *lRecoveryPages, *lRecoveryHint;
    QLineEdit* eRecoveryPages;

    std::unique_ptr<TFileFormat> FEncoded;
    std::vector<std::string> FRecoveryBlocks; // posted after the encoded file's data blocks
    std::int32_t FCurrentPage = 0;
    std::unique_ptr<TReading> FReading;
    std::unique_ptr<TSetting> FSetting;

    QString FLastOpened; // the file-open dialog proposes the file chosen last time
    bool FBusy = false;  // long work is running
};

// The clipboard's text as UTF-8, held once.
QByteArray ClipboardBytes();
// The clipboard's HTML, when it offers any, as the program that copied it wrote it: UTF-8
// or UTF-16, which the reading tells.
QByteArray ClipboardHtml();
