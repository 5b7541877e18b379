// The reply form finder and a forum's answer read on pages built from chosen pieces: forms
// whose actions lead to the page's host, another host, plain http, a script or nowhere,
// under bases of every kind; forms inside forms; text areas inside and outside forms, in
// comments, scripts and titles, left open; inputs of every type, checked, disabled, with
// character references; lists and options; buttons that post, preview or say nothing, with
// their own actions; nesting of a chosen depth (up to 200,000 tags), attributes by the
// thousand, raw bytes between. Whatever the page: a form found sends to the page's own
// origin, without a fragment; its text field is a text area placed in the page; its button
// is none or one that does not preview; it holds no more controls than allowed; what it
// sends is no more than some times what the page held; the answer's message is bounded.
#include <set>

#include "FuzzCommon.h"
#include "PagePieces.h"
#include "walk/ForumAnswer.h"
#include "walk/ReplyForm.h"
#include "walk/WebAddress.h"

namespace {

const char* const kPage = kPiecedPageUrl;

class TPageBuilder : public TPiecedPage {
public:
    TPageBuilder(const std::uint8_t* data, std::size_t size) : TPiecedPage(data, size) {}

    bool TextNamePlaced(const std::string& name) const { return FTextNames.count(name) != 0; }

    static constexpr const char* kHidden = "hiddenarea";

private:
    void Step() override {
        switch (FProgram.Choose(12)) {
        case 0:
            FPage += "<form" + Method() + Enctype() + " action=\"" + Action() + "\">";
            break;
        case 1:
            FPage += "</form>";
            break;
        case 2:
            FPage += "<textarea name=\"" + TextName() + "\"" + Disabled() + ">" + Text() +
                     (FProgram.Byte() & 1 ? "</textarea>" : "");
            break;
        case 3:
            FPage +=
                "<input type=\"" +
                FProgram.Pick<std::string>({"hidden", "text", "checkbox", "radio", "file", "submit",
                                            "image", "password", "reset", "button", "HIDDEN", ""}) +
                "\" name=\"" +
                FProgram.Pick<std::string>({"formhash", "posttime", "a&amp;b", "名", ""}) +
                "\" value=\"" + Text() + "\"" + Disabled() +
                (FProgram.Byte() & 1 ? " checked" : "") + ">";
            break;
        case 4:
            FPage += Button();
            break;
        case 5: {
            std::string tag = FProgram.Pick<std::string>({"div", "span", "form", "b", "table"});
            FPage += Repeated("<" + tag + ">", Depth());
            break;
        }
        case 6:
            FPage += Base();
            break;
        case 7: {
            std::string around = FProgram.Pick<std::string>(
                {"<!--|-->", "<script>|</script>", "<title>|</title>", "<style>|", "<xmp>|</xmp>"});
            FPage += Around(around, std::string("<form method=post action=x><textarea name=\"") +
                                        kHidden + "\"></textarea>");
            break;
        }
        case 8:
            FPage +=
                "<select name=s" + std::string(FProgram.Byte() & 1 ? " multiple" : "") + ">" +
                Repeated("<option value=1" + std::string(FProgram.Byte() & 1 ? " selected" : "") +
                             ">" + Text(),
                         FProgram.Pick<std::size_t>({1, 3, 1000})) +
                (FProgram.Byte() & 1 ? "</select>" : "");
            break;
        case 9:
            FPage += RawBytes("=\"'<");
            break;
        case 10:
            FPage += "<input" + Repeated(" x=1", Depth()) + " type=hidden name=n value=v>";
            break;
        default:
            // Whole tags, so that no piece changes how the next one is read.
            FPage += FProgram.Pick<std::string>({"<>", "</>", "<!>", "<a href=\"x\">", "&#",
                                                 "&#x1F600;", "<form>", "<textarea>", "<button>"});
        }
    }

    std::string Method() {
        return FProgram.Pick<std::string>({"", " method=post", " method=GET", " method=dialog"});
    }

    std::string Enctype() {
        return FProgram.Pick<std::string>({"", " enctype=\"multipart/form-data\"",
                                           " enctype=text/plain", " accept-charset=gbk",
                                           " accept-charset=\"big5 utf-8\""});
    }

    std::string Action() {
        return FProgram.Pick<std::string>({"", "reply.php?tid=1&amp;x=2", "/post#frag",
                                           "https://bbs.example/p", "https://other.example/p",
                                           "http://bbs.example/p", "//other.example/p",
                                           "javascript:post()", "https://bbs.example:444/p",
                                           "HTTPS://BBS.EXAMPLE/q", "?a=1", "http://[::1"});
    }

    std::string Base() {
        return "<base href=\"" +
               FProgram.Pick<std::string>(
                   {"/bbs/", "https://other.example/", "../", "", "sub/", "http://bbs.example/"}) +
               "\">";
    }

    std::string TextName() {
        std::string name = FProgram.Pick<std::string>({"message", "t1", "回复", ""});
        if (!name.empty())
            FTextNames.insert(name);
        return name;
    }

    std::string Disabled() { return FProgram.Byte() % 4 == 0 ? " disabled" : ""; }

    std::string Text() {
        return FProgram.Pick<std::string>({"", "x", "a&amp;b", "&#0;", "&#xD800;", "\r\n", "回复",
                                           "&lt;textarea&gt;", std::string(300, 'y')});
    }

    std::string Button() {
        std::string kind = FProgram.Pick<std::string>(
            {"<button name=replysubmit value=true>发表回复</button>",
             "<button name=previewpost value=yes>预览</button>",
             "<button type=submit><span>Preview</span> post</button>",
             "<input type=submit name=preview value=Preview>",
             "<input type=submit name=go value=Go>", "<button type=button>Post</button>",
             "<button name=save formaction=\"https://other.example/s\">Post</button>",
             "<button name=draft>保存草稿</button>", "<input type=image name=img alt=发表>",
             "<button formaction=/elsewhere name=b>Send"});
        return kind;
    }

    std::set<std::string> FTextNames;
};

void CheckPage(const TPageBuilder& builder, const std::string& page) {
    for (const char* charset : {"utf-8", "gbk", ""}) {
        TFormSearch search = FindReplyForm(page, kPage, charset);
        if (!search.Found)
            continue;
        const TReplyForm& form = search.Form;
        FUZZ_CHECK(OriginOf(form.Action) == OriginOf(kPage));
        FUZZ_CHECK(form.Action.find('#') == std::string::npos);
        FUZZ_CHECK(form.Fields.size() <= kMostFormFields + 1);
        FUZZ_CHECK(form.Text < form.Fields.size());
        FUZZ_CHECK(form.Fields[form.Text].Kind == TFormField::Text);
        FUZZ_CHECK(builder.TextNamePlaced(form.Fields[form.Text].Name));
        FUZZ_CHECK(form.Button <= form.Fields.size());
        if (form.Button < form.Fields.size()) {
            const TFormField& button = form.Fields[form.Button];
            FUZZ_CHECK(button.Kind == TFormField::Button || button.Kind == TFormField::ImageButton);
            FUZZ_CHECK(!SaysNotPosting(button.Name + " " + button.Value));
        }
        if (form.Charset.rfind("big5", 0) == 0)
            continue;
        TFormRequest request = FormRequest(form, "ZOLKAttM page\r\n", kPage);
        FUZZ_CHECK(OriginOf(request.Url) == OriginOf(kPage));
        // Every byte of the page is in one field at most, escaped to three, a line break
        // to six; each field adds its name's header.
        FUZZ_CHECK(request.Body.size() + request.Url.size() <=
                   6 * (page.size() + 64) + 256 * (form.Fields.size() + 2));
    }
    TForumAnswer answer = ReadForumAnswer(page, false);
    FUZZ_CHECK(answer.Message.size() <= kMostMessage * 3);
    FUZZ_CHECK(VisibleText(page, 1000).size() <= 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return CheckPiecedPage<TPageBuilder>(data, size, CheckPage);
}
