// The encode tab's post: the file's pages sent as replies to a thread, one reply a page, by
// the steps every window takes (online/PostSteps.h), with this window's dialogs and its
// progress box with 取消.
#include "Dialogs.h"
#include "online/PostSteps.h"
#include "uMain.h"

void TForm1::bPostClick() {
    const std::string path = Text(eFileName);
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
            TDialogs::TThreadAsked asked{address, cookiesFile};
            if (!FForm.AskThreadAndCookies(label, asked))
                return false;
            address = asked.Address;
            cookiesFile = asked.CookiesFile;
            return true;
        }
        std::string AskText(const std::string& label, const std::string& initial) override {
            return Dialogs().AskText(FForm.FHandle, Title(), label, initial);
        }
        bool Confirm(const std::string& question) override {
            return Dialogs().Confirm(FForm.FHandle, Title(), question);
        }
        void ShowError(const std::string& text) override { FForm.ShowError(text); }
        void Tell(const std::string& text, bool warning) override {
            Dialogs().Message(FForm.FHandle, Title(), text,
                              warning ? MB_ICONWARNING : MB_ICONINFORMATION);
        }
        void RunLong(const std::string& label, const std::function<void()>& work,
                     std::atomic<bool>& cancel, const std::atomic<int>& percent,
                     const std::function<std::string()>& status) override {
            FForm.RunLong(label, work, &cancel, &percent, status);
        }

    private:
        TForm1& FForm;
    } window(*this);
    PostFromWindow(FEncoded, window, FLastPostThread, *FWalk);
}
