// The thread walk's readers of what a forum serves: the next-page link of a page, the
// addresses it is read against, and the character sets forums use.
#include <gtest/gtest.h>

#include <string>

#include "HttpClient.h"
#include "NextLink.h"

namespace {

// The address has a path of two parts and a query, so each kind of relative link resolves
// differently: "?page=3" replaces the query, "p3" replaces the 7, and "/thread/7?page=3" replaces
// both path and query.
const std::string kPage = "https://bbs.example/thread/7?page=2";

std::string Html(const std::string& head, const std::string& body) {
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

TEST(NextLink, IsFoundInEveryStyleForumsUse) {
    const struct {
        const char* Name;
        std::string Html;
        // Empty when the page must yield no next link.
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
        // What is no next page.
        {"previous", Html("", "<a href=\"p1\">上一页</a><a class=\"prev\" href=\"p1\">‹</a>"), ""},
        {"a word containing next", Html("", "<a href=\"x\">Nextcloud</a>"), ""},
        {"script", Html("", "<a href=\"javascript:go(3)\">下一页</a>"), ""},
        {"in-page", Html("", "<a href=\"#\">下一页</a>"), ""},
        {"another scheme", Html("", "<a href=\"ftp://bbs.example/p3\">下一页</a>"), ""},
        {"no link at all", Html("", "<p>下一页</p>"), ""},
        {"not HTML", "\x01\x02<<<a href=\"", ""},
    };
    // EXPECT lets the loop go on after a failure, so the name is needed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(FindNextLink(c.Html, kPage), c.Next) << c.Name;
}

TEST(NextLink, ALargePageIsReadAtItsStartAndItsEnd) {
    // 10 << 20 is 10,485,760 bytes of text without a tag. The link stands behind it, so a reader
    // that stopped after the first part of the page would find nothing.
    std::string filler(10 << 20, 'x');
    EXPECT_EQ(FindNextLink(Html("", "<p>" + filler + "</p><a href=\"p3\">下一页</a>"), kPage),
              "https://bbs.example/thread/p3");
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
