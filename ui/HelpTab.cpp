// The help tab: the program's title, version, author and web page, and how to use it.
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include "app/HelpText.h"
#include "app/WindowTexts.h"
#include "desktop/Dialogs.h"
#include "desktop/Utility.h"
#include "FormParts.h"
#include "TApplication.h"
#include "uMain.h"

namespace {

const char kAuthor[] = "zolk";

} // namespace

void TForm1::CreateHelpTab() {
    QWidget* tab = AddScrollingPage(Pages, tabHelp, "tabHelp", QStringLiteral("帮助 (&H)"));
    Label5 = PlaceLabel(tab, "Label5", QStringLiteral("ZOLK 附件工具"), 0, 8, 593, 33);
    QFont title = SongTi(32);
    title.setBold(true);
    Label5->setFont(title);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setStyleSheet(QStringLiteral("color: navy"));
    Label4 = PlaceLabel(tab, "Label4", QStringLiteral("文件版本："), 8, 56, 60, 12);
    lVersion = PlaceLabel(tab, "lVersion", QStringLiteral("lVersion"), 80, 56, 48, 12);
    Label8 = PlaceLabel(tab, "Label8", QStringLiteral("作者：") + kAuthor, 368, 56, 90, 12);
    Label7 = PlaceLabel(tab, "Label7", QStringLiteral("支持的格式版本： 1"), 8, 80, 108, 12);
    Label9 = PlaceLabel(tab, "Label9", QStringLiteral("网页：") + ZOLK_HOMEPAGE, 368, 80, 168, 12);
    QFont link = SongTi(12);
    link.setUnderline(true);
    Label9->setFont(link);
    Label9->setStyleSheet(QStringLiteral("color: blue"));
    Label9->setCursor(Qt::PointingHandCursor);
    Label9->adjustSize();
    Memo1 = Place<QPlainTextEdit>(tab, "Memo1", 8, 112, 577, 417);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QString::fromUtf8(kHelpText).arg(ZOLK_HOMEPAGE) +
                        QString::fromUtf8(kAddedHelpText).chopped(1));
}

void TForm1::Label9Click() {
    // Handed to ShellOpen, this may be called after the click has returned, so it holds the form
    // by a QPointer, which turns null when the form is destroyed. The message itself is left to
    // WhenIdle and not shown from within the callback.
    auto noBrowser = [form = QPointer<TForm1>(this)] {
        if (form)
            form->WhenIdle([form] { form->NoBrowser(); });
    };
    // A false result is reported the same way as a failure that arrives through the callback.
    if (!ShellOpen(QStringLiteral(ZOLK_HOMEPAGE), QString(), noBrowser))
        noBrowser();
}

void TForm1::NoBrowser() {
    CopyOwnText(QStringLiteral(ZOLK_HOMEPAGE));
    Dialogs().Message(this, TApplication::Title(),
                      QString::fromStdString(ChineseNoBrowser(ZOLK_HOMEPAGE)),
                      QMessageBox::Information);
}
