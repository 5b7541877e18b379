// The thread walk's readers of what a forum serves: the next-page link of a page, the
// addresses it is read against, the character sets forums use, a login page in a thread's
// place, and the cookies files a person gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include "LocalServer.h"
#include "platform/TError.h"
#include "TestFiles.h"
#include "walk/HttpClient.h"
#include "walk/LoginPage.h"
#include "walk/NextLink.h"
#include "walk/PageCharset.h"
#include "walk/PageOutline.h"
#include "walk/ThreadWalk.h"
#include "walk/WebAddress.h"

namespace {

// The address has a path of two parts and a query, so each kind of relative link resolves
// differently: "?page=3" replaces the query, "p3" replaces the 7, and "/thread/7?page=3" replaces
// both path and query.
const std::string kPage = "https://bbs.example/thread/7?page=2";

std::string Html(const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(NextLink, IsFoundInEveryStyleForumsUse) {
    const struct {
        const char* Name;
        std::string Html;
        std::string Next;
    } cases[] = {
        {"link rel", Html("<link rel=\"next\" href=\"?page=3\">", ""),
         "https://bbs.example/thread/7?page=3"},
        {"anchor rel", Html("", "<a rel=\"nofollow next\" href=\"/thread/7?page=3\">3</a>"),
         "https://bbs.example/thread/7?page=3"},
        {"下一页", Html("", "<a href=\"p3.html\">下一页</a>"),
         "https://bbs.example/thread/p3.html"},
        {"下页 with an arrow", Html("", "<a href=\"p3\"> 下页 &gt;&gt; </a>"),
         "https://bbs.example/thread/p3"},
        {"下一頁", Html("", "<a href=\"p3\">下一頁</a>"), "https://bbs.example/thread/p3"},
        {"Next", Html("", "<a href=\"p3\"><span>Next</span></a>"), "https://bbs.example/thread/p3"},
        {"&gt; with a 下一页 title",
         Html("", "<a class=\"smallfont\" href=\"showthread.php?t=1&amp;page=3\" "
                  "title=\"下一页 - 结果从 11 到 20，共 120 条\">&gt;</a>"),
         "https://bbs.example/thread/showthread.php?t=1&page=3"},
        {"&gt; with a Next Page title",
         Html("", "<a href=\"p3\" title=\"Next Page - Results 11 to 20 of 120\">&gt;</a>"),
         "https://bbs.example/thread/p3"},
        {"» with an aria-label",
         Html("", "<a href=\"p3\" aria-label=\"Next\"><span aria-hidden=true>&raquo;</span></a>"),
         "https://bbs.example/thread/p3"},
        {"› with a class that says next", Html("", "<a class=\"pg-next\" href=\"p3\">›</a>"),
         "https://bbs.example/thread/p3"},
        {"› with rel next", Html("", "<a rel=\"next\" href=\"p3\">&rsaquo;</a>"),
         "https://bbs.example/thread/p3"},
        {"后页", Html("", "<a href=\"p3\">后页&gt;</a>"), "https://bbs.example/thread/p3"},
        {"an aria-label of a pager",
         Html("", "<a aria-label=\"Go to next page\" href=\"p3\">›</a>"),
         "https://bbs.example/thread/p3"},
        {"a title past a row of pages ending in »",
         Html("", "<a href=\"p1\">1</a> <a href=\"p12\">&raquo;</a> "
                  "<a href=\"p3\" title=\"下一页 - 结果从 11 到 20\">&gt;</a>"),
         "https://bbs.example/thread/p3"},
        {"class nxt", Html("", "<a class=\"nxt\" href=\"p3\">…</a>"),
         "https://bbs.example/thread/p3"},
        {"class page-next", Html("", "<a class=\"btn page-next\" href=\"p3\">→</a>"),
         "https://bbs.example/thread/p3"},
        {"fragment dropped", Html("", "<a href=\"p3#top\">下一页</a>"),
         "https://bbs.example/thread/p3"},
        {"link rel first", Html("<link rel=\"next\" href=\"a\">", "<a href=\"b\">下一页</a>"),
         "https://bbs.example/thread/a"},
        {"a script's anchor before the real one",
         Html("", "<a href=\"javascript:go(3)\">下一页</a><a class=\"next\" href=\"p3\">3</a>"),
         "https://bbs.example/thread/p3"},
        {"entities in the address", Html("", "<a href=\"forum.php?tid=7&amp;page=3\">下一页</a>"),
         "https://bbs.example/thread/forum.php?tid=7&page=3"},
        {"text in tags of its own", Html("", "<a href=\"p3\"><i><b>下一</b>页</i></a>"),
         "https://bbs.example/thread/p3"},
        {"attributes of every quoting",
         Html("", "<a title='a > b' data-x=\"<a href=p9>\" href=p3 class=x>下一页</a>"),
         "https://bbs.example/thread/p3"},
        {"the first of two hrefs", Html("", "<a href=\"p3\" HREF=\"p9\">下一页</a>"),
         "https://bbs.example/thread/p3"},
        // What is no next page.
        {"previous", Html("", "<a href=\"p1\">上一页</a><a class=\"prev\" href=\"p1\">‹</a>"), ""},
        {"a word containing next", Html("", "<a href=\"x\">Nextcloud</a>"), ""},
        {"› alone", Html("", "<a href=\"p3\">&rsaquo;</a>"), ""},
        {"&gt; alone", Html("", "<a href=\"p3\">&gt;</a>"), ""},
        {"a row of pages ending in » to the last",
         Html("", "<a href=\"p1\">1</a> <a href=\"p2\">2</a> <a href=\"p12\">»</a>"), ""},
        {"the last page by its title",
         Html("", "<a href=\"p12\" title=\"Last Page - Results 111 to 120 of 120\">Last "
                  "&raquo;</a>"),
         ""},
        {"the next thread", Html("", "<a href=\"t8\" title=\"Next Thread\">Next Thread »</a>"), ""},
        {"a title about something else", Html("", "<a href=\"x\" title=\"next: a poem\">»</a>"),
         ""},
        {"script", Html("", "<a href=\"javascript:go(3)\">下一页</a>"), ""},
        {"in-page", Html("", "<a href=\"#\">下一页</a>"), ""},
        {"another scheme", Html("", "<a href=\"ftp://bbs.example/p3\">下一页</a>"), ""},
        {"no link at all", Html("", "<p>下一页</p>"), ""},
        {"not HTML", "\x01\x02<<<a href=\"", ""},
        {"in a comment", Html("", "<!-- <a href=\"p9\">下一页</a> -->"), ""},
        {"in a script", Html("<script>var s = '<a href=\"p9\">下一页</a>';</script>", ""), ""},
        {"in a text area", Html("", "<textarea><a href=\"p9\">下一页</a></textarea>"), ""},
        {"after plaintext", Html("", "<plaintext><a href=\"p9\">下一页</a>"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNextLink(c.Html, kPage), c.Next) << c.Name;
}

// Forums that rewrite their addresses into folders name the folder in <base href>: the next
// link is read against it as a browser reads it.
TEST(NextLink, IsReadAgainstThePagesFirstBase) {
    const std::string page = "https://bbs.example/bbs/t/5018-1.html";
    const std::string next = "<a href=\"t/5018-2.html\">下一页</a>";
    const struct {
        const char* Name;
        std::string Html;
        std::string Next;
    } cases[] = {
        {"no base", Html("", next), "https://bbs.example/bbs/t/t/5018-2.html"},
        {"an absolute base", Html("<base href=\"https://bbs.example/bbs/\">", next),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"a base read against the page", Html("<base href=\"/bbs/\">", next),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"a base of another folder", Html("<BASE HREF='../../forum/'>", next),
         "https://bbs.example/forum/t/5018-2.html"},
        {"the first of two", Html("<base href=\"/bbs/\"><base href=\"/other/\">", next),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"the first with an address", Html("<base target=\"_blank\"><base href=\"/bbs/\">", next),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"a base after the link", Html("", next + "<base href=\"/bbs/\">"),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"a base inside the anchor",
         Html("", "<a href=\"t/5018-2.html\">下一页<base href=\"/bbs/\"></a>"),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"a link rel read against the base",
         Html("<link rel=\"next\" href=\"t/5018-2.html\"><base href=\"/bbs/\">", ""),
         "https://bbs.example/bbs/t/5018-2.html"},
        {"an absolute link", Html("<base href=\"/bbs/\">", "<a href=\"/t/9\">下一页</a>"),
         "https://bbs.example/t/9"},
        {"a base on another host", Html("<base href=\"//cdn.example/\">", next),
         "https://cdn.example/t/5018-2.html"},
        {"a base that makes no address", Html("<base href=\"javascript:void(0)\">", next),
         "https://bbs.example/bbs/t/t/5018-2.html"},
        {"an empty base", Html("<base href=\"\">", next),
         "https://bbs.example/bbs/t/t/5018-2.html"},
        {"a base in a comment", Html("<!-- <base href=\"/bbs/\"> -->", next),
         "https://bbs.example/bbs/t/t/5018-2.html"},
        {"a base in a script", Html("<script>w('<base href=\"/bbs/\">')</script>", next),
         "https://bbs.example/bbs/t/t/5018-2.html"},
        {"a base after 2 MiB of anchors",
         Html("<link rel=\"next\" href=\"t/5018-2.html\">",
              Repeated("<a href=x>1</a>", 100000) + "<base href=\"/bbs/\">"),
         "https://bbs.example/bbs/t/5018-2.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNextLink(c.Html, page), c.Next) << c.Name;
}

TEST(NextLink, ALargePageIsReadAtItsStartAndItsEnd) {
    // 10 << 20 is 10,485,760 bytes of text without a tag. The link stands behind it, so a reader
    // that stopped after the first part of the page would find nothing.
    std::string filler(10 << 20, 'x');
    EXPECT_EQ(FindNextLink(Html("", "<p>" + filler + "</p><a href=\"p3\">下一页</a>"), kPage),
              "https://bbs.example/thread/p3");
}

// Pages built to make a parser recurse deep or work quadratic: each is read (at the default
// stack) and its link, or the lack of one, found; how fast is measured in bench/WalkBench.
TEST(NextLink, HostilePagesAreReadWhateverTheyHold) {
    std::string numbered;
    for (int i = 0; i < 100000; ++i)
        numbered += "<b id=" + std::to_string(i) + ">";
    std::string attributes;
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + std::to_string(i) + "=x";
    const std::string next = "<a href=\"p3\">下一页</a>";
    const struct {
        const char* Name;
        std::string Html;
        std::string Next;
    } cases[] = {
        {"an anchor around 300,000 nested spans",
         "<a href=\"p3\">" + Repeated("<span>", 300000) + "下一页" + Repeated("</span>", 300000) +
             "</a>",
         "https://bbs.example/thread/p3"},
        {"500,000 nested tags, no anchor", Repeated("<i>", 500000), ""},
        {"80,000 nested divs", Repeated("<div>", 80000) + next, "https://bbs.example/thread/p3"},
        {"100,000 numbered formatting tags", numbered + next, "https://bbs.example/thread/p3"},
        {"2 MiB of blanks in an anchor",
         "<a href=\"p3\">" + std::string(2 << 20, ' ') + "下一页" + std::string(2 << 20, '\n') +
             "</a>",
         "https://bbs.example/thread/p3"},
        {"100,000 attributes", "<a" + attributes + " href=\"p3\">下一页</a>",
         "https://bbs.example/thread/p3"},
        {"anchors never closed", Repeated("<a href=\"x\">more ", 200000) + next,
         "https://bbs.example/thread/p3"},
        {"a comment never closed", next + "<!--" + Repeated("<a href=p9>下一页</a>", 1000),
         "https://bbs.example/thread/p3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNextLink(c.Html, kPage), c.Next) << c.Name;
}

// The outline holds the kept tags flat, in pieces, and never much more than the page.
TEST(PageOutline, KeepsTheAnchorsFlat) {
    const std::string page = "<html><head><title>t <a></title><meta charset=gbk>"
                             "<base target=_top href=/bbs/ href=/no/></head><body>"
                             "<div class=\"a\"><a rel=next href='p\"3' id=x><span>下 一</span>"
                             "\n\n页</a><p>talk</p><link rel=next href=p4></div>"
                             "<a aria-label=\"Next page\" title='下一页 - 结果' href=p5>&gt;</a>";
    std::string outline;
    OutlinePage(page, [&](std::string_view piece) {
        outline += piece;
        return true;
    });
    EXPECT_EQ(outline,
              "<meta charset=\"gbk\"><base href=\"/bbs/\">"
              "<a href=\"p&quot;3\" rel=\"next\">下 一 页</a><link href=\"p4\" rel=\"next\">"
              "<a href=\"p5\" title=\"下一页 - 结果\" aria-label=\"Next page\">&gt;</a>");

    const std::string many = Repeated("<p><a href=\"/thread/7?page=3\">下一页</a></p>", 100000);
    std::size_t pieces = 0, total = 0;
    OutlinePage(many, [&](std::string_view piece) {
        EXPECT_LE(piece.size(), kOutlineMostPiece);
        ++pieces;
        total += piece.size();
        return true;
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_LE(total, many.size() * kOutlineGrowth + kOutlineSlack);
}

TEST(WalkAddresses, OriginsAndResolving) {
    // Scheme and host come back in lower case, path and query are cut off, and a port stays. A
    // file address or plain words give an empty origin.
    EXPECT_EQ(OriginOf("HTTPS://BBS.Example/a?b"), "https://bbs.example");
    EXPECT_EQ(OriginOf("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
    EXPECT_EQ(OriginOf("file:///etc/passwd"), "");
    EXPECT_EQ(OriginOf("not an address"), "");
    EXPECT_EQ(ResolveUrl(kPage, "//other.example/p"), "https://other.example/p");
    // The folder of /thread/7 is /thread/, and one step up from it is the root, hence /up.
    EXPECT_EQ(ResolveUrl(kPage, "../up"), "https://bbs.example/up");
    EXPECT_EQ(ResolveUrl(kPage, "file:///etc/passwd"), "");
}

TEST(WalkAddresses, OperandsThatAreAddresses) {
    for (const char* address : {"http://bbs.example/t/1", "https://bbs.example/t/1",
                                "HTTPS://BBS.EXAMPLE/t/1", "Http://127.0.0.1:8080/"})
        EXPECT_TRUE(IsWebAddress(address)) << address;
    for (const char* file :
         {"pages.txt", "-", "http:/x", "https:", "ftp://bbs.example/t", "./http://x", ""})
        EXPECT_FALSE(IsWebAddress(file)) << file;
}

TEST(WalkAddresses, AreShownWithoutPasswordOrControls) {
    const struct {
        std::string Url, Shown;
    } cases[] = {
        {"http://alice:S3cretPw@bbs.example/t/1?page=2", "http://alice:***@bbs.example/t/1?page=2"},
        {"https://alice:a:b@c@bbs.example:8443/", "https://alice:***@bbs.example:8443/"},
        {"http://alice@bbs.example/t", "http://alice@bbs.example/t"},
        {"http://bbs.example:8080/u/@bob", "http://bbs.example:8080/u/@bob"},
        {"http://bbs.example/t?mail=a:b@c", "http://bbs.example/t?mail=a:b@c"},
        {"http://alice:pw@bbs.example", "http://alice:***@bbs.example"},
        {"http://evil\xE2\x80\xAEmoc.example/", "http://evil_moc.example/"},
        {"http://bbs.example/a\x01\x1B[2Jb", "http://bbs.example/a__[2Jb"},
        {"http:alice:pw@bbs.example/", "http:alice:***@bbs.example/"},
        {"HTTPS:\\\\alice:pw@bbs.example/", "HTTPS:\\\\alice:***@bbs.example/"},
        {"/t/1?page=2", "/t/1?page=2"},
        {"/go?to=http://alice:pw@bbs.example/", "/go?to=http://alice:***@bbs.example/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownUrl(c.Url), c.Shown) << c.Url;
    // What is kept where others can read it (the window's settings store) has no password.
    const std::pair<std::string, std::string> kept[] = {
        {"http://alice:S3cretPw@bbs.example/t/1", "http://alice@bbs.example/t/1"},
        {"https://alice:a:b@c@bbs.example:8443/", "https://alice@bbs.example:8443/"},
        {"http://alice:@bbs.example/", "http://alice@bbs.example/"},
        {"http://alice@bbs.example/t", "http://alice@bbs.example/t"},
        {"http://bbs.example/t?mail=a:b@c", "http://bbs.example/t?mail=a:b@c"},
    };
    for (const auto& [url, without] : kept)
        EXPECT_EQ(UrlWithoutPassword(url), without) << url;
    TWalkOutcome outcome;
    outcome.Pages = 3;
    outcome.End = "the thread ends at page 3";
    EXPECT_EQ(WalkClosingText("http://alice:S3cretPw@bbs.example/t", outcome),
              "\"http://alice:***@bbs.example/t\": 3 pages read; the thread ends at page 3");
    EXPECT_EQ(WalkProgressText("http://alice:S3cretPw@bbs.example/t", {4, 2, 1}),
              "fetching http://alice:***@bbs.example/t: 4 pages, 1 of 2 files complete");
}

// What the client is told when it cannot fetch, as text.
std::string FailureOf(THttpClient& client, const std::string& url) {
    try {
        client.Get(url);
    } catch (const TError& error) {
        return error.what();
    }
    return "";
}

TFetchOptions QuickOptions() {
    TFetchOptions options;
    options.Rate = 0; // no pause between requests
    options.TimeoutSeconds = 5;
    return options;
}

TEST(HttpClient, APageOfTheBoundIsReadAndOneByteMoreIsNot) {
    TLocalServer server([](const TLocalRequest& request) {
        std::string body(request.Path.find("over") != std::string::npos ? 1001 : 1000, 'x');
        if (request.Path.find("unsized") != std::string::npos)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
        return TLocalServer::Answer(200, body);
    });
    TFetchOptions options = QuickOptions();
    options.MostBytes = 1000;
    THttpClient client(options);
    for (const char* sized : {"/sized", "/unsized"}) {
        SCOPED_TRACE(sized);
        EXPECT_EQ(client.Get(server.Url(sized)).Text.size(), 1000u);
        std::string over = std::string(sized) + "/over";
        EXPECT_NE(FailureOf(client, server.Url(over)).find("longer than 1000 bytes"),
                  std::string::npos);
    }
}

TEST(HttpClient, ABusyPageIsFetchedAgainAsOftenAsTheRetriesAllow) {
    std::mutex lock;
    std::map<std::string, int> asked;
    TLocalServer server([&](const TLocalRequest& request) {
        std::lock_guard<std::mutex> hold(lock);
        int busy = request.Path[1] - '0'; // "/3" is busy three times
        if (asked[request.Path]++ < busy)
            return TLocalServer::Answer(request.Path.size() > 2 ? 429 : 503, "busy",
                                        "Retry-After: 0\r\n");
        return TLocalServer::Answer(200, "page");
    });
    THttpClient client(QuickOptions()); // three retries
    EXPECT_EQ(client.Get(server.Url("/3")).Text, "page");
    EXPECT_EQ(client.Get(server.Url("/3/too-many")).Text, "page");
    EXPECT_NE(FailureOf(client, server.Url("/4")).find("The server is busy (HTTP 503)"),
              std::string::npos);
    EXPECT_NE(FailureOf(client, server.Url("/4/too-many")).find("(HTTP 429)"), std::string::npos);
    EXPECT_EQ(asked["/4"], 4);
}

TEST(HttpClient, APasswordInTheAddressIsNeverShown) {
    TLocalServer server([](const TLocalRequest& request) {
        if (request.Path == "/away")
            return TLocalServer::Answer(302, "", "Location: http://other.invalid/\x01x\r\n");
        return TLocalServer::Answer(404, "no such page");
    });
    THttpClient client(QuickOptions());
    std::string address = server.Url("/missing");
    address.insert(7, "alice:S3cretPw@");
    std::string failure = FailureOf(client, address);
    EXPECT_EQ(failure.find("S3cretPw"), std::string::npos) << failure;
    EXPECT_NE(failure.find("http://alice:***@127.0.0.1:"), std::string::npos) << failure;
    EXPECT_NE(failure.find("HTTP 404"), std::string::npos) << failure;
    // A redirect is told by where it leads, cleaned.
    failure = FailureOf(client, server.Url("/away"));
    EXPECT_EQ(failure.find('\x01'), std::string::npos) << failure;
    EXPECT_EQ(failure.find("()"), std::string::npos) << failure;
    EXPECT_NE(failure.find("other.invalid"), std::string::npos) << failure;
}

TEST(HttpClient, ACookiesFileIsARegularFileOrAPipeReadInTime) {
    const std::string cookies = "# Netscape HTTP Cookie File\n"
                                "127.0.0.1\tFALSE\t/\tFALSE\t0\tgone\tbefore-all\n"
                                "ALL\n" // a command to curl, were it handed over: not a cookie

                                "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tfrom-the-file\r\n"
                                "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tlogin\tkept\n";
    TLocalServer server(
        [](const TLocalRequest& request) { return TLocalServer::Answer(200, request.Cookie); });
    TTempFolder folder;
    WriteTestFile(folder.Path("cookies.txt"), cookies);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], cookies.data(), cookies.size()), static_cast<ssize_t>(cookies.size()));
    close(ends[1]);
    for (const std::string& path :
         {folder.Path("cookies.txt"), "/dev/fd/" + std::to_string(ends[0])}) {
        SCOPED_TRACE(path);
        TFetchOptions options = QuickOptions();
        options.CookiesFile = path;
        THttpClient client(options);
        std::string sent = client.Get(server.Url("/")).Text;
        EXPECT_NE(sent.find("sid=from-the-file"), std::string::npos) << sent;
        EXPECT_NE(sent.find("login=kept"), std::string::npos) << sent;
        EXPECT_NE(sent.find("gone=before-all"), std::string::npos) << sent;
    }
    close(ends[0]);

    ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0600), 0);
    const struct {
        std::string Path, Said;
    } refused[] = {
        {folder.Path(), "It is a folder"},
        {"/dev/null", "It is not a regular file"},
        {folder.Path("none.txt"), "none.txt"},
        {folder.Path("fifo"), "Nothing came through it within 1 second "},
    };
    for (const auto& c : refused) {
        TFetchOptions options = QuickOptions();
        options.CookiesFile = c.Path;
        options.TimeoutSeconds = 1;
        try {
            THttpClient client(options);
            ADD_FAILURE() << c.Path << " taken as a cookies file";
        } catch (const TError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("Cannot read cookies file \"" + c.Path + "\""),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(c.Said), std::string::npos) << message;
        }
    }
}

// Cookies files that do not read are named with why and what to export instead, in both
// languages; one with a cookie among other lines reads.
TEST(HttpClient, ACookiesFileWithoutACookieIsNamedWithWhatToExport) {
    TTempFolder folder;
    const struct {
        std::string Name, Text, Said, ChineseSaid;
    } cases[] = {
        {"json.json", "[{\"domain\": \".bbs.example\", \"name\": \"sid\"}]\n",
         "It is a JSON export, which is not read: export the forum's cookies in Netscape format",
         "这是 JSON 格式的导出，读不了。请从登录了论坛的浏览器把 cookies 导出为 Netscape 格式"},
        {"bom.json", "\xEF\xBB\xBF\n  {\"cookies\": []}", "It is a JSON export", "JSON"},
        {"empty.txt", "", "It holds no cookie in Netscape format", "其中没有 Netscape 格式"},
        {"short.txt", "# Netscape HTTP Cookie File\nbbs.example\tFALSE\t/\tsid\n",
         "It holds no cookie in Netscape format", "cookies.txt"},
        {"moved.txt", "", "It is not there (moved or deleted?): export the forum's cookies",
         "文件不在了（被移动或删除了？）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.Path(c.Name);
        if (c.Name != "moved.txt")
            WriteTestFile(path, c.Text);
        try {
            CheckCookiesFile(path, 1);
            ADD_FAILURE() << "taken as a cookies file";
        } catch (const TError& error) {
            EXPECT_NE(std::string(error.what())
                          .find("Cannot read cookies file \"" + path + "\". " + c.Said),
                      std::string::npos)
                << error.what();
            EXPECT_NE(error.Chinese().find("不能读取 cookies 文件“" + path + "”："),
                      std::string::npos)
                << error.Chinese();
            EXPECT_NE(error.Chinese().find(c.ChineseSaid), std::string::npos) << error.Chinese();
        }
    }
    WriteTestFile(folder.Path("set-cookie.txt"), "Set-Cookie: sid=1; Domain=bbs.example\n");
    WriteTestFile(folder.Path("one.txt"), "junk\n\t\t\n.bbs.example\tTRUE\t/\tFALSE\t0\ts\tv\n");
    EXPECT_NO_THROW(CheckCookiesFile(folder.Path("set-cookie.txt"), 1));
    EXPECT_NO_THROW(CheckCookiesFile(folder.Path("one.txt"), 1));
}

// A login page is told by a password field that a browser shows (not one in a comment or a
// script, nor a field of another type), or else by the words forums ask for a login with.
TEST(LoginPage, IsToldByAPasswordFieldOrTheForumsWords) {
    const struct {
        const char* Name;
        std::string Html;
        TLoginSign Sign;
    } cases[] = {
        {"a login form", Html("", "<form><input name=u><input type=password name=p></form>"),
         TLoginSign::PasswordField},
        {"quoted, upper case", Html("", "<INPUT TYPE='PASSWORD'>"), TLoginSign::PasswordField},
        {"after other attributes", Html("", "<input class=x\ttype = \"Password\" id=p>"),
         TLoginSign::PasswordField},
        {"in a comment", Html("", "<!-- <input type=password> -->"), TLoginSign::None},
        {"in a script", Html("<script>s='<input type=password>'</script>", ""), TLoginSign::None},
        {"in a text area", Html("", "<textarea><input type=password></textarea>"),
         TLoginSign::None},
        {"another type", Html("", "<input type=passwords><input type=text value=password>"),
         TLoginSign::None},
        {"the first type counts", Html("", "<input type=text type=password>"), TLoginSign::None},
        {"inside an anchor", Html("", "<a href=x><input type=password></a>"), TLoginSign::None},
        {"Discuz's notice", Html("", "<div>抱歉，您尚未登录，没有权限访问该版块</div>"),
         TLoginSign::LoginWords},
        {"asked first", Html("", "<p>请先登录后才能查看</p>"), TLoginSign::LoginWords},
        {"English", Html("", "<p>You must be Logged In to view this thread.</p>"),
         TLoginSign::LoginWords},
        {"a thread", Html("", "<p>登录 | 注册</p><a href=\"/t?page=2\">下一页</a>"),
         TLoginSign::None},
        {"empty", "", TLoginSign::None},
        {"a tag cut off", "<input type=\"password", TLoginSign::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginSignOf(c.Html), c.Sign) << c.Name;
    for (std::string_view word : kLoginWords)
        EXPECT_EQ(LoginSignOf(Html("", "<p>" + std::string(word) + "</p>")), TLoginSign::LoginWords)
            << word;
}

// A walk that ends on a login page while files are still to be found says so, and what to
// give; one whose files are complete, or whose last page holds blocks, does not.
TEST(ThreadWalk, ALoginPageAtTheEndIsTold) {
    const std::string form = Html("", "<form><input type=password></form>");
    TLocalServer server([&](const TLocalRequest& request) {
        if (request.Path == "/login")
            return TLocalServer::Answer(200, form, "Content-Type: text/html\r\n");
        if (request.Path == "/first") // a thread page with a login form, then the login page
            return TLocalServer::Answer(
                200, Html("", "<form><input type=password></form><a href=/login>下一页</a>"),
                "Content-Type: text/html\r\n");
        return TLocalServer::Answer(200, Html("", "<p>talk</p>"), "Content-Type: text/html\r\n");
    });
    TTempFolder folder;
    WriteTestFile(folder.Path("c.txt"), "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tv\n");
    for (const std::string& cookies : {std::string(), folder.Path("c.txt")}) {
        TFetchOptions options = QuickOptions();
        options.CookiesFile = cookies;
        THttpClient client(options);
        TWalkOutcome walked = WalkThread(server.Url("/first"), client, {});
        EXPECT_EQ(walked.Pages, 2);
        EXPECT_EQ(walked.Login.rfind("page 2 looks like a login page (it has a password field) "
                                     "and holds no attachment page: ",
                                     0),
                  0u)
            << walked.Login;
        EXPECT_EQ(walked.ChineseLogin.rfind("第 2 页像是登录页（有密码框），没有附件页：", 0), 0u)
            << walked.ChineseLogin;
        if (cookies.empty()) {
            EXPECT_NE(walked.ChineseLogin.find("请选择从登录了论坛的浏览器导出的 cookies 文件"),
                      std::string::npos);
        } else {
            EXPECT_NE(walked.Login.find("the cookies of \"" + cookies + "\" did not log in"),
                      std::string::npos)
                << walked.Login;
            EXPECT_NE(walked.ChineseLogin.find("cookies 文件“" + cookies + "”没能登录"),
                      std::string::npos);
        }
        walked = WalkThread(server.Url("/talk"), client, {});
        EXPECT_EQ(walked.Login, "");
        EXPECT_EQ(walked.ChineseLogin, "");
    }
}

TEST(WalkCharsets, ChineseSetsBecomeUtf8) {
    // The same four bytes must read alike under both names, gbk and gb2312.
    EXPECT_EQ(ToUtf8("\xC4\xE3\xBA\xC3", "gbk"), "你好");
    EXPECT_EQ(ToUtf8("\xC4\xE3\xBA\xC3", "gb2312"), "你好");
    EXPECT_EQ(ToUtf8("\xA7\x41\xA6\x6E", "big5"), "你好");
    EXPECT_EQ(ToUtf8("abc\xFF", "utf-8"), "abc\xFF"); // as it is
    // Each byte 0xFF becomes a replacement character of its own, EF BF BD in UTF-8. The literals
    // are split before "b" because b is a hex digit and would be read into the escape.
    EXPECT_EQ(ToUtf8("a\xFF\xFF"
                     "b",
                     "gbk"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    // The name comes back in lower case although the page writes GBK; a page that names no set
    // gives an empty string.
    EXPECT_EQ(MetaCharset(Html("<meta charset=\"GBK\">", "")), "gbk");
    EXPECT_EQ(MetaCharset(Html("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=big5\">",
                               "")),
              "big5");
    EXPECT_EQ(MetaCharset(Html("", "")), "");
}

} // namespace
