// The decode tab's walk of a forum thread from its address: the pages fetched one after the
// other and then read as a copy of them would be (gathered with what was gathered before,
// when the person gathers), in one progress box with 取消.
#include "app/ReadingSession.h"
#include "app/StoredSettings.h"
#include "app/WindowTexts.h"
#include "Dialogs.h"
#include "online/WalkedReading.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "uMain.h"
#include "Utility.h"
#include "walk/ThreadWalk.h"
#include "walk/WebAddress.h"

bool TForm1::AskThreadAndCookies(const std::string& label, TDialogs::TThreadAsked& asked) {
    // Each time the cookies file in use is shown, to keep, change or drop; asked again until
    // the address is one and the cookies file reads, or the person cancels.
    while (true) {
        if (!Dialogs().AskThread(FHandle, Title(), label, asked, PersonsFolder()) ||
            asked.Address.empty())
            return false;
        const std::string fault = ChineseThreadAskedFault(asked.Address, asked.CookiesFile);
        if (fault.empty())
            return true;
        ShowError(fault);
    }
}

void TForm1::bDecodeUrlClick() {
    TDialogs::TThreadAsked asked{FWalk->FLastThread, FWalk->FCookiesFile};
    if (!AskThreadAndCookies(kChineseThreadAddress, asked))
        return;
    const std::string address = asked.Address;
    FWalk->FCookiesFile = asked.CookiesFile;
    // Kept in the settings store, which is no place for a password.
    FWalk->FLastThread = UrlWithoutPassword(address);
    SaveRemembered(*FWalk);

    TWindowWalk walk(address, FWalk->FCookiesFile);
    const std::uint64_t before = FSession->Generation();
    try {
        RunLong(
            TWindowWalk::kChineseReading, [&] { walk.Run(*FSession); }, &walk.Cancel, nullptr,
            [&] { return walk.Status(); });
    } catch (const TCancelled&) {
        // Nothing fetched is read, as a cancelled reading leaves the list; said beside it.
        SetText(lSaved, walk.ChineseCancelled());
        return;
    } catch (...) {
        // A reading cut short while collecting lists the complete files it met.
        if (FSession->Generation() != before)
            RefreshFoundFiles();
        throw;
    }
    const TWalkedReading& read = walk.Read();
    if (read.Ran) {
        FNothingFound = read.ChineseNothingFound;
        RefreshFoundFiles();
    }
    const TThreadWalked& walked = walk.Walked();
    if (!walked.ChineseClosing.empty())
        SetText(lSaved, walked.ChineseClosing);
    if (!walked.ChineseFailure.empty())
        ShowError(walked.ChineseFailure);
    // A thread behind a login, walked without the person's (or with old) cookies.
    if (!walked.ChineseLogin.empty())
        Dialogs().Message(FHandle, Title(), walked.ChineseLogin, MB_ICONWARNING);
}
