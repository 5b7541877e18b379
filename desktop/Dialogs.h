// Everything the program shows or starts outside its own window: file dialogs, the folder
// picker, message boxes and the desktop's "open". The program uses the real ones; a test
// installs its own so that nothing modal ever blocks it.
#pragma once

#include <functional>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // The file-open dialog proposing current; an empty text when the person cancels.
    virtual QString OpenFileName(QWidget* parent, const QString& current) = 0;
    // The file-open dialog for one or more files of a thread (text and saved web pages),
    // opening in folder; an empty list when the person cancels.
    virtual QStringList OpenThreadFiles(QWidget* parent, const QString& folder) = 0;
    // The file-save dialog proposing the name; it never asks before replacing a file.
    virtual QString SaveFileName(QWidget* parent, const QString& proposed) = 0;
    // The folder picker with title, opening at start; an empty text when cancelled.
    virtual QString ExistingFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A modal message box with one OK button.
    virtual void Message(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::Icon icon) = 0;
    // Asks whether to replace an existing file: replace it, skip it, or the same for every
    // file after it. Skipping is the default.
    enum class TReplace { Replace, Skip, ReplaceAll, SkipAll };
    virtual TReplace AskReplace(QWidget* parent, const QString& title, const QString& text) = 0;
    // A warning that the person answers with yes or no; no is the default.
    virtual bool Confirm(QWidget* parent, const QString& title, const QString& text) = 0;
    // A line of text the person types, proposing initial; an empty text when cancelled.
    virtual QString AskText(QWidget* parent, const QString& title, const QString& label,
                            const QString& initial) = 0;
    // The file-open dialog for a cookies file; an empty text when the person cancels.
    virtual QString OpenCookiesFile(QWidget* parent, const QString& folder) = 0;
    // What the walk's dialog asks for: the thread's first page, and the cookies file whose
    // cookies go with it (empty for none).
    struct TThreadAsked {
        QString Address;
        QString CookiesFile;
    };
    // The walk's dialog: label over the address (proposing asked's), and the cookies file in
    // use shown with a button to choose another (OpenCookiesFile, opening in the folder of
    // the one in use, else in folder) and one to send none. True when the person confirms,
    // asked then holding the choice; false when cancelled, asked as it was.
    virtual bool AskThread(QWidget* parent, const QString& title, const QString& label,
                           TThreadAsked& asked, const QString& folder) = 0;
    // Hands a file or web address to the desktop's default application; false when no
    // opener could be started for it. An opener that starts and then finds nothing to open
    // it with (a type nothing is registered for) ends in failure later: failed is then
    // called on the window's thread, once.
    virtual bool OpenUrl(const QUrl& url, std::function<void()> failed) = 0;
};

// Starts the desktop's opener (xdg-open) for url without waiting for it; false when it
// could not be started. ended is called on the window's thread when the opener ends, with
// whether it reported success. Without xdg-open, Qt's own way is taken, whose end is never
// known: ended is not called then.
bool OpenWithDesktop(const QUrl& url, std::function<void(bool opened)> ended);

// The dialogs in use.
TDialogs& Dialogs();
// Installs other dialogs (a test's); nullptr brings back the real ones.
void SetDialogs(TDialogs* dialogs);
