// The next-link finder on pages built from chosen pieces, deep and wide: nesting of a chosen
// depth (up to 200,000 tags), numbered formatting tags left open, anchors with many
// attributes, titles and aria-labels, anchors deep inside nesting, long runs of blanks in an
// anchor's text, links, bases, anchors inside comments, scripts and text areas, raw bytes
// between (without '=' or quotes, so that no address comes from them). Whatever the page,
// the finder returns no address or one that some href placed in the page resolves to against
// the page's address or a base placed in it (other hosts among them: the walk, not the
// finder, keeps to the host), and the outline the parser reads is never much longer than the
// page.
#include <set>

#include "FuzzCommon.h"
#include "PagePieces.h"
#include "walk/HttpClient.h"
#include "walk/NextLink.h"
#include "walk/PageCharset.h"
#include "walk/PageOutline.h"
#include "walk/WebAddress.h"

namespace {

const char* const kBase = kPiecedPageUrl;

class TPageBuilder : public TPiecedPage {
public:
    TPageBuilder(const std::uint8_t* data, std::size_t size) : TPiecedPage(data, size) {}

    // Where the hrefs placed lead, read against the page's address or any base placed.
    std::set<std::string> Targets() const {
        std::set<std::string> targets;
        for (const std::string& href : FHrefs)
            for (const std::string& base : FBases)
                if (std::string resolved = ResolveUrl(base, href); !resolved.empty())
                    targets.insert(resolved);
        return targets;
    }

private:
    void Step() override {
        switch (FProgram.Choose(11)) {
        case 0: {
            std::string tag = FProgram.Pick<std::string>(
                {"div", "span", "b", "i", "table", "p", "font", "li", "svg", "select"});
            std::size_t depth = Depth();
            FPage += Repeated("<" + tag + ">", depth);
            if (FProgram.Byte() & 1)
                FPage += Repeated("</" + tag + ">", depth);
            break;
        }
        case 1:
            FPage += Anchor(Text());
            break;
        case 2:
            FPage += "<link" + Rel() + " href=\"" + Href() + "\">";
            break;
        case 3:
            FPage += RawBytes("=\"'");
            break;
        case 4: {
            std::string around = FProgram.Pick<std::string>({"<!--|-->", "<script>|</script>",
                                                             "<textarea>|</textarea>",
                                                             "<style>|</STYLE>", "<title>|"});
            FPage += Around(around, Anchor(Text()));
            break;
        }
        case 5: {
            std::size_t depth = Depth();
            FPage += Repeated("<span>", depth) + Anchor(Text()) + Repeated("</span>", depth);
            break;
        }
        case 6: {
            std::size_t count = Depth();
            for (std::size_t i = 0; i < count; ++i)
                FPage += "<b id=" + std::to_string(i) + ">";
            break;
        }
        case 7:
            FPage += Anchor(std::string(Depth(), FProgram.Pick({' ', '\n', '\xA0'})) + Text());
            break;
        case 9:
            FPage += Base();
            break;
        case 10:
            FPage += Anchor(FProgram.Pick<std::string>({"&gt;", "»", "&rsaquo;", "1", "Last »"}),
                            Said());
            break;
        default:
            FPage += "<a href=\"" + Href() + "\"" + Repeated(" x=1", Depth()) + ">" + Text();
        }
    }

    // An href from the table, noted as a browser reads it.
    std::string Href() {
        std::string href = FProgram.Pick<std::string>(
            {"?page=2", "/t/1?page=3", "p4.html#x", "https://bbs.example/t/1?page=5",
             "//other.example/p", "javascript:next()", "#", "", "ftp://bbs.example/p",
             "http://[::1", "forum.php?tid=1&amp;page=6", "HTTPS://BBS.EXAMPLE/p7",
             "http://127.0.0.1:8080/p8"});
        std::string read = href;
        for (std::size_t at = read.find("&amp;"); at != std::string::npos; at = read.find("&amp;"))
            read.replace(at, 5, "&");
        FHrefs.insert(read);
        return href;
    }

    // A base from the table, noted where it leads read against the page.
    std::string Base() {
        std::string href = FProgram.Pick<std::string>({"/bbs/", "https://bbs.example/forum/", "../",
                                                       "//other.example/x/", "", "sub",
                                                       "javascript:void(0)", "ftp://bbs.example/"});
        if (std::string resolved = ResolveUrl(kBase, href); !resolved.empty())
            FBases.insert(resolved);
        return FProgram.Byte() & 1 ? "<base href=\"" + href + "\">" : "<base target=\"_top\">";
    }

    std::string Said() {
        return FProgram.Pick<std::string>(
            {"", " title=\"下一页 - 结果从 11 到 20，共 120 条\"", " title=\"Next Page - Results\"",
             " aria-label=\"Next\"", " title=\"Last Page - Results\"", " aria-label='下一页'"});
    }

    std::string Rel() {
        return FProgram.Pick<std::string>(
            {"", " rel=\"next\"", " rel=\"prev\"", " rel='nofollow next'", " REL=NEXT"});
    }

    std::string Text() {
        return FProgram.Pick<std::string>({"下一页", "下页", "Next", "&rsaquo;", "»", "上一页", "2",
                                           "", "<b>next</b>", "下<i>一</i>页", " [ next ] "});
    }

    std::string Anchor(const std::string& text, const std::string& said = "") {
        std::string klass = FProgram.Pick<std::string>(
            {"", " class=\"nxt\"", " class=\"next page\"", " class=\"prev\"", " class=pg_next"});
        std::string attributes = Repeated(" data-n=\"v\"", FProgram.Byte() & 1 ? Depth() : 0);
        std::string anchor = "<a" + attributes + Rel() + klass + said + " href=\"" + Href() + "\"";
        if (FProgram.Byte() & 1)
            anchor += " href=\"" + Href() + "\""; // a second one, which no browser reads
        anchor += ">" + text;
        return FProgram.Byte() & 1 ? anchor + "</a>" : anchor;
    }

    std::set<std::string> FHrefs;
    std::set<std::string> FBases{kBase};
};

void CheckPage(const TPageBuilder& builder, const std::string& page) {
    std::string next = FindNextLink(page, kBase);
    if (!next.empty()) {
        FUZZ_CHECK(!OriginOf(next).empty());
        FUZZ_CHECK(next.find('#') == std::string::npos);
        FUZZ_CHECK(builder.Targets().count(next) == 1);
    }
    MetaCharset(page);
    std::size_t outline = 0;
    OutlinePage(page, [&](std::string_view piece) {
        FUZZ_CHECK(piece.size() <= kOutlineMostPiece);
        outline += piece.size();
        return true;
    });
    FUZZ_CHECK(outline <= kOutlineGrowth * page.size() + kOutlineSlack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return CheckPiecedPage<TPageBuilder>(data, size, CheckPage);
}
