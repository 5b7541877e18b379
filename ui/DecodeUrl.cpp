// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other and then read as a copy of them would be (gathered with what was gathered before,
// when the person gathers), by the reading of threads from their addresses, in one progress
// box with 取消.

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "online/WalkedReading.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"
#include "walk/WebAddress.h"

namespace {

// Where the cookies file dialog opens when no file is in use: the person's download folder,
// else the desktop, whichever is there, else the home folder.
QString CookiesFolder() {
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

} // namespace

bool TForm1::AskThreadAndCookies(const QString& label, TDialogs::TThreadAsked& asked) {
    // Each time the cookies file in use is shown, to keep, change or drop; asked again until
    // the address is one and the cookies file reads, or the person cancels.
    while (true) {
        if (!Dialogs().AskThread(this, TApplication::Title(), label, asked, CookiesFolder()) ||
            asked.Address.isEmpty())
            return false;
        const std::string fault =
            ChineseThreadAskedFault(asked.Address.toStdString(), asked.CookiesFile.toStdString());
        if (!fault.empty()) {
            ShowError(QString::fromStdString(fault));
            continue;
        }
        return true;
    }
}

void TForm1::bDecodeUrlClick() {
    TDialogs::TThreadAsked asked{QString::fromStdString(FWalk->FLastThread),
                                 QString::fromStdString(FWalk->FCookiesFile)};
    if (!AskThreadAndCookies(QString::fromUtf8(kChineseThreadAddress), asked))
        return;
    const std::string address = asked.Address.toStdString();
    FWalk->FCookiesFile = asked.CookiesFile.toStdString();
    // Kept in the settings store, which is no place for a password.
    FWalk->FLastThread = UrlWithoutPassword(address);
    SaveRemembered(*FWalk);

    TWindowWalk walk(address, FWalk->FCookiesFile);
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            QString::fromUtf8(TWindowWalk::kChineseReading), [&] { walk.Run(*FSession); },
            &walk.Cancel, nullptr, [&] { return QString::fromStdString(walk.Status()); });
    } catch (const TCancelled&) {
        // Nothing fetched is read, as a cancelled reading leaves the list; said beside it.
        lSaved->setText(QString::fromStdString(walk.ChineseCancelled()));
        lSaved->setToolTip(QString());
        return;
    } catch (...) {
        // A reading cut short while collecting lists the complete files it met.
        if (FSession->Generation() != before)
            RefreshFoundFiles();
        throw;
    }
    const TWalkedReading& read = walk.Read();
    if (read.Ran) {
        FNothingFound = QString::fromStdString(read.ChineseNothingFound);
        RefreshFoundFiles();
    }
    const TThreadWalked& walked = walk.Walked();
    if (!walked.ChineseClosing.empty())
        lSaved->setText(QString::fromStdString(walked.ChineseClosing));
    if (!walked.ChineseFailure.empty())
        ShowError(QString::fromStdString(walked.ChineseFailure));
    // A thread behind a login, walked without the person's (or with old) cookies.
    if (!walked.ChineseLogin.empty())
        Dialogs().Message(this, TApplication::Title(), QString::fromStdString(walked.ChineseLogin),
                          QMessageBox::Warning);
}
