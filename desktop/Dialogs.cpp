#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// A box grows to its text alone; one with a short text would be narrower than its title,
// which the window manager then cuts ("ZO... 1.0"). Room for the title and the frame's
// buttons beside it.
void FitTitle(QMessageBox& box) {
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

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
        FitTitle(box);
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
        FitTitle(box);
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
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        box.setDefaultButton(QMessageBox::No);
        FitTitle(box);
        return box.exec() == QMessageBox::Yes;
    }
    QString AskText(QWidget* parent, const QString& title, const QString& label,
                    const QString& initial) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(initial);
        dialog.resize(520, dialog.sizeHint().height());
        return dialog.exec() == QDialog::Accepted ? dialog.textValue().trimmed() : QString();
    }
    QString OpenCookiesFile(QWidget* parent, const QString& folder) override {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("选择 cookies 文件（不用登录时按“取消”）"), folder,
            QStringLiteral("cookies 文件 (*.txt);;所有文件 (*)"));
    }
    bool OpenUrl(const QUrl& url, std::function<void()> failed) override {
        return OpenWithDesktop(url, [failed = std::move(failed)](bool opened) {
            if (!opened && failed)
                failed();
        });
    }
};

TRealDialogs gRealDialogs;
TDialogs* gDialogs = &gRealDialogs;

} // namespace

bool OpenWithDesktop(const QUrl& url, std::function<void(bool opened)> ended) {
    QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // The process has no parent: it is given up when it ends, and an opener still running
    // when the window closes (one that waits for the program it started) is not killed
    // with it.
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished,
                     [process, ended](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (ended)
                             ended(status == QProcess::NormalExit && code == 0);
                     });
    // The argument is a path or an address, never read by a shell.
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

TDialogs& Dialogs() {
    return *gDialogs;
}

void SetDialogs(TDialogs* dialogs) {
    gDialogs = dialogs ? dialogs : &gRealDialogs;
}
