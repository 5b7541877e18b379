// The thread walk's readers of what a forum serves: the next-page link of a page, the
// addresses it is read against, and the character sets forums use.
#include <gtest/gtest.h>

#include <string>

#include "HttpClient.h"
#include "NextLink.h"
#include "PageOutline.h"

namespace {

const std::string kPage = "https://bbs.example/thread/7?page=2";

std::string Html(const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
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
        {"›", Html("", "<a href=\"p3\">&rsaquo;</a>"), "https://bbs.example/thread/p3"},
        {"»", Html("", "<a href=\"p3\">»</a>"), "https://bbs.example/thread/p3"},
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
        {"script", Html("", "<a href=\"javascript:go(3)\">下一页</a>"), ""},
        {"in-page", Html("", "<a href=\"#\">下一页</a>"), ""},
        {"another scheme", Html("", "<a href=\"ftp://bbs.example/p3\">下一页</a>"), ""},
        {"no link at all", Html("", "<p>下一页</p>"), ""},
        {"not HTML", "\x01\x02<<<a href=\"", ""},
        {"in a comment", Html("", "<!-- <a href=\"p9\">下一页</a> -->"), ""},
        {"in a script", Html("<script>var s = '<a href=\"p9\">下一页</a>';</script>", ""), ""},
        {"in a text area", Html("", "<textarea><a href=\"p9\">下一页</a></textarea>"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindNextLink(c.Html, kPage), c.Next) << c.Name;
}

TEST(NextLink, ALargePageIsReadAtItsStartAndItsEnd) {
    std::string filler(10 << 20, 'x');
    EXPECT_EQ(FindNextLink(Html("", "<p>" + filler + "</p><a href=\"p3\">下一页</a>"), kPage),
              "https://bbs.example/thread/p3");
}

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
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
    const std::string page = "<html><head><title>t <a></title><meta charset=gbk></head><body>"
                             "<div class=\"a\"><a rel=next href='p\"3' id=x><span>下 一</span>"
                             "\n\n页</a><p>talk</p><link rel=next href=p4></div>";
    std::string outline;
    OutlinePage(page, [&](std::string_view piece) {
        outline += piece;
        return true;
    });
    EXPECT_EQ(outline, "<meta charset=\"gbk\"><a href=\"p&quot;3\" rel=\"next\">下 一 页</a>"
                       "<link href=\"p4\" rel=\"next\">");

    const std::string many = Repeated("<p><a href=\"/thread/7?page=3\">下一页</a></p>", 100000);
    std::size_t pieces = 0, total = 0;
    OutlinePage(many, [&](std::string_view piece) {
        EXPECT_LE(piece.size(), kOutlinePiece + 1024);
        ++pieces;
        total += piece.size();
        return true;
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_LE(total, many.size() * kOutlineGrowth + kOutlineSlack);
}

TEST(WalkAddresses, OriginsAndResolving) {
    EXPECT_EQ(OriginOf("HTTPS://BBS.Example/a?b"), "https://bbs.example");
    EXPECT_EQ(OriginOf("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
    EXPECT_EQ(OriginOf("file:///etc/passwd"), "");
    EXPECT_EQ(OriginOf("not an address"), "");
    EXPECT_EQ(ResolveUrl(kPage, "//other.example/p"), "https://other.example/p");
    EXPECT_EQ(ResolveUrl(kPage, "../up"), "https://bbs.example/up");
    EXPECT_EQ(ResolveUrl(kPage, "file:///etc/passwd"), "");
}

TEST(WalkCharsets, ChineseSetsBecomeUtf8) {
    EXPECT_EQ(ToUtf8("\xC4\xE3\xBA\xC3", "gbk"), "你好");
    EXPECT_EQ(ToUtf8("\xC4\xE3\xBA\xC3", "gb2312"), "你好");
    EXPECT_EQ(ToUtf8("\xA7\x41\xA6\x6E", "big5"), "你好");
    EXPECT_EQ(ToUtf8("abc\xFF", "utf-8"), "abc\xFF"); // as it is
    EXPECT_EQ(ToUtf8("a\xFF\xFF"
                     "b",
                     "gbk"),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(MetaCharset(Html("<meta charset=\"GBK\">", "")), "gbk");
    EXPECT_EQ(MetaCharset(Html("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=big5\">",
                               "")),
              "big5");
    EXPECT_EQ(MetaCharset(Html("", "")), "");
}

} // namespace
