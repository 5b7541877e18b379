// The encode tab's post: the file's pages sent as replies to a thread, one reply a page, by
// the posting flow that the command line uses too (online/FilePost), on the worker thread in
// one progress box with 取消.
#include <mutex>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/StoredSettings.h"
#include "desktop/Dialogs.h"
#include "FormParts.h"
#include "online/PostSteps.h"
#include "platform/TError.h"
#include "settings/uSetting.h"
#include "TApplication.h"
#include "uMain.h"
#include "walk/WebAddress.h"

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
    TDialogs::TThreadAsked asked{FLastPostThread, QString::fromStdString(FWalk->FCookiesFile)};
    if (!AskThreadAndCookies(QString::fromUtf8(kChinesePostThreadLabel), asked))
        return;
    TFilePost post;
    post.ThreadUrl = asked.Address.toStdString();
    post.Fetch.CookiesFile = asked.CookiesFile.toStdString();
    // Kept in memory alone, and in the store the walk's way: without a password.
    FLastPostThread = QString::fromStdString(UrlWithoutPassword(post.ThreadUrl));
    FWalk->FCookiesFile = post.Fetch.CookiesFile;
    SaveRemembered(*FWalk);
    QString interval = QString::fromUtf8(kProposedInterval);
    while (true) {
        interval = Dialogs().AskText(this, TApplication::Title(),
                                     QString::fromUtf8(kChinesePostIntervalLabel), interval);
        if (interval.isEmpty())
            return;
        try {
            post.Post.Interval = ReadPostInterval(interval.toStdString());
            break;
        } catch (const TError& error) {
            ShowError(QString::fromStdString(error.Chinese()));
        }
    }
    TakeFormWait(post.Post);
    const TPostPlan plan = PlanFilePost(FEncoded, post);
    if (const std::string why = ChineseNotPosted(plan); !why.empty()) {
        ShowError(QString::fromStdString(why));
        return;
    }
    if (PostAsksFirst(plan) &&
        !Dialogs().Confirm(this, TApplication::Title(),
                           QString::fromStdString(ChinesePostPlanQuestion(FEncoded, plan, post))))
        return;

    std::atomic<bool> cancel{false};
    post.Fetch.Cancel = &cancel;
    post.Post.Cancel = &cancel;
    std::mutex lock;
    QString status =
        QString::fromStdString(ChinesePostPlan(FEncoded, plan, post)) + QStringLiteral(" ...");
    std::optional<TPostNews> last;
    std::atomic<int> percent{0}; // of the pages to post, those in the thread
    post.Post.Progress = [&](const TPostNews& news) {
        std::lock_guard<std::mutex> hold(lock);
        last = news;
        status = QString::fromStdString(news.ChineseText);
        if (news.Total > 0)
            percent = news.Confirmed * 100 / news.Total;
    };
    TFilePosted posted;
    try {
        RunLong(
            status, [&] { posted = PostFile(FEncoded, plan, post); }, &cancel, &percent,
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return status;
            });
    } catch (const TCancelled&) {
        Dialogs().Message(
            this, TApplication::Title(),
            QString::fromStdString(ChinesePostCancelled(FEncoded, plan, last ? &*last : nullptr)),
            QMessageBox::Information);
        return;
    }
    Dialogs().Message(this, TApplication::Title(),
                      QString::fromStdString(ChinesePostEnded(FEncoded, posted)),
                      posted.Done ? QMessageBox::Information : QMessageBox::Warning);
}
