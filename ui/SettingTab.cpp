// The settings tab: compression, page size and recovery pages, shown as stored and stored
// again when the person saves them.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/StoredSettings.h"
#include "app/TypedSettings.h"
#include "codec/uCodes.h"
#include "desktop/Dialogs.h"
#include "FormParts.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"

void TForm1::CreateSettingTab() {
    tabSetting = new QWidget;
    tabSetting->setObjectName(QStringLiteral("tabSetting"));
    Pages->addTab(tabSetting, QStringLiteral("设置 (&S)"));
    bSaveSetting =
        PlaceButton(tabSetting, "bSaveSetting", QStringLiteral("保存 (&V)"), 8, 16, 97, 25);
    // Beside the button, in the free part of the tab: the edits are dropped, and whether the
    // save went through or the tab holds edits not saved yet.
    bDiscardSetting = PlaceButton(tabSetting, "bDiscardSetting", QStringLiteral("放弃修改 (&R)"),
                                  120, 16, 97, 25);
    bDiscardSetting->setEnabled(false);
    lSettingSaved = PlaceLabel(tabSetting, "lSettingSaved", QString(), 232, 22, 353, 14);
    lSettingSaved->setWordWrap(false);
    GroupBox1 = Place<QGroupBox>(tabSetting, "GroupBox1", 8, 56, 577, 105);
    GroupBox1->setTitle(QStringLiteral(" 压缩方式 "));
    cbZipMode = Place<QComboBox>(GroupBox1, "cbZipMode", 16, 24, 177, 20);
    cbZipMode->addItems(
        {QStringLiteral("不压缩"), QStringLiteral("自动"), QStringLiteral("强制压缩")});
    cbZipMode->setCurrentIndex(0);
    Label1 = PlaceLabel(GroupBox1, "Label1",
                        QStringLiteral("自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）："), 16,
                        56, 318, 12);
    eZipExcept = Place<QLineEdit>(GroupBox1, "eZipExcept", 16, 72, 545, 20);
    Label2 = PlaceLabel(tabSetting, "Label2", QStringLiteral("分页大小："), 8, 180, 60, 12);
    ePageSize = Place<QLineEdit>(tabSetting, "ePageSize", 80, 176, 121, 20);
    Label3 = PlaceLabel(tabSetting, "Label3",
                        QStringLiteral("ZOLK上设置7600比较合适，如果太大，帖子发不上。"), 232, 180,
                        276, 12);
    // Below the page size, in the free part of the tab, in the same look.
    lRecoveryPages =
        PlaceLabel(tabSetting, "lRecoveryPages", QStringLiteral("恢复页："), 8, 212, 60, 12);
    eRecoveryPages = Place<QLineEdit>(tabSetting, "eRecoveryPages", 80, 208, 121, 20);
    lRecoveryPages->setBuddy(eRecoveryPages);
    lRecoveryHint = PlaceLabel(tabSetting, "lRecoveryHint",
                               QStringLiteral("页数（如 2）或数据页的百分比（如 10%），0 为不写。"),
                               232, 212, 345, 12);
}

void TForm1::PagesChange(int index) {
    // Edits not saved yet stay shown until they are saved or discarded.
    if (Pages->widget(index) != tabSetting || FSettingsEdited)
        return;
    ShowStoredSettings();
}

void TForm1::ShowStoredSettings() {
    FFillingSettings = true;
    lSettingSaved->clear();
    cbZipMode->setCurrentIndex(
        FSetting->FZipMode >= 0 && FSetting->FZipMode <= 2 ? FSetting->FZipMode : -1);
    eZipExcept->setText(QString::fromStdString(FSetting->FNoZipExts));
    ePageSize->setText(QString::number(FSetting->FPageSize));
    eRecoveryPages->setText(QString::fromStdString(FSetting->FRecoveryPages));
    FFillingSettings = false;
    SetSettingsEdited(false);
}

void TForm1::SettingsEdit() {
    if (FFillingSettings)
        return;
    SetSettingsEdited(true);
    lSettingSaved->setText(QString::fromUtf8(kChineseSettingsEdited));
}

void TForm1::SetSettingsEdited(bool edited) {
    FSettingsEdited = edited;
    bDiscardSetting->setEnabled(edited);
}

void TForm1::bDiscardSettingClick() {
    ShowStoredSettings();
}

void TForm1::bSaveSettingClick() {
    const TTypedSettings typed{std::to_string(cbZipMode->currentIndex()),
                               eZipExcept->text().toStdString(), ePageSize->text().toStdString(),
                               eRecoveryPages->text().toStdString()};
    try {
        ApplyTypedSettings(typed, *FSetting);
    } catch (const TError& error) {
        ShowError(QString::fromStdString(error.Chinese()));
        return;
    }
    lSettingSaved->clear();
    const std::string aside = SaveSettingsAsked(*FSetting);
    SetSettingsEdited(false);
    lSettingSaved->setText(QString::fromUtf8(kChineseSettingsSaved));
    if (!aside.empty())
        Dialogs().Message(this, TApplication::Title(),
                          QString::fromStdString(ChineseSavedOverDamaged(aside)),
                          QMessageBox::Information);
}
