// The decode tab's saving and opening: a file saved where the person says, every file saved
// into a folder with the person asked before a different file is replaced, what the save did
// told beside the list, and the selected file written to the temporary folder and opened by
// the shell, a file that runs code only with the person's word.
#include <algorithm>
#include <filesystem>
#include <shlobj.h>

#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowRules.h"
#include "app/WindowTexts.h"
#include "Dialogs.h"
#include "platform/FsPath.h"
#include "platform/TempFolder.h"
#include "platform/TError.h"
#include "platform/WideText.h"
#include "uMain.h"
#include "Utility.h"

namespace {

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(FsPath(path), error);
}

std::string FileNameOf(const std::string& path) {
    return Utf8Path(FsPath(path).filename());
}

} // namespace

void TForm1::ShowSaveMessage(const TSaveMessage& message) {
    // Each save's message takes the place of the last one, cut into lines by the label's
    // width; where it does not fit, the path's folder is shortened in its middle until it
    // does, and its last part (the file's name) stays whole. The whole message is the tip.
    RECT area{};
    GetClientRect(lSaved, &area);
    TEXTMETRICW metrics{};
    {
        HDC dc = GetDC(lSaved);
        HGDIOBJ old = SelectObject(dc, FFont);
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(lSaved, dc);
    }
    const int width = area.right - 2;
    const auto room = static_cast<std::size_t>(
        std::max<LONG>(1, area.bottom / std::max<LONG>(1, metrics.tmHeight)));
    const std::wstring lead = Utf8ToWide(message.Lead) + L" ", tail = Utf8ToWide(message.Tail);
    const std::wstring path = Utf8ToWide(message.Path);
    const std::size_t cut = path.find_last_of(L"\\/") + 1; // 0 where there is no folder
    const std::wstring folder = path.substr(0, cut), name = path.substr(cut);
    std::vector<std::wstring> lines = WrapText(lSaved, lead + path + tail, width);
    for (int folderWidth = static_cast<int>(room) * width; lines.size() > room && folderWidth >= 0;
         folderWidth -= 8)
        lines =
            WrapText(lSaved, lead + ElideMiddle(lSaved, folder, folderWidth) + name + tail, width);
    std::wstring shown;
    for (const std::wstring& line : lines)
        shown += (shown.empty() ? L"" : L"\r\n") + line;
    SetWindowTextW(lSaved, shown.c_str());
    SetTip(lSaved, message.Whole());
}

void TForm1::SaveFile(std::size_t file, const std::string& path) {
    try {
        RunLong("正在保存 " + FileNameOf(path) + " ...",
                [&] { FSession->SaveAs(file, path, TSaveMode::Replace); });
    } catch (const TError&) {
        ShowReport(); // the failure beside the list, too
        throw;
    }
}

std::string TForm1::SaveFolder() const {
    if (IsFolder(FFolders->FSaveFolder))
        return FFolders->FSaveFolder;
    return PersonsFolder();
}

void TForm1::RememberSaveFolder(const std::string& folder) {
    FFolders->FSaveFolder = folder;
    SaveRemembered(*FFolders);
}

bool TForm1::SaveWithDialog(std::size_t file) {
    const std::string name = FSession->Name(file);
    std::string path = Dialogs().SaveFileName(FHandle, AddTrailingBackslash(SaveFolder()) + name);
    if (path.empty())
        return false;
    FSession->ClearFailures();
    try {
        SaveFile(file, path);
    } catch (const TError&) {
        ShowSaveMessage(ChineseNotSavedMessage(path));
        throw;
    }
    RememberSaveFolder(Utf8Path(FsPath(path).parent_path()));
    ShowReport(); // what an earlier save met is over
    ShowSaveMessage(ChineseSavedMessage(path));
    return true;
}

TExisting TForm1::MayReplace(std::size_t file, const std::string& path,
                             std::optional<bool>& forAll) {
    bool same = false;
    RunLong("正在比较 " + FileNameOf(path) + " ...",
            [&] { same = FSession->SameAsFile(file, path); });
    if (same)
        return TExisting::Skip; // saved already
    if (forAll)
        return *forAll ? TExisting::Replace : TExisting::Skip;
    switch (Dialogs().AskReplace(FHandle, Title(), ChineseReplaceQuestion(path))) {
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
    std::string folder = SaveFolder();
    if (!Dialogs().SelectFolder(FHandle, Title() + kChineseSaveAllFolder, folder))
        return;
    RememberSaveFolder(folder);
    FSession->ClearFailures();
    // A file that cannot be saved keeps none of the others from being saved; every failure is
    // listed once all have been tried.
    std::optional<bool> replaceAll;
    TSavePlan plan(*FSession, folder);
    for (std::size_t i = 0; i < FSession->FoundCount(); ++i)
        plan.Save(i, [&](std::size_t file, const std::string& path) {
            return MayReplace(file, path, replaceAll);
        });
    ShowReport();
    ShowSaveMessage(ChineseSaveTallyMessage(plan.Tally(), folder));
    std::string failures = ChineseSaveFailures(FSession->Report());
    if (!failures.empty())
        ShowError(failures);
}

void TForm1::bOpenClick() {
    std::optional<std::size_t> file = SelectedFile();
    if (!file)
        return;
    const std::string name = FSession->Name(*file);
    // A folder of the program's own in the system's temporary folder (GetTempPath's), so
    // that a received name never replaces a file that another program keeps there.
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        throw TError("Cannot create a temporary folder to open the file in", "创建临时文件失败");
    const std::string path = AddTrailingBackslash(folder) + name;
    SaveFile(*file, path);
    // A file from a forum post is not run without the person's word.
    if ((RunsCodeByName(path) || RunsCodeByContent(path)) &&
        !Dialogs().Confirm(FHandle, Title(), ChineseRunsCodeQuestion(name)))
        return;
    if (!Dialogs().ShellOpen(FHandle, path))
        CannotOpen(*file, FSession->Generation(), name, path);
}

void TForm1::CannotOpen(std::size_t file, std::uint64_t generation, const std::string& name,
                        const std::string& path) {
    // Nothing registered for the type: the copy stays where it is, and the person may keep it
    // somewhere else, while the list still holds the file.
    if (FSession->Generation() != generation) {
        Dialogs().Message(FHandle, Title(), ChineseCannotOpen(name, path, false),
                          MB_ICONINFORMATION);
        return;
    }
    if (Dialogs().Confirm(FHandle, Title(), ChineseCannotOpen(name, path, true)))
        SaveWithDialog(file);
}
