// The decode tab's opening: the selected file written into a private folder and opened with
// the desktop, a file that runs code only with the person's word, and what is left to do
// when nothing opens it.
#include <QPointer>

#include "app/ReadingSession.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "desktop/Utility.h"
#include "platform/TempFolder.h"
#include "platform/TError.h"
#include "TApplication.h"
#include "uMain.h"

void TForm1::bOpenClick() {
    std::optional<std::size_t> file = SelectedFile();
    if (!file)
        return;
    QString name = QString::fromStdString(FSession->Name(*file));
    QString folder = QString::fromStdString(PrivateTempFolder());
    if (folder.isEmpty())
        throw TError("Cannot create a temporary folder to open the file in", "创建临时文件失败");
    QString path = AddTrailingBackslash(folder) + name;
    SaveFile(*file, path);
    const std::uint64_t generation = FSession->Generation();
    {
        THold hold(*this);
        // A file from a forum post is not run without the person's word.
        if (MayRunCode(path) &&
            !Dialogs().Confirm(this, TApplication::Title(),
                               QString::fromStdString(ChineseRunsCodeQuestion(name.toStdString()))))
            return;
    }
    // The opener may end while the window works on something else: asked once it is done.
    auto cannotOpen = [form = QPointer<TForm1>(this), file = *file, generation, name, path] {
        if (form)
            form->WhenIdle([=] { form->CannotOpen(file, generation, name, path); });
    };
    if (!ShellOpen(path, QString(), cannotOpen))
        cannotOpen();
}

void TForm1::CannotOpen(std::size_t file, std::uint64_t generation, const QString& name,
                        const QString& path) {
    THold hold(*this);
    // No desktop environment, or nothing registered for the type: the copy stays where it
    // is, and the person may keep it somewhere else, while the list still holds the file.
    auto text = [&](bool saveElsewhere) {
        return QString::fromStdString(
            ChineseCannotOpen(name.toStdString(), path.toStdString(), saveElsewhere));
    };
    if (FSession->Generation() != generation) {
        Dialogs().Message(this, TApplication::Title(), text(false), QMessageBox::Information);
        return;
    }
    if (Dialogs().Confirm(this, TApplication::Title(), text(true)))
        SaveWithDialog(file);
}
