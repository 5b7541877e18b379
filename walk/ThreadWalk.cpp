/*
 * Follows a thread page by page, keeping each page's text and deciding after each one whether to
 * go on. Beside the texts it keeps a tally of which blocks of each file have turned up, which
 * serves the progress report and the early stop. An ordinary end fills End, and a page that fails
 * or a thread that grows too long fills Failure; both return the texts gathered before. Cancelling
 * is different: it leaves as an exception and returns no outcome.
 */
#include "ThreadWalk.h"

#include <map>
#include <set>

#include "NextLink.h"
#include "TError.h"
#include "uCodes.h"

namespace {

// Which data pages of each file the walk has met so far, from each page read on its own.
class TPagesSeen {
public:
    // Notes the blocks of one page's text; true when it held one not met before.
    bool Add(const std::string& text) {
        // A new reader for each page means its result holds that page's blocks alone; the marks in
        // FFiles carry the knowledge from page to page.
        TThreadReader reader;
        reader.SetFollowDigest(false);
        reader.Add(text);
        TReading reading;
        reader.Finish(reading);
        bool added = false;
        for (const TFoundFiles* files : {&reading.Found, &reading.Incomplete})
            for (const auto& record : *files)
                added |= Note(*record);
        return added;
    }
    int Files() const { return static_cast<int>(FFiles.size()); }
    int Complete() const {
        int complete = 0;
        for (const auto& [id, file] : FFiles)
            complete += file.Missing == 0 ? 1 : 0;
        return complete;
    }

private:
    // Missing always equals the number of false entries in Have, so a file is complete when it
    // reaches 0.
    struct TFile {
        std::vector<bool> Have;
        std::size_t Missing = 0;
    };
    bool Note(const TFileFormat& record) {
        TFile& file = FFiles[record.FFileId];
        // A count that changes (a forged block) starts the file over.
        if (file.Have.size() != record.FBlocks.size()) {
            // A file met for the first time also comes here, its Have still empty. With 3 blocks
            // Missing starts at 3, and a page bringing one of them leaves 2.
            file.Have.assign(record.FBlocks.size(), false);
            file.Missing = record.FBlocks.size();
        }
        bool added = false;
        for (std::size_t i = 0; i < record.FBlocks.size(); ++i)
            if (!record.FBlocks[i].empty() && !file.Have[i]) {
                file.Have[i] = true;
                --file.Missing;
                added = true;
            }
        return added;
    }
    std::map<std::string, TFile> FFiles;
};

} // namespace

bool IsWebAddress(const std::string& operand) {
    return operand.rfind("http://", 0) == 0 || operand.rfind("https://", 0) == 0;
}

TWalkOutcome WalkThread(const std::string& url, THttpClient& client, const TWalkOptions& options) {
    TWalkOutcome outcome;
    const std::string origin = OriginOf(url);
    std::set<std::string> seen;
    TPagesSeen pages;
    std::uint64_t total = 0;
    std::string next = url;
    auto end = [&](std::string english, std::string chinese) {
        outcome.End = std::move(english);
        outcome.ChineseEnd = std::move(chinese);
    };
    while (true) {
        if (options.Cancel && options.Cancel->load())
            throw TCancelled();
        const std::string at = std::to_string(outcome.Pages);
        // Checked before fetching, so a limit of 0 fetches nothing.
        if (outcome.Pages >= options.MaxPages) {
            end("stopped after " + at + " pages (--max-pages)", "读了 " + at + " 页，到了页数上限");
            break;
        }
        seen.insert(next);
        TFetchedPage page;
        try {
            page = client.Get(next);
        } catch (const TCancelled&) {
            // Caught ahead of TError so that a cancelled walk is not reported as a page that
            // failed.
            throw;
        } catch (const TError& error) {
            outcome.Failure = error.what();
            outcome.ChineseFailure = error.Chinese();
            break;
        }
        ++outcome.Pages;
        const std::string number = std::to_string(outcome.Pages);
        // After a redirect the page has a second address; noting both lets a later link to either
        // be recognised as a page already read.
        seen.insert(page.Url);
        total += page.Text.size();
        // The page that crosses the limit is counted in Pages, but its text is not kept.
        if (total > kMostText) {
            outcome.Failure = "\"" + url + "\": the thread's text passed 512 MiB at page " +
                              number + "; a thread is never that long";
            outcome.ChineseFailure =
                "“" + url + "”：读到第 " + number + " 页时文字已超过 512 MiB，不会是一个帖子";
            break;
        }
        // The tally and the link search both read the text, so they must come before it is moved
        // into the outcome.
        bool added = pages.Add(page.Text);
        const std::string link = FindNextLink(page.Text, page.Url);
        outcome.Texts.push_back(std::move(page.Text));
        if (options.Progress)
            options.Progress({outcome.Pages, pages.Files(), pages.Complete()});
        if (link.empty()) {
            end("the thread ends at page " + number, "帖子到第 " + number + " 页为止");
            break;
        }
        if (seen.count(link) != 0) {
            end("page " + number + " leads back to a page read before: the thread ends there",
                "第 " + number + " 页的下一页已读过：帖子到此为止");
            break;
        }
        // Compared with the address the walk began at, not with the page just read.
        if (OriginOf(link) != origin) {
            end("page " + number + "'s next page is on another host (" + OriginOf(link) +
                    "), which is not followed",
                "第 " + number + " 页的下一页在别的网站（" + OriginOf(link) + "），没有跟过去");
            break;
        }
        // Needs at least one file seen, since with none 0 complete of 0 would pass as finished.
        // Requiring that the page added nothing carries the walk one page past the completing one,
        // where another file may begin.
        if (!options.AllPages && !added && pages.Files() > 0 && pages.Complete() == pages.Files()) {
            end("every file is complete and page " + number +
                    " added nothing: stopped there (--all-pages walks to the end)",
                "所有文件都已完整，第 " + number + " 页没有新的附件页：就此停下");
            break;
        }
        next = link;
    }
    return outcome;
}
