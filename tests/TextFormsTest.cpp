// The forms of text the web hands over: told from a text's start, and undone by the filter
// that keeps the characters a block may hold, whatever pieces the text comes in.
#include <gtest/gtest.h>

#include <string>

#include "reading/TextForms.h"
#include "WebForms.h"

namespace {

TTextForm Form(TTextEncoding encoding, bool quotedPrintable, bool html) {
    TTextForm form;
    form.Encoding = encoding;
    form.QuotedPrintable = quotedPrintable;
    form.Html = html;
    return form;
}

// One filter takes the pieces in turn, so a tag, reference or escape left open at the end of one
// piece has to be remembered until the next Add. Finish settles what the end of the text cut
// short: "x=4" must come out as "x4".
std::string Filtered(const TTextForm& form, const std::vector<std::string_view>& pieces) {
    TAlphabetFilter filter(form);
    std::string out;
    for (std::string_view piece : pieces)
        filter.Add(piece, out);
    filter.Finish(out);
    return out;
}

struct TFilterCase {
    const char* Name;
    TTextForm Form;
    std::string Text;
    std::string Kept;
};

TEST(AlphabetFilter, UndoesEachFormInPiecesCutAnywhere) {
    const TTextForm html = Form(TTextEncoding::Utf8, false, true);
    const TTextForm quoted = Form(TTextEncoding::Utf8, true, false);
    const TFilterCase cases[] = {
        {"plain text", Form(TTextEncoding::Utf8, false, false), "a <b>&#47; =3D\r\n中", "ab473D"},
        {"numeric references", html, "a&#47;b&#x2B;c&#X2b;d&#43e&#0065;", "a/b+c+d+eA"},
        {"named references", html, "a&sol;b&plus;c&nbsp;d&amp;e&unknown;f", "a/b+cdef"},
        {"a name without its ;", html, "&nbspAB &amp x", "nbspABampx"},
        {"references that are none", html, "&#x;&#;&#xG &", "xxG"},
        {"a reference past the last code point", html, "&#99999999999999999999;A", "A"},
        {"tags", html, "p<br />q<wbr>r</td>s<div class=\"x\">t<?xml v?>u</>v", "pqrstuv"},
        {"script and style", html, "a<style>b{c}</style>d<SCRIPT>if(e<f)g</Script>h", "adh"},
        {"comments and declarations", html, "a<!-- b -- c -->d<!-->e<!DOCTYPE html>f<!--->g",
         "adefg"},
        {"a < that opens nothing", html, "a < b <3 c&d", "ab3cd"},
        {"soft line breaks", quoted, "ab=\r\ncd=\nef= \t\r\ngh=\rij", "abcdefghij"},
        {"escapes", quoted, "=41=4a=3D=E4=B8=AD=Z==42=", "AJZB"},
        {"an escape cut by the end", quoted, "x=4", "x4"},
        {"quoted-printable HTML", Form(TTextEncoding::Utf8, true, true),
         "=3Cbr=3E x&#47;<a href=3D\"y\">z</a>", "x/z"},
        {"hidden junk", html,
         "ab<font class=\"jammer\">x9+/ Q</font><br />cd<span style=\"DISPLAY: none;\">jk"
         "</span>\r\nef<span style='color:red;display :none'>1<span>2</span>3</span>gh",
         "abcdefgh"},
        {"hidden elements that hide nothing", html,
         "a<img style=\"display:none\">b<span style=\"display:none\"/>c<br class=jammer>d"
         "<input style=display:none>e",
         "abcde"},
        {"hidden content too long to be junk", html,
         "<div style=\"display:none\">" + std::string(kHiddenMost + 1, 'S') + "</div>x",
         std::string(kHiddenMost + 1, 'S') + "x"},
        {"a hidden element never closed", html, "a<span class=jammer>bc", "abc"},
        {"hiding in text or another attribute", html,
         "display:none jammer<a title=\"display:nothing\">a</a><b data-x=\"jam-mer\">b</b>",
         "displaynonejammerab"},
        {"UTF-16", Form(TTextEncoding::Utf16Le, false, false), Utf16("a/b+c 中\r\n𝄞d", true, true),
         "a/b+cd"},
        {"UTF-16 big-endian HTML", Form(TTextEncoding::Utf16Be, false, true),
         Utf16("<b>x</b>&#47;y", false, false), "x/y"},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string_view text = c.Text;
        EXPECT_EQ(Filtered(c.Form, {text}), c.Kept);
        for (size_t cut = 0; cut <= text.size(); ++cut)
            for (size_t second = cut; second <= text.size(); second += 3)
                ASSERT_EQ(Filtered(c.Form, {text.substr(0, cut), text.substr(cut, second - cut),
                                            text.substr(second)}),
                          c.Kept)
                    << cut << " " << second;
    }
}

struct TDetectCase {
    const char* Name;
    // A std::string and not a C string, because UTF-16 text holds zero bytes that would end a C
    // string early.
    std::string Start;
    TTextEncoding Encoding;
    bool QuotedPrintable, Html;
};

TEST(TextForm, IsToldFromTheStart) {
    using enum TTextEncoding;
    // Several rows mark a limit: "a < b & c" is plain text while "text<br />" is HTML, and the
    // words quoted-printable count in a transfer-encoding header but not in a sentence.
    const TDetectCase cases[] = {
        {"UTF-8", "中文 text, a < b & c\r\n", Utf8, false, false},
        {"UTF-16 by its mark", "\xFF\xFE", Utf16Le, false, false},
        {"UTF-16 big-endian by its mark", "\xFE\xFF", Utf16Be, false, false},
        {"UTF-16 by its zero bytes", Utf16("辛苦了 thanks", true, false), Utf16Le, false, false},
        {"UTF-16 big-endian by its zero bytes", Utf16("thanks", false, false), Utf16Be, false,
         false},
        {"UTF-16 HTML", Utf16("<p>x</p>", true, true), Utf16Le, false, true},
        {"MHTML", Mhtml("x"), Utf8, true, true},
        {"a quoted-printable header", "Content-Transfer-Encoding:  Quoted-Printable\r\n", Utf8,
         true, false},
        {"a quoted-printable header after a tab",
         "Content-Transfer-Encoding:\tquoted-printable\r\n", Utf8, true, false},
        {"the word alone", "quoted-printable is a MIME encoding", Utf8, false, false},
        {"a tag", "text<br />", Utf8, false, true},
        {"an end tag", "text</td>", Utf8, false, true},
        {"a named reference", "x &amp; y", Utf8, false, true},
        {"a numeric reference", "x&#47;", Utf8, false, true},
        {"lines quoted with a two-letter reference", "&gt; quoted\r\n&gt; more", Utf8, false, true},
        {"a two-letter reference alone", "a &lt; b", Utf8, false, true},
        {"a comment", "<!-- x", Utf8, false, true},
    };
    for (const TDetectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextForm form = DetectTextForm(c.Start);
        EXPECT_EQ(form.Encoding, c.Encoding);
        EXPECT_EQ(form.QuotedPrintable, c.QuotedPrintable);
        EXPECT_EQ(form.Html, c.Html);
    }
}

} // namespace
