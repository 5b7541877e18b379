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
    QWidget* tab = AddScrollingPage(Pages, tabSetting, "tabSetting", QStringLiteral("设置 (&S)"));
    bSaveSetting = PlaceButton(tab, "bSaveSetting", QStringLiteral("保存 (&V)"), 8, 16, 97, 25);
    // Beside the button, in the free part of the tab: the edits are dropped, and whether the
    // save went through or the tab holds edits not saved yet.
    bDiscardSetting =
        PlaceButton(tab, "bDiscardSetting", QStringLiteral("放弃修改 (&R)"), 120, 16, 97, 25);
    bDiscardSetting->setEnabled(false);
    lSettingSaved = PlaceLabel(tab, "lSettingSaved", QString(), 232, 22, 353, 14);
    lSettingSaved->setWordWrap(false);
    GroupBox1 = Place<QGroupBox>(tab, "GroupBox1", 8, 56, 577, 105);
    GroupBox1->setTitle(QStringLiteral(" 压缩方式 "));
    cbZipMode = Place<QComboBox>(GroupBox1, "cbZipMode", 16, 24, 177, 20);
    cbZipMode->addItems(
        {QStringLiteral("不压缩"), QStringLiteral("自动"), QStringLiteral("强制压缩")});
    cbZipMode->setCurrentIndex(0);
    Label1 = PlaceLabel(GroupBox1, "Label1",
                        QStringLiteral("自动压缩时，以下文件后缀名的文件不压缩（以 | 分割）："), 16,
                        56, 318, 12);
    eZipExcept = Place<QLineEdit>(GroupBox1, "eZipExcept", 16, 72, 545, 20);
    Label2 = PlaceLabel(tab, "Label2", QStringLiteral("分页大小："), 8, 180, 60, 12);
    ePageSize = Place<QLineEdit>(tab, "ePageSize", 80, 176, 121, 20);
    Label3 =
        PlaceLabel(tab, "Label3", QStringLiteral("ZOLK上设置7600比较合适，如果太大，帖子发不上。"),
                   232, 180, 276, 12);
    // Below the page size, in the free part of the tab, in the same look.
    lRecoveryPages = PlaceLabel(tab, "lRecoveryPages", QStringLiteral("恢复页："), 8, 212, 60, 12);
    eRecoveryPages = Place<QLineEdit>(tab, "eRecoveryPages", 80, 208, 121, 20);
    lRecoveryPages->setBuddy(eRecoveryPages);
    // Under the fields, in the free part of the tab: why a value typed is refused, with what
    // is valid, as soon as its field is left.
    lSettingInvalid = PlaceLabel(tab, "lSettingInvalid", QString(), 8, 240, 577, 40);
    lSettingInvalid->setWordWrap(true);
    lSettingInvalid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette warning = lSettingInvalid->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    lSettingInvalid->setPalette(warning);
    lRecoveryHint = PlaceLabel(tab, "lRecoveryHint",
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
    for (QLineEdit* field : {eZipExcept, ePageSize, eRecoveryPages})
        CheckSettingField(field);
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

bool TForm1::CheckSettingField(QLineEdit* field) {
    TTypedSettings typed;
    const std::string text = field->text().toStdString();
    if (field == ePageSize)
        typed.PageSize = text;
    else if (field == eRecoveryPages)
        typed.RecoveryPages = text;
    else
        typed.NoZipExts = text;
    QString refusal;
    try {
        CheckTypedSettings(typed);
    } catch (const TError& error) {
        refusal = QString::fromStdString(error.Chinese());
    }
    // A field marked wrong is checked again as it is typed, and unmarked once it reads.
    const bool wrong = !refusal.isEmpty();
    if (wrong || field->property("refused").toBool()) {
        field->setProperty("refused", wrong);
        QPalette palette;
        if (wrong)
            palette.setColor(QPalette::Base, QColor(0xFF, 0xE4, 0xE4));
        field->setPalette(palette);
        if (wrong || lSettingInvalid->property("field").value<QObject*>() == field) {
            lSettingInvalid->setText(refusal);
            lSettingInvalid->setProperty("field", QVariant::fromValue<QObject*>(field));
        }
    }
    return !wrong;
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
        for (QLineEdit* field : {eZipExcept, eRecoveryPages, ePageSize})
            CheckSettingField(field);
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
