// The application object: the title shown in every caption, and the one place where an
// error raised in any handler ends up, shown to the person in a stop box.
#pragma once

#include <QApplication>
#include <QString>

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
