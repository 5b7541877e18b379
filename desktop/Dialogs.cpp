#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPushButton>

namespace {

class TRealDialogs : public TDialogs {
public:
    QString OpenFileName(QWidget* parent, const QString& current) override {
        return QFileDialog::getOpenFileName(parent, QString(), current);
    }
    QStringList OpenThreadFiles(QWidget* parent, const QString& folder) override {
        return QFileDialog::getOpenFileNames(
            parent, QString(), folder,
            QStringLiteral("文本和网页 (*.txt *.html *.htm *.mht *.mhtml *.eml);;所有文件 (*)"));
    }
    QString SaveFileName(QWidget* parent, const QString& proposed) override {
        return QFileDialog::getSaveFileName(parent, QString(), proposed, QString(), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    QString ExistingFolder(QWidget* parent, const QString& title, const QString& start) override {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }
    void Message(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::Icon icon) override {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
    }
    TReplace AskReplace(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox box(QMessageBox::Question, title, text,
                        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No |
                            QMessageBox::NoToAll,
                        parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("替换"));
        box.button(QMessageBox::YesToAll)->setText(QStringLiteral("全部替换"));
        box.button(QMessageBox::No)->setText(QStringLiteral("跳过"));
        box.button(QMessageBox::NoToAll)->setText(QStringLiteral("全部跳过"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return TReplace::Replace;
        case QMessageBox::YesToAll:
            return TReplace::ReplaceAll;
        case QMessageBox::NoToAll:
            return TReplace::SkipAll;
        default:
            return TReplace::Skip;
        }
    }
    bool Confirm(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

TRealDialogs gRealDialogs;
TDialogs* gDialogs = &gRealDialogs;

} // namespace

TDialogs& Dialogs() {
    return *gDialogs;
}

void SetDialogs(TDialogs* dialogs) {
    gDialogs = dialogs ? dialogs : &gRealDialogs;
}
