// Small desktop services of the window: a path helper, centring a window, the program's
// version, opening a file or address with the desktop, and a folder picker.
#pragma once

#include <functional>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

class QWidget;

// The path with the folder separator at its end; an empty path stays empty.
QString AddTrailingBackslash(const QString& path);

// Where a window of the given outer size stands centred on a screen of the given size;
// a window larger than the screen gets a negative position.
QPoint CenteredPosition(const QSize& screen, const QSize& frame);

// Centres the window, frame included, in the available area of the primary screen (the
// screen less its panels and docks).
void CenterOnScreen(QWidget* form);
// Centres the window, frame included, in the area; a window larger than the area stands at
// its top or left edge, never above or left of it.
void CenterInside(QWidget* form, const QRect& area);

// The program's own version, as the build gives it (1.0.0.0 for this release).
void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build);
void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build,
                   bool& preRelease);

// Opens the file, or the web address, with the desktop's default application; false when
// the desktop has no opener to start for it (no desktop environment). When the opener
// starts and then finds no application for it (a type that nothing is registered for),
// failedLater is called on the window's thread once it has ended. Parameters cannot be
// passed this way; every caller passes none.
bool ShellOpen(const QString& fileName, const QString& parameters = QString(),
               std::function<void()> failedLater = {});

// Lets the person pick a folder. A directory that names no existing folder is cleared
// first; the picker opens at it, or at rootFolder when it is empty. True and directory set
// to the choice when confirmed; false when cancelled, directory then as after the check.
bool SelectFolder(QWidget* owner, const QString& title, const QString& rootFolder,
                  QString& directory);

// Whether opening the file with the desktop's default application could run code from it:
// programs, scripts, desktop launchers, installers and the like, known by name or content.
bool MayRunCode(const QString& path);
