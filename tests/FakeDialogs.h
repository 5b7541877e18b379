// Dialogs that answer from a script and remember what they were asked, so that window
// tests never wait for a person.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QStringList>
#include <QTimer>

#include "desktop/Dialogs.h"

class TFakeDialogs : public TDialogs {
public:
    struct TMessage {
        QString Title, Text;
        QMessageBox::Icon Icon;
    };

    QStringList Answers; // next answers of the file and folder dialogs; "" cancels
    // "open:<current>", "open files:<folder>", "save:<proposed>", "folder:<title>|<start>"
    QStringList Asked;
    std::vector<TMessage> Messages;
    std::vector<bool> Confirmations; // next answers of Confirm; empty means no
    QStringList Confirmed;           // the texts Confirm was asked
    std::vector<QUrl> Opened;

    QString OpenFileName(QWidget*, const QString& current) override {
        Asked << "open:" + current;
        return NextAnswer();
    }
    // The answer holds the files chosen, separated by "|".
    QStringList OpenThreadFiles(QWidget*, const QString& folder) override {
        Asked << "open files:" + folder;
        QString answer = NextAnswer();
        return answer.isEmpty() ? QStringList() : answer.split('|');
    }
    // What the person does elsewhere while the next save dialog, folder picker or replace
    // prompt is open (a copy, a drop), run once inside it before it answers.
    std::function<void()> WhileOpen;

    QString SaveFileName(QWidget*, const QString& proposed) override {
        Asked << "save:" + proposed;
        RunWhileOpen();
        return NextAnswer();
    }
    QString ExistingFolder(QWidget*, const QString& title, const QString& start) override {
        Asked << "folder:" + title + "|" + start;
        RunWhileOpen();
        return NextAnswer();
    }
    void Message(QWidget*, const QString& title, const QString& text,
                 QMessageBox::Icon icon) override {
        Messages.push_back({title, text, icon});
    }
    std::vector<TReplace> Replies; // next answers of AskReplace; empty means skip
    QStringList AskedReplace;      // the texts AskReplace was asked
    TReplace AskReplace(QWidget*, const QString&, const QString& text) override {
        AskedReplace << text;
        RunWhileOpen();
        if (Replies.empty())
            return TReplace::Skip;
        TReplace answer = Replies.front();
        Replies.erase(Replies.begin());
        return answer;
    }
    bool Confirm(QWidget*, const QString&, const QString& text) override {
        Confirmed << text;
        if (Confirmations.empty())
            return false;
        bool answer = Confirmations.front();
        Confirmations.erase(Confirmations.begin());
        return answer;
    }
    QStringList Texts; // next answers of AskText; "" cancels
    QString AskText(QWidget*, const QString&, const QString& label,
                    const QString& initial) override {
        Asked << "text:" + label + "|" + initial;
        return Texts.isEmpty() ? QString() : Texts.takeFirst();
    }
    QString OpenCookiesFile(QWidget*, const QString& folder) override {
        Asked << "cookies:" + folder;
        return NextAnswer();
    }
    // Next answers of AskThread: the address, "|" and the cookies file ("" for none); an
    // empty answer, or none left, cancels. Asked as "thread:<address>|<cookies>|<folder>".
    QStringList Threads;
    bool AskThread(QWidget*, const QString&, const QString&, TThreadAsked& asked,
                   const QString& folder) override {
        Asked << "thread:" + asked.Address + "|" + asked.CookiesFile + "|" + folder;
        QString answer = Threads.isEmpty() ? QString() : Threads.takeFirst();
        if (answer.isEmpty())
            return false;
        asked.Address = answer.section(u'|', 0, 0);
        asked.CookiesFile = answer.section(u'|', 1);
        return true;
    }
    bool OpenUrl(const QUrl& url, std::function<void()> failed) override {
        Opened.push_back(url);
        if (OpenWorks && OpenFailsLater)
            QTimer::singleShot(OpenFailsAfter, [failed] { failed(); });
        return OpenWorks;
    }
    bool OpenWorks = true; // whether the desktop has an opener to start
    // Whether the opener, once started, ends finding no application for what is opened,
    // after how many milliseconds.
    bool OpenFailsLater = false;
    int OpenFailsAfter = 0;

private:
    void RunWhileOpen() {
        if (auto run = std::exchange(WhileOpen, nullptr))
            run();
    }
    QString NextAnswer() { return Answers.isEmpty() ? QString() : Answers.takeFirst(); }
};
