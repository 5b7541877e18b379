#include "Utility.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QScreen>
#include <QWidget>

#include "app/WindowRules.h"
#include "Dialogs.h"

QString AddTrailingBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

QPoint CenteredPosition(const QSize& screen, const QSize& frame) {
    // Half of the space left over goes on each side: a frame of 800 by 600 on a screen of 1920 by
    // 1080 stands at (560, 240).
    return QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

void CenterOnScreen(QWidget* form) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    CenterInside(form, screen->availableGeometry());
}

void CenterInside(QWidget* form, const QRect& area) {
    const QPoint centred =
        area.topLeft() + CenteredPosition(area.size(), form->frameGeometry().size());
    form->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build) {
    bool preRelease = false;
    GetExeVersion(major, minor, release, build, preRelease);
}

void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build,
                   bool& preRelease) {
    // The numbers are macros that must be defined when this is compiled.
    major = ZOLK_VERSION_MAJOR;
    minor = ZOLK_VERSION_MINOR;
    release = ZOLK_VERSION_PATCH;
    build = ZOLK_VERSION_TWEAK;
    preRelease = false;
}

bool ShellOpen(const QString& fileName, const QString& /*parameters*/,
               std::function<void()> failedLater) {
    // Text with "://" anywhere in it is taken as an address, the rest as a local path; a path is
    // converted separately so that characters such as # or % stay part of the name.
    QUrl url =
        fileName.contains(QLatin1String("://")) ? QUrl(fileName) : QUrl::fromLocalFile(fileName);
    return Dialogs().OpenUrl(url, std::move(failedLater));
}

bool SelectFolder(QWidget* owner, const QString& title, const QString& rootFolder,
                  QString& directory) {
    // An empty directory is no folder either, so it too ends up at rootFolder.
    if (!QFileInfo(directory).isDir())
        directory.clear();
    QString chosen =
        Dialogs().ExistingFolder(owner, title, directory.isEmpty() ? rootFolder : directory);
    if (chosen.isEmpty())
        return false;
    directory = chosen;
    return true;
}

namespace {

// Types whose default application runs them, or runs code they carry.
const char* const kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/java-archive",
    "application/x-java-archive",
    "text/x-python",
    "text/x-python3",
    "application/x-perl",
    "text/x-perl",
    "application/x-ruby",
    "application/x-php",
    "application/javascript",
    "text/javascript",
    "application/x-csh",
    "application/x-bat",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/x-executable-script",
};

} // namespace

bool MayRunCode(const QString& path) {
    if (RunsCodeByName(path.toStdString()) || RunsCodeByContent(path.toStdString()))
        return true;
    QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const char* runnable : kRunnableTypes)
        if (type.inherits(QLatin1String(runnable)))
            return true;
    return false;
}
