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
    struct TFile {
        std::vector<bool> Have;
        std::size_t Missing = 0;
    };
    bool Note(const TFileFormat& record) {
        TFile& file = FFiles[record.FFileId];
        // A count that changes (a forged block) starts the file over.
        if (file.Have.size() != record.FBlocks.size()) {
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
    while (true) {
        if (options.Cancel && options.Cancel->load())
            throw TCancelled();
        if (outcome.Pages >= options.MaxPages) {
            outcome.End = "stopped after " + std::to_string(outcome.Pages) + " pages (--max-pages)";
            break;
        }
        seen.insert(next);
        TFetchedPage page;
        try {
            page = client.Get(next);
        } catch (const TError& error) {
            outcome.Failure = error.what();
            break;
        }
        ++outcome.Pages;
        seen.insert(page.Url);
        total += page.Text.size();
        if (total > kMostText) {
            outcome.Failure = "\"" + url + "\": the thread's text passed 512 MiB at page " +
                              std::to_string(outcome.Pages) + "; a thread is never that long";
            break;
        }
        bool added = pages.Add(page.Text);
        const std::string link = FindNextLink(page.Text, page.Url);
        outcome.Texts.push_back(std::move(page.Text));
        if (options.Progress)
            options.Progress({outcome.Pages, pages.Files(), pages.Complete()});
        if (link.empty()) {
            outcome.End = "the thread ends at page " + std::to_string(outcome.Pages);
            break;
        }
        if (seen.count(link) != 0) {
            outcome.End = "page " + std::to_string(outcome.Pages) +
                          " leads back to a page read before: the thread ends there";
            break;
        }
        if (OriginOf(link) != origin) {
            outcome.End = "page " + std::to_string(outcome.Pages) +
                          "'s next page is on another host (" + OriginOf(link) +
                          "), which is not followed";
            break;
        }
        if (!options.AllPages && !added && pages.Files() > 0 && pages.Complete() == pages.Files()) {
            outcome.End = "every file is complete and page " + std::to_string(outcome.Pages) +
                          " added nothing: stopped there (--all-pages walks to the end)";
            break;
        }
        next = link;
    }
    return outcome;
}
