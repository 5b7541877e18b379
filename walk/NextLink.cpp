/*
 * Finds a page's link to the next page and the character set a page or a Content-Type value names.
 * The HTML is parsed by gumbo into a tree that lives only while a callback walks it, so the walks
 * copy what they find into strings. The link search fills three slots in a single walk, each
 * keeping its first usable href, and the slots are then tried in order of how plainly they say
 * next. The two character set functions share one reading of "charset=", so a header and a page's
 * meta element are understood alike.
 */
#include "NextLink.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "HttpClient.h"

namespace {

// The cast to unsigned char is needed: a byte of UTF-8 text above 0x7F can be negative as a char,
// and tolower is undefined for such a value.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value returned belongs to gumbo's tree, so it must be copied before WithDocument destroys
// the tree. Null means the element lacks the attribute, which callers must allow for.
const char* Attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute != nullptr ? attribute->value : nullptr;
}

// Whether the space-separated list holds the word.
bool ListHolds(const char* list, const std::string& word) {
    if (list == nullptr)
        return false;
    // Whole words are compared, so rel="nofollow next" matches and rel="nextish" does not.
    std::istringstream words(Lower(list));
    std::string each;
    while (words >> each)
        if (each == word)
            return true;
    return false;
}

// A class that says next: "next", "nxt", or a word of it joined by - or _ ("page-next").
bool ClassSaysNext(const char* list) {
    if (list == nullptr)
        return false;
    std::istringstream words(Lower(list));
    std::string each;
    while (words >> each) {
        if (each == "next" || each == "nxt")
            return true;
        // These are looked for anywhere in the word: "page-next" holds "-next" and "next-page"
        // holds "next-", while "nextpage" holds none of them.
        for (const char* part : {"-next", "_next", "next-", "next_", "-nxt", "nxt-"})
            if (each.find(part) != std::string::npos)
                return true;
    }
    return false;
}

// Gathers the text below a node in document order, so a label split by markup, as in
// <a><b>Ne</b>xt</a>, still reads "Next".
void AppendText(const GumboNode& node, std::string& text) {
    if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE) {
        text += node.v.text.text;
        return;
    }
    if (node.type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector& children = node.v.element.children;
    // The limit is tested before each child, so one long text node may pass 200 bytes; it only
    // stops an anchor wrapped around much content from being gathered whole.
    for (unsigned i = 0; i < children.length && text.size() < 200; ++i)
        AppendText(*static_cast<const GumboNode*>(children.data[i]), text);
}

// The anchor's text, blanks and the arrows around it taken off, lower case.
std::string Bare(std::string text) {
    text = Lower(text);
    // Marks are byte strings because the arrows and the no-break space take several bytes in
    // UTF-8. "[Next ›]" becomes "next", and "next page" becomes "nextpage", which is why that
    // spelling is in TextSaysNext's list.
    for (const char* mark : {"\xC2\xA0", "\xE2\x80\xBA", "\xC2\xBB", "\xE2\x86\x92", ">", " ", "\t",
                             "\r", "\n", "[", "]", "(", ")"}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, std::char_traits<char>::length(mark));
    }
    return text;
}

bool TextSaysNext(const std::string& text) {
    std::string bare = Bare(text);
    if (bare.empty()) {
        // Nothing but an arrow: "›" or "»".
        std::string trimmed = text;
        trimmed.erase(
            std::remove_if(trimmed.begin(), trimmed.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            trimmed.end());
        // Only these two arrows count when they stand alone. A lone ">" or "→" also leaves Bare
        // empty but is not taken for a next link.
        return trimmed == "\xE2\x80\xBA" || trimmed == "\xC2\xBB";
    }
    // The whole label must equal a word, so a thread title that merely contains "next" is not
    // mistaken for the link.
    for (const char* word : {"下一页", "下页", "下一頁", "下頁", "next", "nextpage"})
        if (bare == word)
            return true;
    return false;
}

// Turns away hrefs that lead to no other page. Visit asks this before filling a slot, since a
// placeholder such as "#" would otherwise hold the slot against a real link further on.
bool UsableHref(const char* href) {
    if (href == nullptr || href[0] == '\0' || href[0] == '#')
        return false;
    std::string lower = Lower(href);
    return lower.rfind("javascript:", 0) != 0;
}

// The first usable href of each kind as the page wrote it, not yet resolved; an empty string means
// none found so far.
struct TCandidates {
    std::string LinkRel, AnchorRel, Named;
};

// Walks the tree in document order. The depth limit bounds the recursion, so deeply nested markup
// cannot exhaust the stack; what lies deeper is not searched.
void Visit(const GumboNode& node, TCandidates& found, int depth) {
    if (node.type != GUMBO_NODE_ELEMENT || depth > 400)
        return;
    const GumboElement& element = node.v.element;
    const char* href = Attribute(element, "href");
    if (element.tag == GUMBO_TAG_LINK && found.LinkRel.empty() &&
        ListHolds(Attribute(element, "rel"), "next") && UsableHref(href))
        found.LinkRel = href;
    if (element.tag == GUMBO_TAG_A && UsableHref(href)) {
        if (found.AnchorRel.empty() && ListHolds(Attribute(element, "rel"), "next"))
            found.AnchorRel = href;
        // Once a named link is held, the text of later anchors is no longer gathered.
        if (found.Named.empty()) {
            std::string text;
            AppendText(node, text);
            if (TextSaysNext(text) || ClassSaysNext(Attribute(element, "class")))
                found.Named = href;
        }
    }
    for (unsigned i = 0; i < element.children.length; ++i)
        Visit(*static_cast<const GumboNode*>(element.children.data[i]), found, depth + 1);
}

// Parses html (no error list kept) and hands work the document.
template <typename TWork>
void WithDocument(std::string_view html, TWork work) {
    GumboOptions options = kGumboDefaultOptions;
    // Only the tree is used, so a badly formed page does not make gumbo store its parse errors.
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    work(*output->root);
    gumbo_destroy_output(&options, output);
}

// A page is parsed whole up to this size; of a larger one, its start (where <link> stands)
// and its end (where the page links are), so that the parser's tree stays small.
constexpr size_t kParsedWhole = size_t(8) << 20;
constexpr size_t kParsedStart = size_t(1) << 20;
// Must stay no larger than kParsedWhole, or the subtraction in FindNextLink could wrap around.
constexpr size_t kParsedEnd = size_t(4) << 20;

// Stops at the first meta element that yields a name; one with an empty charset leaves the search
// going.
void FindCharset(const GumboNode& node, std::string& charset, int depth) {
    if (node.type != GUMBO_NODE_ELEMENT || !charset.empty() || depth > 400)
        return;
    const GumboElement& element = node.v.element;
    if (element.tag == GUMBO_TAG_META) {
        if (const char* named = Attribute(element, "charset")) {
            charset = Lower(named);
        } else if (const char* content = Attribute(element, "content");
                   content != nullptr &&
                   Lower(Attribute(element, "http-equiv") ? Attribute(element, "http-equiv")
                                                          : "") == "content-type") {
            charset = ContentTypeCharset(content);
        }
        // A meta element has no children, so there is nothing below it to search.
        return;
    }
    for (unsigned i = 0; i < element.children.length && charset.empty(); ++i)
        FindCharset(*static_cast<const GumboNode*>(element.children.data[i]), charset, depth + 1);
}

} // namespace

std::string FindNextLink(const std::string& html, const std::string& pageUrl) {
    TCandidates found;
    auto visit = [&](const GumboNode& root) { Visit(root, found, 0); };
    std::string_view whole(html);
    if (whole.size() <= kParsedWhole) {
        WithDocument(whole, visit);
    } else {
        // Both parts fill the same slots, so a link in the start wins over one of its kind in the
        // end. Of a 10 MiB page the first 1 MiB and the last 4 MiB are parsed.
        WithDocument(whole.substr(0, kParsedStart), visit);
        WithDocument(whole.substr(whole.size() - kParsedEnd), visit);
    }
    // A candidate that does not resolve to a web address, such as a mailto: link, gives way to the
    // next kind.
    for (const std::string* href : {&found.LinkRel, &found.AnchorRel, &found.Named})
        if (!href->empty())
            if (std::string url = ResolveUrl(pageUrl, *href); !url.empty())
                return url;
    return "";
}

std::string ContentTypeCharset(const std::string& contentType) {
    std::string lower = Lower(contentType);
    size_t at = lower.find("charset=");
    if (at == std::string::npos)
        return "";
    // Skips the 8 characters of "charset=". Quotes go first, then the name ends at a semicolon or
    // blank: from charset="GBK"; x=1 comes "gbk".
    std::string charset = lower.substr(at + 8);
    charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    return charset.substr(0, charset.find_first_of("; \t"));
}

std::string MetaCharset(const std::string& html) {
    // The character set is named near the start; the rest of a large page is not parsed
    // for it.
    std::string_view head = std::string_view(html).substr(0, 4096);
    std::string charset;
    WithDocument(head, [&](const GumboNode& root) { FindCharset(root, charset, 0); });
    return charset;
}
