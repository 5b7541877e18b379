// The reply form a thread page holds, found as a browser reads it, and sent as a browser
// sends it; and what a forum's answer to a reply says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/TError.h"
#include "walk/ForumAnswer.h"
#include "walk/ReplyForm.h"

namespace {

const std::string kPage = "https://bbs.example/forum/thread-1-1.html";

// The fields the form sends with text in its text field, as "name=value" lines.
std::string Sent(const TReplyForm& form, const std::string& text = "T") {
    std::string body = FormRequest(form, text, kPage).Body;
    std::string lines;
    for (std::size_t at = 0; at <= body.size();) {
        std::size_t end = std::min(body.find('&', at), body.size());
        lines += body.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return lines;
}

struct TFinderCase {
    const char* What;
    std::string Html;
    bool Found;
    std::string Action; // when found
    std::string Fields; // when found: what is sent, one "name=value" a line
};

void PrintTo(const TFinderCase& c, std::ostream* out) {
    *out << c.What;
}

class ReplyFormFinder : public testing::TestWithParam<TFinderCase> {};

TEST_P(ReplyFormFinder, FindsTheFormABrowserWouldSend) {
    const TFinderCase& c = GetParam();
    TFormSearch search = FindReplyForm(c.Html, kPage, "utf-8");
    ASSERT_EQ(search.Found, c.Found) << c.What;
    if (!c.Found)
        return;
    EXPECT_EQ(search.Form.Action, c.Action) << c.What;
    EXPECT_EQ(Sent(search.Form), c.Fields) << c.What;
}

const std::string kQuickReply =
    "<form method=\"post\" action=\"forum.php?mod=post&amp;action=reply&amp;tid=1\">"
    "<input type=\"hidden\" name=\"formhash\" value=\"ab12\">"
    "<textarea name=\"message\">\n</textarea>"
    "<button type=\"submit\" name=\"previewpost\" value=\"yes\">预览</button>"
    "<button type=\"submit\" name=\"replysubmit\" value=\"true\"><strong>发表回复</strong>"
    "</button></form>";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyFormFinder,
    testing::Values(
        TFinderCase{"a quick reply under a base: the action read against it, the reply button",
                    "<head><base href=\"/bbs/\"><base href=\"/other/\"></head>" + kQuickReply, true,
                    "https://bbs.example/bbs/forum.php?mod=post&action=reply&tid=1",
                    "formhash=ab12\nmessage=T\nreplysubmit=true\n"},
        TFinderCase{"no base: the action read against the page", kQuickReply, true,
                    "https://bbs.example/forum/forum.php?mod=post&action=reply&tid=1",
                    "formhash=ab12\nmessage=T\nreplysubmit=true\n"},
        TFinderCase{"an empty action is the page itself, whatever the base",
                    "<base href=\"/x/\"><form method=post action=\"\"><textarea name=m>"
                    "</textarea></form>",
                    true, kPage, "m=T\n"},
        TFinderCase{"a search form before it has no text field",
                    "<form action=\"/search\"><input name=q></form>" + kQuickReply, true,
                    "https://bbs.example/forum/forum.php?mod=post&action=reply&tid=1",
                    "formhash=ab12\nmessage=T\nreplysubmit=true\n"},
        TFinderCase{"a form on another host is left out",
                    "<form method=post action=\"https://evil.example/p\"><textarea name=m>"
                    "</textarea></form>",
                    false, "", ""},
        TFinderCase{"from https to plain http is another origin",
                    "<form method=post action=\"http://bbs.example/p\"><textarea name=m>"
                    "</textarea></form>",
                    false, "", ""},
        TFinderCase{"a form with only a preview button is none",
                    "<form method=post action=p><textarea name=m></textarea>"
                    "<input type=submit name=preview value=\"Preview\"></form>",
                    false, "", ""},
        TFinderCase{"a form inside a form is no form; the controls are the first one's",
                    "<form method=post action=a><input type=hidden name=h value=1>"
                    "<form action=b><textarea name=m></textarea></form>",
                    true, "https://bbs.example/forum/a", "h=1\nm=T\n"},
        TFinderCase{"disabled and unchecked controls are not sent; a box without a value is on",
                    "<form method=post action=a><input name=d value=1 disabled>"
                    "<input type=checkbox name=c1 checked><input type=checkbox name=c2 value=2>"
                    "<input type=radio name=r value=x><input type=radio name=r value=y checked>"
                    "<textarea name=m></textarea><textarea name=other disabled></textarea>"
                    "<input type=reset name=z><input type=button name=b value=1></form>",
                    true, "https://bbs.example/forum/a", "c1=on\nr=y\nm=T\n"},
        TFinderCase{"a list sends its chosen option, else its first; a multiple one each chosen",
                    "<form method=post action=a><select name=s><option>first one </option>"
                    "<option value=2>2</select><select name=t><option value=1>"
                    "<option value=2 selected></select><select name=u multiple>"
                    "<option value=1 selected><option value=2><option value=3 selected>"
                    "</select><textarea name=m></textarea></form>",
                    true, "https://bbs.example/forum/a", "s=first+one\nt=2\nu=1\nu=3\nm=T\n"},
        TFinderCase{"text areas in comments, scripts and titles are no fields",
                    "<!-- <form action=x><textarea name=no></textarea></form> -->"
                    "<script>var f='<form action=y><textarea name=no>';</script>"
                    "<form method=post action=a><title><textarea name=no></title>"
                    "<textarea name=m>&lt;old&gt;</textarea><textarea name=m2>a&amp;b</textarea>"
                    "</form>",
                    true, "https://bbs.example/forum/a", "m=T\nm2=a%26b\n"},
        TFinderCase{"a button's formaction is where the form goes",
                    "<form method=post action=a><textarea name=m></textarea>"
                    "<button formaction=\"/post/reply\" name=go value=1>Post reply</button>"
                    "</form>",
                    true, "https://bbs.example/post/reply", "m=T\ngo=1\n"},
        TFinderCase{"an image button sends where it was clicked",
                    "<form method=post action=a><textarea name=m></textarea>"
                    "<input type=image name=send src=s.png alt=\"发表\"></form>",
                    true, "https://bbs.example/forum/a", "m=T\nsend.x=0\nsend.y=0\n"},
        TFinderCase{"a login page is no reply form",
                    "<form method=post action=login><input name=user>"
                    "<input type=password name=pw></form>",
                    false, "", ""}),
    [](const testing::TestParamInfo<TFinderCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(ReplyFormFinder, TellsWhatStoodInPlaceOfAForm) {
    EXPECT_TRUE(FindReplyForm("<form action=/login><input type=password name=p></form>", kPage, "")
                    .Password);
    EXPECT_EQ(FindReplyForm("<form method=post action=//evil.example/><textarea name=m>"
                            "</textarea></form>",
                            kPage, "")
                  .Elsewhere,
              1);
    EXPECT_EQ(FindReplyForm("<form method=post><textarea name=m></textarea>"
                            "<button name=previewpost>预览</button></form>",
                            kPage, "")
                  .PreviewOnly,
              1);
}

TEST(ReplyFormFinder, TakesTheFormsCharacterSetBeforeThePages) {
    const std::string page = "<form method=post action=a accept-charset=\"GBK utf-8\">"
                             "<textarea name=m></textarea></form>";
    EXPECT_EQ(FindReplyForm(page, kPage, "utf-8").Form.Charset, "gbk");
    EXPECT_EQ(FindReplyForm(kQuickReply, kPage, "GB2312").Form.Charset, "gb2312");
    EXPECT_EQ(FindReplyForm(kQuickReply, kPage, "").Form.Charset, "utf-8");
}

TEST(ReplyFormFinder, DropsTheLineBreakAfterTheTextAreasTag) {
    TFormSearch search = FindReplyForm("<form method=post action=a><textarea name=m>"
                                       "</textarea><textarea name=n>\r\nkept\n</textarea></form>",
                                       kPage, "");
    ASSERT_TRUE(search.Found);
    EXPECT_EQ(search.Form.Fields[1].Value, "kept\n");
}

TEST(FormEncoding, UrlEncodesAsBrowsersDo) {
    std::vector<TFormField> fields{{"a b", "x*-._~+/\r\n"}, {"名", "\xBB\xD8"}};
    EXPECT_EQ(UrlEncodedFields(fields), "a+b=x*-._%7E%2B%2F%0D%0A&%E5%90%8D=%BB%D8");
}

TEST(FormEncoding, SendsTheFieldsInTheFormsCharacterSetWithCrLf) {
    TFormSearch search = FindReplyForm("<form method=post action=a>"
                                       "<input type=hidden name=subject value=\"回复\">"
                                       "<textarea name=m></textarea></form>",
                                       kPage, "gbk");
    ASSERT_TRUE(search.Found);
    TFormRequest request = FormRequest(search.Form, "one\ntwo\rthree\r\n", kPage);
    EXPECT_EQ(request.Body, "subject=%BB%D8%B8%B4&m=one%0D%0Atwo%0D%0Athree%0D%0A");
    EXPECT_EQ(request.ContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Referer, kPage);
    EXPECT_EQ(request.Url, "https://bbs.example/forum/a");
}

TEST(FormEncoding, WritesMultipartPartsByName) {
    std::vector<TFormField> fields{{"say \"hi\"", "a\r\nb"}, {"f", "", TFormField::File}};
    EXPECT_EQ(MultipartFields(fields, "XYZ"),
              "--XYZ\r\nContent-Disposition: form-data; name=\"say %22hi%22\"\r\n\r\na\r\nb\r\n"
              "--XYZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n\r\n--XYZ--\r\n");
}

TEST(FormEncoding, MultipartBoundaryIsInNoValue) {
    TFormSearch search = FindReplyForm("<form method=post enctype=multipart/form-data action=a>"
                                       "<textarea name=m></textarea></form>",
                                       kPage, "");
    ASSERT_TRUE(search.Found);
    TFormRequest request = FormRequest(search.Form, "----zolkattach", kPage);
    const std::string boundary = request.ContentType.substr(request.ContentType.find('=') + 1);
    EXPECT_EQ(request.ContentType.rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(boundary, "");
    EXPECT_EQ(request.Body.rfind("--" + boundary + "\r\n", 0), 0u);
    EXPECT_NE(request.Body.find("\r\n\r\n----zolkattach\r\n--" + boundary + "--\r\n"),
              std::string::npos);
}

TEST(FormEncoding, GetPutsTheFieldsInTheAddress) {
    TFormSearch search = FindReplyForm("<form action=\"post.php?old=1#x\"><input type=hidden "
                                       "name=t value=1><textarea name=m></textarea></form>",
                                       kPage, "");
    ASSERT_TRUE(search.Found);
    TFormRequest request = FormRequest(search.Form, "a b", kPage);
    EXPECT_EQ(request.Url, "https://bbs.example/forum/post.php?t=1&m=a+b");
    EXPECT_EQ(request.Body, "");
}

TEST(FormEncoding, RefusesBig5) {
    TFormSearch search = FindReplyForm(kQuickReply, kPage, "big5");
    ASSERT_TRUE(search.Found);
    EXPECT_THROW(FormRequest(search.Form, "x", kPage), TError);
}

struct TAnswerCase {
    std::string Html;
    TAnswerKind Kind;
    long Seconds;
};

void PrintTo(const TAnswerCase& c, std::ostream* out) {
    *out << c.Html;
}

class ForumAnswers : public testing::TestWithParam<TAnswerCase> {};

TEST_P(ForumAnswers, TellWhatTheyAre) {
    TForumAnswer answer = ReadForumAnswer(GetParam().Html, false);
    EXPECT_EQ(answer.Kind, GetParam().Kind) << GetParam().Html;
    EXPECT_EQ(answer.WaitSeconds, GetParam().Seconds) << GetParam().Html;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForumAnswers,
    testing::Values(
        TAnswerCase{"<p>抱歉，您两次发表间隔少于 15 秒，请稍候再发表</p>", TAnswerKind::TooSoon,
                    15},
        TAnswerCase{"<div>You must wait 30 seconds between posts.</div>", TAnswerKind::TooSoon, 30},
        TAnswerCase{"<p>This forum requires that you wait 60 sec between posts</p>",
                    TAnswerKind::TooSoon, 60},
        TAnswerCase{"<p>抱歉，您发帖太快了</p>", TAnswerKind::TooSoon, -1},
        TAnswerCase{"<p>您的帖子长度超过 10000 字节的限制</p>", TAnswerKind::TooLong, -1},
        TAnswerCase{"<p>The message is too long.</p>", TAnswerKind::TooLong, -1},
        TAnswerCase{"<p>您的帖子需要审核后才能显示</p>", TAnswerKind::Moderation, -1},
        TAnswerCase{"<p>Your post is awaiting approval by a moderator</p>", TAnswerKind::Moderation,
                    -1},
        TAnswerCase{"<p>请输入验证码</p>", TAnswerKind::Captcha, -1},
        TAnswerCase{"<form><input name=\"seccodeverify\"></form>", TAnswerKind::Captcha, -1},
        TAnswerCase{"<p>请先登录</p>", TAnswerKind::Login, -1},
        TAnswerCase{"<script>var t='15 秒';</script><p>表单已过期</p>", TAnswerKind::Unknown, -1}));

TEST(ForumAnswers, APasswordFieldIsALoginPage) {
    EXPECT_EQ(ReadForumAnswer("<p>hello</p>", true).Kind, TAnswerKind::Login);
}

TEST(ForumAnswers, TheMessageShownIsCleanedAndBounded) {
    TForumAnswer answer = ReadForumAnswer(
        "<p>" + std::string(1000, 'x') + " 审核\x1b[2J " + std::string(1000, 'y') + "</p>", false);
    EXPECT_EQ(answer.Kind, TAnswerKind::Moderation);
    EXPECT_LE(answer.Message.size(), kMostMessage);
    EXPECT_EQ(answer.Message.find('\x1b'), std::string::npos);
    EXPECT_NE(answer.Message.find("审核"), std::string::npos);
}

} // namespace
