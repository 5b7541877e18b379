#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>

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
    bool Confirm(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
    void OpenUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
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
