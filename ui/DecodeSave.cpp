// The decode tab's saving: where the save dialogs start and what they remember, a file
// saved where the person says, every file saved into a folder with the person asked before
// a different file is replaced, and what the save did told beside the list.
#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>

#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "desktop/Utility.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"

namespace {

// The text cut into lines of at most width, anywhere (a path has no spaces to break at).
QStringList HardWrap(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (QChar c : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines << line;
            line.clear();
        }
        line += c;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

void TForm1::ShowSaveMessage(const TSaveMessage& message) {
    // Each save's message takes the place of the last one, cut into lines by the label's
    // width; where it does not fit, the path's folder is shortened in its middle until it
    // does, and its last part (the file's name) stays whole. The whole message is the tip.
    const QFontMetrics metrics = lSaved->fontMetrics();
    const int width = lSaved->width() - 2;
    const int room = std::max(1, lSaved->height() / metrics.lineSpacing());
    const QString lead = QString::fromStdString(message.Lead) + u' ';
    const QString tail = QString::fromStdString(message.Tail);
    const QString path = QString::fromStdString(message.Path);
    const int cut = static_cast<int>(path.lastIndexOf(u'/')) + 1;
    const QString folder = path.left(cut), name = path.mid(cut);
    QStringList lines = HardWrap(lead + path + tail, metrics, width);
    for (int folderWidth = room * width; lines.size() > room && folderWidth >= 0; folderWidth -= 8)
        lines =
            HardWrap(lead + metrics.elidedText(folder, Qt::ElideMiddle, folderWidth) + name + tail,
                     metrics, width);
    lSaved->setText(lines.join(u'\n'));
    lSaved->setToolTip(QString::fromStdString(message.Whole()));
}

void TForm1::SaveFile(std::size_t file, const QString& path) {
    try {
        RunLong(QStringLiteral("正在保存 %1 ...").arg(QFileInfo(path).fileName()),
                [&] { FSession->SaveAs(file, path.toStdString(), TSaveMode::Replace); });
    } catch (const TError&) {
        ShowReport(); // the failure beside the list, too
        throw;
    }
}

QString TForm1::SaveFolder() const {
    QString folder = QString::fromStdString(FFolders->FSaveFolder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DesktopLocation}) {
        QString path = QStandardPaths::writableLocation(location);
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

void TForm1::RememberSaveFolder(const QString& folder) {
    FFolders->FSaveFolder = folder.toStdString();
    SaveRemembered(*FFolders);
}

bool TForm1::SaveWithDialog(std::size_t file) {
    THold hold(*this);
    QString name = QString::fromStdString(FSession->Name(file));
    QString path = Dialogs().SaveFileName(this, AddTrailingBackslash(SaveFolder()) + name);
    if (path.isEmpty())
        return false;
    FSession->ClearFailures();
    try {
        SaveFile(file, path);
    } catch (const TError&) {
        ShowSaveMessage(ChineseNotSavedMessage(path.toStdString()));
        throw;
    }
    RememberSaveFolder(QFileInfo(path).absolutePath());
    ShowReport(); // what an earlier save met is over
    ShowSaveMessage(ChineseSavedMessage(path.toStdString()));
    return true;
}

TExisting TForm1::MayReplace(std::size_t file, const QString& path, std::optional<bool>& forAll) {
    bool same = false;
    RunLong(QStringLiteral("正在比较 %1 ...").arg(QFileInfo(path).fileName()),
            [&] { same = FSession->SameAsFile(file, path.toStdString()); });
    if (same)
        return TExisting::Skip; // saved already
    if (forAll)
        return *forAll ? TExisting::Replace : TExisting::Skip;
    switch (
        Dialogs().AskReplace(this, TApplication::Title(),
                             QString::fromStdString(ChineseReplaceQuestion(path.toStdString())))) {
    case TDialogs::TReplace::Replace:
        return TExisting::Replace;
    case TDialogs::TReplace::ReplaceAll:
        forAll = true;
        return TExisting::Replace;
    case TDialogs::TReplace::SkipAll:
        forAll = false;
        return TExisting::Skip;
    default:
        return TExisting::Skip;
    }
}

void TForm1::bSaveClick() {
    if (std::optional<std::size_t> file = SelectedFile())
        SaveWithDialog(*file);
}

void TForm1::bSaveAllClick() {
    THold hold(*this);
    QString folder = SaveFolder();
    // The title says what is chosen, after the application's.
    if (!SelectFolder(this, TApplication::Title() + QString::fromUtf8(kChineseSaveAllFolder),
                      QString(), folder))
        return;
    RememberSaveFolder(folder);
    FSession->ClearFailures();
    // A file that cannot be saved keeps none of the others from being saved; every failure
    // is listed once all have been tried.
    std::optional<bool> replaceAll; // the person's answer for every file after this one
    TSavePlan plan(*FSession, folder.toStdString());
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i)
        plan.Save(i, [&](std::size_t file, const std::string& path) {
            return MayReplace(file, QString::fromStdString(path), replaceAll);
        });
    ShowReport();
    ShowSaveMessage(ChineseSaveTallyMessage(plan.Tally(), folder.toStdString()));
    std::string failures = ChineseSaveFailures(FSession->Report());
    if (!failures.empty())
        ShowError(QString::fromStdString(failures));
}
