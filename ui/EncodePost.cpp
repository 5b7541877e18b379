// The encode tab's post: the file's pages sent as replies to a thread, one reply a page, by
// the steps every window takes (online/PostSteps.h) over the posting flow that the command
// line uses too (online/FilePost), with this window's dialogs and its progress box with 取消.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "desktop/Dialogs.h"
#include "FormParts.h"
#include "online/PostSteps.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"

void TForm1::CreatePostButton() {
    // The encode tab's controls fill it as designed: the post's button stands in the free
    // room beside the tabs, shown while the encode tab is.
    bPost = new QPushButton(QString::fromUtf8(kChinesePostButton), Pages);
    bPost->setObjectName(QStringLiteral("bPost"));
    bPost->setToolTip(QString::fromUtf8(kChinesePostButtonTip));
    Pages->setCornerWidget(bPost, Qt::TopRightCorner);
}

void TForm1::bPostClick() {
    const std::string path = eFileName->text().toStdString();
    // The pages shown when they are of the file in the field, else its pages made first.
    if (!PagesAreOf(FEncoded, path)) {
        bEncodeClick();
        if (!PagesAreOf(FEncoded, path))
            return; // refused, failed or cancelled: said already
    }
    class TWindow : public TPostWindow {
    public:
        explicit TWindow(TForm1& form) : FForm(form) {}
        bool AskThread(const std::string& label, std::string& address,
                       std::string& cookiesFile) override {
            TDialogs::TThreadAsked asked{QString::fromStdString(address),
                                         QString::fromStdString(cookiesFile)};
            if (!FForm.AskThreadAndCookies(QString::fromStdString(label), asked))
                return false;
            address = asked.Address.toStdString();
            cookiesFile = asked.CookiesFile.toStdString();
            return true;
        }
        std::string AskText(const std::string& label, const std::string& initial) override {
            return Dialogs()
                .AskText(&FForm, TApplication::Title(), QString::fromStdString(label),
                         QString::fromStdString(initial))
                .toStdString();
        }
        bool Confirm(const std::string& question) override {
            return Dialogs().Confirm(&FForm, TApplication::Title(),
                                     QString::fromStdString(question));
        }
        void ShowError(const std::string& text) override {
            FForm.ShowError(QString::fromStdString(text));
        }
        void Tell(const std::string& text, bool warning) override {
            Dialogs().Message(&FForm, TApplication::Title(), QString::fromStdString(text),
                              warning ? QMessageBox::Warning : QMessageBox::Information);
        }
        void RunLong(const std::string& label, const std::function<void()>& work,
                     std::atomic<bool>& cancel, const std::atomic<int>& percent,
                     const std::function<std::string()>& status) override {
            FForm.RunLong(QString::fromStdString(label), work, &cancel, &percent,
                          [&status] { return QString::fromStdString(status()); });
        }

    private:
        TForm1& FForm;
    } window(*this);
    std::string lastThread = FLastPostThread.toStdString();
    PostFromWindow(FEncoded, window, lastThread, *FWalk);
    FLastPostThread = QString::fromStdString(lastThread);
}
