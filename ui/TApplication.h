// The application object: the title shown in every caption, and the one place where an
// error raised in any handler ends up, shown to the person in a stop box.
#pragma once

#include <QApplication>
#include <QString>

// The glibc tunables the window starts with (see RestartWithTunables). Big buffers are
// filled far faster in transparent huge pages, which glibc's malloc asks for only when told
// so at start. The window's long work runs on a worker thread, whose own arena of malloc
// would take neither them nor the memory the main one has freed: one arena serves every
// thread.
inline constexpr const char* kWindowTunables = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1";

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Delivers events; an error that a handler raised ends here, in the error display,
    // and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // The application title: the window caption, the caption of every error box and the
    // title of the folder picker.
    static QString Title();
    static void SetTitle(const QString& title);

    // Shows the error text in a modal stop box with the title and an OK button.
    static void ShowException(const QString& message);
    // Shows the error that is being handled (call inside a catch block).
    static void ShowCurrentException();
};

// The text with a full stop added when its last character sorts after ".".
QString WithFullStop(const QString& message);
