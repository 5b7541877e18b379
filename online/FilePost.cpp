#include "FilePost.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <set>

#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "platform/FileIo.h"
#include "platform/ShownText.h"
#include "platform/TempFolder.h"
#include "platform/TError.h"
#include "walk/PagesSeen.h"
#include "walk/WebAddress.h"

namespace {

// What a post keeps of what it did: the thread, the file and each page confirmed, one line
// each; the thread's last page as it stood. A record longer than this is no record of ours.
constexpr std::size_t kMostRecord = std::size_t(1) << 20;
constexpr char kRecordHead[] = "zolkattach post 1";

struct TPostRecord {
    std::string Path; // empty when no record is kept
    std::string Thread, FileId, LastPage;
    // The pages the file was cut into: pages of another cut are other pages.
    std::string Cut;
    std::set<int> Pages;
};

std::string RecordPath(const std::string& threadUrl, const std::string& fileId) {
    std::string folder = UserCacheFolder("posts");
    if (folder.empty())
        return "";
    return PathIn(folder,
                  fileId + "-" + DigestHex(UrlWithoutPassword(threadUrl)).substr(0, 16) + ".txt");
}

// The record of the file and thread, empty when none was kept or it is not theirs.
TPostRecord ReadRecord(const std::string& threadUrl, const TEncodedFile& encoded) {
    const std::string& fileId = encoded.Record->FFileId;
    const int dataPages = encoded.DataPageCount();
    TPostRecord record;
    record.Cut = std::to_string(dataPages) + " pages of " + std::to_string(encoded.PageSize);
    record.Path = RecordPath(threadUrl, fileId);
    record.Thread = UrlWithoutPassword(threadUrl);
    record.FileId = fileId;
    std::string text;
    try {
        if (record.Path.empty())
            return record;
        TTextInput input(record.Path);
        if (input.Size() && *input.Size() > kMostRecord)
            return record;
        text.resize(kMostRecord);
        std::size_t got = 0, each = 0;
        while (got < text.size() && (each = input.Read(text.data() + got, text.size() - got)) > 0)
            got += each;
        text.resize(got);
    } catch (const TError&) {
        return record; // none kept yet, or one that cannot be read: the thread tells
    }
    std::string thread, file, last, cut;
    std::set<int> pages;
    bool head = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        std::size_t space = line.find(' ');
        std::string_view key = line.substr(0, space);
        std::string_view value = space == std::string_view::npos ? "" : line.substr(space + 1);
        if (line == kRecordHead)
            head = true;
        else if (key == "thread")
            thread = value;
        else if (key == "file")
            file = value;
        else if (key == "last")
            last = value;
        else if (key == "cut")
            cut = value;
        else if (key == "page") {
            int page = 0;
            auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), page);
            if (error == std::errc() && at == value.data() + value.size() && page >= 1 &&
                page <= dataPages)
                pages.insert(page);
        }
    }
    if (head && thread == record.Thread && file == fileId && cut == record.Cut &&
        OriginOf(last) == OriginOf(threadUrl)) {
        record.LastPage = last;
        record.Pages = std::move(pages);
    }
    return record;
}

void WriteRecord(const TPostRecord& record) {
    if (record.Path.empty())
        return;
    std::string text = std::string(kRecordHead) + "\nthread " + record.Thread + "\nfile " +
                       record.FileId + "\ncut " + record.Cut + "\nlast " +
                       UrlWithoutPassword(record.LastPage) + "\n";
    for (int page : record.Pages)
        text += "page " + std::to_string(page) + "\n";
    WriteFileAtomically(record.Path, text, TSync::Later);
}

// "12 minutes", "40 s", "2 hours 5 minutes".
std::string Duration(double seconds) {
    long whole = static_cast<long>(std::ceil(seconds));
    if (whole < 120)
        return std::to_string(whole) + " s";
    long minutes = (whole + 59) / 60;
    if (minutes < 120)
        return std::to_string(minutes) + " minutes";
    return std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " minutes";
}

std::string ChineseDuration(double seconds) {
    long whole = static_cast<long>(std::ceil(seconds));
    if (whole < 120)
        return std::to_string(whole) + " 秒";
    long minutes = (whole + 59) / 60;
    if (minutes < 120)
        return std::to_string(minutes) + " 分钟";
    return std::to_string(minutes / 60) + " 小时 " + std::to_string(minutes % 60) + " 分钟";
}

std::string Number(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The largest page size whose pages all fit in most bytes, in hundreds; 0 when none does.
std::int32_t PageSizeThatFits(const TEncodedFile& encoded, std::size_t most) {
    // The block of the first page carries the name and sizes besides its chunk: what it
    // carries besides the chunk is at most this, exactly so when a page size cut it.
    std::size_t overhead = 8 + 102 + 255 + 8 + 32;
    if (encoded.DataPageCount() > 1)
        overhead = encoded.BlockOfPage(1).size() - static_cast<std::size_t>(encoded.PageSize);
    std::string block(overhead, 'A');
    std::int32_t fits = 0;
    for (std::int32_t size = 100; size <= 1000000; size += 100) {
        block.resize(overhead + static_cast<std::size_t>(size), 'A');
        if (PageTextSize(block) > most)
            break;
        fits = size;
    }
    return fits;
}

// "page 5", "pages 5-10".
std::string Pages(const std::vector<int>& pages) {
    return (pages.size() == 1 ? "page " : "pages ") + PageRanges(pages);
}

std::string Were(const std::vector<int>& pages) {
    return pages.size() == 1 ? " was" : " were";
}

std::string Quoted(const std::string& url) {
    return "\"" + ShownUrl(url) + "\"";
}

} // namespace

std::vector<int> ReadPageList(const std::string& list, int pages) {
    std::vector<int> chosen;
    std::set<int> seen;
    auto number = [&](std::string_view text) {
        int value = 0;
        auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || at != text.data() + text.size())
            throw TError("invalid page list: " + ShownText(list) + " (pages such as 1-12,15)",
                         "页码列表有误：" + ShownText(list) + "（例如 1-12,15）");
        if (value < 1 || value > pages)
            throw TError("invalid page list: " + ShownText(list) + " (the file has pages 1 to " +
                             std::to_string(pages) + ")",
                         "页码列表有误：" + ShownText(list) + "（文件的页是 1 到 " +
                             std::to_string(pages) + "）");
        return value;
    };
    std::string_view rest(list);
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        std::size_t dash = item.find('-');
        int first = number(item.substr(0, dash));
        int last = dash == std::string_view::npos ? first : number(item.substr(dash + 1));
        for (int page = first; page <= last; ++page)
            if (seen.insert(page).second)
                chosen.push_back(page);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

TPostPlan PlanFilePost(const TEncodedFile& encoded, const TFilePost& post) {
    TPostPlan plan;
    plan.DataPages = encoded.DataPageCount();
    std::vector<int> numbers = post.Pages;
    if (numbers.empty())
        for (int page = 1; page <= plan.DataPages; ++page)
            numbers.push_back(page);
    const std::string fileId = encoded.Record->FFileId;
    TPostRecord record;
    if (post.Keep)
        record = ReadRecord(post.ThreadUrl, encoded);
    plan.LastPage = record.LastPage;
    for (int number : numbers) {
        if (number < 1 || number > plan.DataPages)
            continue;
        // Pages the person lists are posted even when a post before confirmed them: a receiver
        // reported them missing.
        if (post.Pages.empty() && record.Pages.count(number) != 0) {
            plan.Done.push_back(number);
            continue;
        }
        std::string_view block = encoded.BlockOfPage(number);
        if (PageTextSize(block) > post.MostReply && plan.TooLong.empty()) {
            plan.PageSizeThatFits = PageSizeThatFits(encoded, post.MostReply);
            const std::string size = std::to_string(PageTextSize(block));
            const std::string most = std::to_string(post.MostReply);
            const std::string fits = std::to_string(plan.PageSizeThatFits);
            plan.TooLong = "page " + std::to_string(number) + " is " + size +
                           " bytes, more than the " + most +
                           " bytes a reply may hold (--max-length)" +
                           (plan.PageSizeThatFits > 0
                                ? "; encode with page size " + fits + " (-s " + fits + ") to fit"
                                : "");
            plan.ChineseTooLong =
                "第 " + std::to_string(number) + " 页有 " + size + " 字节，超过回复可容纳的 " +
                most + " 字节" +
                (plan.PageSizeThatFits > 0 ? "；请把分页设为 " + fits + " 或更小再发" : "");
        }
        TPostPage page;
        page.Number = number;
        page.Text = PageText(block);
        page.FileId = fileId;
        page.Count = static_cast<std::size_t>(plan.DataPages);
        page.Index = static_cast<std::size_t>(number - 1);
        page.ChunkDigest = TPagesSeen::ChunkDigest(page.Text);
        plan.Pages.push_back(std::move(page));
    }
    const double each = std::max(post.Post.Interval, post.Post.FormWait);
    const double time = plan.Pages.empty() ? 0 : each * static_cast<double>(plan.Pages.size() - 1);
    const std::string count = std::to_string(plan.Pages.size());
    plan.Text = count + (plan.Pages.size() == 1 ? " reply" : " replies") + " to " +
                Quoted(post.ThreadUrl) + ", about " + Duration(time) + " at one every " +
                Number(each) + " s";
    plan.ChineseText =
        "将发 " + count + " 页回复，每 " + Number(each) + " 秒一页，约需 " + ChineseDuration(time);
    if (!plan.Done.empty()) {
        plan.Text += " (" + Pages(plan.Done) + Were(plan.Done) + " posted before)";
        plan.ChineseText += "（第 " + PageRanges(plan.Done) + " 页此前已发）";
    }
    return plan;
}

TDryRun DryRunFilePost(const TPostPlan& plan, const TFilePost& post) {
    TDryRun dry;
    dry.Text = plan.Text + "\n";
    dry.ChineseText = plan.ChineseText + "\n";
    if (!plan.TooLong.empty()) {
        dry.Text += "not posted: " + plan.TooLong + "\n";
        dry.ChineseText += "不能发：" + plan.ChineseTooLong + "\n";
        return dry;
    }
    TFetchOptions fetch = post.Fetch;
    if (fetch.Cancel == nullptr)
        fetch.Cancel = post.Post.Cancel;
    THttpClient client(fetch);
    TThreadSurvey survey =
        SurveyThread(post.ThreadUrl, plan.Pages, client, post.Post, plan.LastPage);
    if (survey.Search.Found) {
        dry.Text += FormDescription(survey.Search.Form);
        dry.ChineseText += ChineseFormDescription(survey.Search.Form);
    }
    if (!survey.Held.empty()) {
        dry.Text += "the thread holds pages " + PageRanges(survey.Held) + " already\n";
        dry.ChineseText += "帖子中已有第 " + PageRanges(survey.Held) + " 页\n";
    }
    if (survey.Stop != TPostStop::None) {
        dry.Text += "a post would stop: " + survey.Why + "\n";
        dry.ChineseText += "发帖会停下：" + survey.ChineseWhy + "\n";
        return dry;
    }
    dry.Text += "nothing posted (dry run)\n";
    dry.ChineseText += "未发帖（试运行）\n";
    dry.Ready = true;
    return dry;
}

TFilePosted PostFile(const TEncodedFile& encoded, const TPostPlan& plan, const TFilePost& post) {
    if (!plan.TooLong.empty())
        throw TError(plan.TooLong, plan.ChineseTooLong);
    TPostRecord record;
    if (post.Keep)
        record = ReadRecord(post.ThreadUrl, encoded);
    TPostOptions options = post.Post;
    options.Confirmed = [&](int page, const std::string& lastPage) {
        record.Pages.insert(page);
        record.LastPage = lastPage;
        WriteRecord(record);
    };
    TFetchOptions fetch = post.Fetch;
    if (fetch.Cancel == nullptr) // one flag ends the waits and the fetch at hand alike
        fetch.Cancel = post.Post.Cancel;
    THttpClient client(fetch);
    TFilePosted posted;
    posted.Outcome = PostPages(post.ThreadUrl, plan.Pages, client, options, plan.LastPage);
    const TPostOutcome& outcome = posted.Outcome;
    posted.Done = outcome.Stop == TPostStop::None;
    std::vector<int> sent;
    for (int page : outcome.Confirmed)
        if (std::find(outcome.Held.begin(), outcome.Held.end(), page) == outcome.Held.end())
            sent.push_back(page);
    const std::string thread = Quoted(post.ThreadUrl);
    std::string text =
        sent.empty() ? "posted no page to " + thread : "posted " + Pages(sent) + " to " + thread;
    std::string chinese = sent.empty() ? "没有发出新的页" : "已发第 " + PageRanges(sent) + " 页";
    if (!outcome.Held.empty()) {
        text += " (" + Pages(outcome.Held) + Were(outcome.Held) + " there already)";
        chinese += "（第 " + PageRanges(outcome.Held) + " 页帖子中已有）";
    }
    if (!plan.Done.empty()) {
        text += " (" + Pages(plan.Done) + Were(plan.Done) + " posted before)";
        chinese += "（第 " + PageRanges(plan.Done) + " 页此前已发）";
    }
    const std::string replies = std::to_string(outcome.Replies);
    text += ", " + replies + (outcome.Replies == 1 ? " reply sent" : " replies sent");
    chinese += "，共发回复 " + replies + " 次";
    if (posted.Done) {
        text += "; every page is in the thread";
        chinese += "；所有页都已在帖子中。";
    } else {
        const std::string left = PageRanges(outcome.Left);
        text += "; stopped at " + outcome.Why + "; " + Pages(outcome.Left) +
                (outcome.Left.size() == 1 ? " is" : " are") +
                " left: the same command goes on with them (or --pages " + left + ")";
        chinese += "；已停下（" + outcome.ChineseWhy + "）；还剩第 " + left +
                   " 页，稍后再发会从这里继续。";
    }
    posted.Text = text;
    posted.ChineseText = chinese;
    return posted;
}

std::string PostQuestion(const TPostPlan& plan) {
    return "Post " + plan.Text + "? [y/N] ";
}

std::string ChinesePostQuestion(const TPostPlan& plan) {
    return plan.ChineseText + "，确定要发吗？";
}
