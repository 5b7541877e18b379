#include "Dialogs.h"

#include "app/WindowTexts.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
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
        return QFileDialog::getOpenFileName(parent, QString::fromUtf8(kChineseChooseCookies),
                                            folder,
                                            QStringLiteral("cookies 文件 (*.txt);;所有文件 (*)"));
    }
    bool AskThread(QWidget* parent, const QString& title, const QString& label, TThreadAsked& asked,
                   const QString& folder) override;
    bool OpenUrl(const QUrl& url, std::function<void()> failed) override {
        return OpenWithDesktop(url, [failed = std::move(failed)](bool opened) {
            if (!opened && failed)
                failed();
        });
    }
};

// The cookies file as the walk's dialog shows it: its path, shortened in the middle to the
// label's width, or that none is sent.
void ShowCookiesFile(QLabel& shown, const QString& path) {
    const QString text = QString::fromStdString(ChineseCookiesInUse(path.toStdString()));
    shown.setText(shown.fontMetrics().elidedText(text, Qt::ElideMiddle, shown.width()));
    shown.setToolTip(text);
}

bool TRealDialogs::AskThread(QWidget* parent, const QString& title, const QString& label,
                             TThreadAsked& asked, const QString& folder) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* addressLabel = new QLabel(label, &dialog);
    auto* address = new QLineEdit(asked.Address, &dialog);
    addressLabel->setBuddy(address);
    auto* cookiesLabel = new QLabel(QString::fromUtf8(kChineseCookiesFor), &dialog);
    cookiesLabel->setWordWrap(true);
    auto* cookies = new QLabel(&dialog);
    cookies->setFixedWidth(500);
    QString cookiesFile = asked.CookiesFile;
    ShowCookiesFile(*cookies, cookiesFile);
    auto* choose = new QPushButton(QStringLiteral("选择 cookies 文件 (&K)..."), &dialog);
    auto* drop = new QPushButton(QStringLiteral("不用 cookies (&N)"), &dialog);
    choose->setAutoDefault(false);
    drop->setAutoDefault(false);
    QObject::connect(choose, &QPushButton::clicked, &dialog, [&] {
        const QFileInfo current(cookiesFile);
        const QString start = !cookiesFile.isEmpty() && current.absoluteDir().exists()
                                  ? current.absolutePath()
                                  : folder;
        const QString chosen = OpenCookiesFile(&dialog, start);
        if (!chosen.isEmpty()) {
            cookiesFile = chosen;
            ShowCookiesFile(*cookies, cookiesFile);
        }
    });
    QObject::connect(drop, &QPushButton::clicked, &dialog, [&] {
        cookiesFile.clear();
        ShowCookiesFile(*cookies, cookiesFile);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(choose);
    row->addWidget(drop);
    row->addStretch();
    layout->addWidget(addressLabel);
    layout->addWidget(address);
    layout->addSpacing(8);
    layout->addWidget(cookiesLabel);
    layout->addWidget(cookies);
    layout->addLayout(row);
    layout->addWidget(buttons);
    dialog.resize(540, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    asked.Address = address->text().trimmed();
    asked.CookiesFile = cookiesFile;
    return true;
}

TRealDialogs gRealDialogs;
// Points at an object of static storage, so it is never null and the default needs no freeing.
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
    // Connected before start, so that even an opener that ends at once is noticed. Success needs a
    // normal exit as well as code 0, since the code means nothing after a crash.
    QObject::connect(process, &QProcess::finished,
                     [process, ended](int code, QProcess::ExitStatus status) {
                         // The process is still emitting this signal, so it may only be deleted
                         // once control is back in the event loop.
                         process->deleteLater();
                         if (ended)
                             ended(status == QProcess::NormalExit && code == 0);
                     });
    // The argument is a path or an address, never read by a shell.
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    // This blocks the caller briefly until the opener runs or fails to. A process that never
    // started emits no finished signal, so it is deleted here and ended is not called.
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
    // The pointer is kept without taking ownership: the installed object must live until it is
    // replaced.
    gDialogs = dialogs ? dialogs : &gRealDialogs;
}
