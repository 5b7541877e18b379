#include "Utility.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "Dialogs.h"

QString AddTrailingBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QDir::separator()))
        return path;
    return path + QDir::separator();
}

QPoint CenteredPosition(const QSize& screen, const QSize& frame) {
    return QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

void CenterOnScreen(QWidget* form) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    form->move(CenteredPosition(screen->geometry().size(), form->frameGeometry().size()));
}

void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build) {
    bool preRelease = false;
    GetExeVersion(major, minor, release, build, preRelease);
}

void GetExeVersion(quint16& major, quint16& minor, quint16& release, quint16& build,
                   bool& preRelease) {
    major = ZOLK_VERSION_MAJOR;
    minor = ZOLK_VERSION_MINOR;
    release = ZOLK_VERSION_PATCH;
    build = ZOLK_VERSION_TWEAK;
    preRelease = false;
}

void ShellOpen(const QString& fileName, const QString& /*parameters*/) {
    QUrl url =
        fileName.contains(QLatin1String("://")) ? QUrl(fileName) : QUrl::fromLocalFile(fileName);
    Dialogs().OpenUrl(url);
}

bool SelectFolder(QWidget* owner, const QString& title, const QString& rootFolder,
                  QString& directory) {
    if (!QFileInfo(directory).isDir())
        directory.clear();
    QString chosen =
        Dialogs().ExistingFolder(owner, title, directory.isEmpty() ? rootFolder : directory);
    if (chosen.isEmpty())
        return false;
    directory = chosen;
    return true;
}
