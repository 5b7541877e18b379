// The settings tab: compression, page size and recovery pages, shown as stored each time the
// tab is switched to, and stored again when the person saves them.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "app/StoredSettings.h"
#include "app/TypedSettings.h"
#include "Dialogs.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "uMain.h"

void TForm1::PagesChange() {
    // Edits not saved yet stay shown until they are saved or dropped.
    if (SendMessageW(Pages, TCM_GETCURSEL, 0, 0) != 3 || FSetting == nullptr || FSettingsEdited)
        return;
    ShowStoredSettings();
}

void TForm1::ShowStoredSettings() {
    FFillingSettings = true;
    SetText(lSettingSaved, "");
    const std::int32_t mode = FSetting->FZipMode;
    SendMessageW(cbZipMode, CB_SETCURSEL,
                 mode >= 0 && mode <= 2 ? static_cast<WPARAM>(mode) : static_cast<WPARAM>(-1), 0);
    SetText(eZipExcept, FSetting->FNoZipExts);
    SetText(ePageSize, std::to_string(FSetting->FPageSize));
    SetText(eRecoveryPages, FSetting->FRecoveryPages);
    for (HWND field : {eZipExcept, ePageSize, eRecoveryPages})
        CheckSettingField(field);
    FFillingSettings = false;
    SetSettingsEdited(false);
}

void TForm1::SettingsEdit() {
    if (FFillingSettings)
        return;
    SetSettingsEdited(true);
    SetText(lSettingSaved, kChineseSettingsEdited);
}

void TForm1::SetSettingsEdited(bool edited) {
    FSettingsEdited = edited;
    EnableWindow(bDiscardSetting, edited);
}

bool TForm1::CheckSettingField(HWND field) {
    TTypedSettings typed;
    const std::string text = Text(field);
    if (field == ePageSize)
        typed.PageSize = text;
    else if (field == eRecoveryPages)
        typed.RecoveryPages = text;
    else
        typed.NoZipExts = text;
    std::string refusal;
    try {
        CheckTypedSettings(typed);
    } catch (const TError& error) {
        refusal = error.Chinese();
    }
    const bool wrong = !refusal.empty();
    auto marked = std::find(FRefusedFields.begin(), FRefusedFields.end(), field);
    if (wrong || marked != FRefusedFields.end()) {
        if (wrong && marked == FRefusedFields.end())
            FRefusedFields.push_back(field);
        else if (!wrong)
            FRefusedFields.erase(marked);
        InvalidateRect(field, nullptr, TRUE);
        if (wrong || FInvalidField == field) {
            SetText(lSettingInvalid, refusal);
            FInvalidField = field;
        }
    }
    return !wrong;
}

void TForm1::bDiscardSettingClick() {
    ShowStoredSettings();
}

void TForm1::bSaveSettingClick() {
    const auto mode = static_cast<int>(SendMessageW(cbZipMode, CB_GETCURSEL, 0, 0));
    const TTypedSettings typed{std::to_string(mode), Text(eZipExcept), Text(ePageSize),
                               Text(eRecoveryPages)};
    try {
        ApplyTypedSettings(typed, *FSetting);
    } catch (const TError& error) {
        for (HWND field : {eZipExcept, eRecoveryPages, ePageSize})
            CheckSettingField(field);
        ShowError(error.Chinese());
        return;
    }
    SetText(lSettingSaved, "");
    const std::string aside = SaveSettingsAsked(*FSetting);
    SetSettingsEdited(false);
    SetText(lSettingSaved, kChineseSettingsSaved);
    if (!aside.empty())
        Dialogs().Message(FHandle, Title(), ChineseSavedOverDamaged(aside), MB_ICONINFORMATION);
}
