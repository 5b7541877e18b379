#include "NextLink.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "PageMarkup.h"
#include "WebAddress.h"

namespace {

// Whether the space-separated list holds the word.
bool ListHolds(const char* list, const std::string& word) {
    if (list == nullptr)
        return false;
    std::istringstream words(LowerAscii(list));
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
    std::istringstream words(LowerAscii(list));
    std::string each;
    while (words >> each) {
        if (each == "next" || each == "nxt")
            return true;
        for (const char* part : {"-next", "_next", "next-", "next_", "-nxt", "nxt-"})
            if (each.find(part) != std::string::npos)
                return true;
    }
    return false;
}

// The text of the anchor's subtree in document order, up to about kMostAnchorText bytes;
// without recursion, as a page's nesting is a stranger's to choose.
constexpr std::size_t kMostAnchorText = 200;

std::string TextOf(const GumboNode& anchor) {
    std::string text;
    std::vector<const GumboNode*> pending{&anchor};
    while (!pending.empty() && text.size() < kMostAnchorText) {
        const GumboNode& node = *pending.back();
        pending.pop_back();
        if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE) {
            text += node.v.text.text;
        } else if (node.type == GUMBO_NODE_ELEMENT) {
            const GumboVector& children = node.v.element.children;
            for (unsigned i = children.length; i-- > 0;)
                pending.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
    }
    return text;
}

// The anchor's text lower case, with blanks and the arrows around it taken off, in one pass.
std::string Bare(const std::string& text) {
    static constexpr std::string_view kMarks[] = {"\xC2\xA0", "\xE2\x80\xBA",
                                                  "\xC2\xBB", "\xE2\x86\x92",
                                                  ">",        " ",
                                                  "\t",       "\r",
                                                  "\n",       "[",
                                                  "]",        "(",
                                                  ")"};
    std::string lower = LowerAscii(text), bare;
    std::string_view rest(lower);
    while (!rest.empty()) {
        bool mark = false;
        for (std::string_view each : kMarks)
            if (rest.substr(0, each.size()) == each) {
                rest.remove_prefix(each.size());
                mark = true;
                break;
            }
        if (!mark) {
            bare += rest.front();
            rest.remove_prefix(1);
        }
    }
    return bare;
}

// The part of a text before a dash set off by blanks, where a title goes on to say more
// ("Next Page - Results 11 to 20 of 120", "下一页 - 结果从 11 到 20，共 120 条").
std::string_view Lead(std::string_view text) {
    std::size_t end = text.size();
    for (std::string_view dash : {" - ", " \xE2\x80\x93 ", " \xE2\x80\x94 "})
        end = std::min(end, text.find(dash));
    return text.substr(0, end);
}

// Whether an anchor's text, title or aria-label says next: bare, or before a dash, one of
// the words forums write. An arrow alone ("›", "»", ">") says nothing: a row of page
// numbers ends in "»" to its last page.
bool SaysNext(std::string_view text) {
    std::string bare = Bare(std::string(Lead(text.substr(0, kMostAnchorText))));
    for (const char* word :
         {"下一页", "下页", "下一頁", "下頁", "后页", "後頁", "next", "nextpage", "gotonextpage"})
        if (bare == word)
            return true;
    return false;
}

bool AttributeSaysNext(const GumboElement& element, const char* name) {
    const char* value = Attribute(element, name);
    return value != nullptr && SaysNext(value);
}

bool UsableHref(const char* href) {
    if (href == nullptr || href[0] == '\0' || href[0] == '#')
        return false;
    std::string lower = LowerAscii(href);
    return lower.rfind("javascript:", 0) != 0;
}

struct TCandidates {
    std::string LinkRel, AnchorRel, Named;
    // The first <base href>, which every relative address of the page is read against.
    bool HasBase = false;
    std::string Base;
};

void Look(const GumboElement& element, const GumboNode& node, TCandidates& found) {
    const char* href = Attribute(element, "href");
    if (element.tag == GUMBO_TAG_BASE && !found.HasBase && href != nullptr) {
        found.HasBase = true;
        found.Base = href;
    }
    if (element.tag == GUMBO_TAG_LINK && found.LinkRel.empty() &&
        ListHolds(Attribute(element, "rel"), "next") && UsableHref(href))
        found.LinkRel = href;
    if (element.tag == GUMBO_TAG_A && UsableHref(href)) {
        if (found.AnchorRel.empty() && ListHolds(Attribute(element, "rel"), "next"))
            found.AnchorRel = href;
        if (found.Named.empty() &&
            (ClassSaysNext(Attribute(element, "class")) || SaysNext(TextOf(node)) ||
             AttributeSaysNext(element, "title") || AttributeSaysNext(element, "aria-label")))
            found.Named = href;
    }
}

} // namespace

std::string FindNextLink(const std::string& html, const std::string& pageUrl) {
    TCandidates found;
    WithOutline(html, [&](const GumboNode& root) {
        EachElement(root, [&](const GumboElement& element, const GumboNode& node) {
            Look(element, node, found);
            return true;
        });
        // Nothing comes before a <link rel="next">, once the base it is read against is known.
        return found.LinkRel.empty() || !found.HasBase;
    });
    // As a browser reads it: the base read against the page's own address, which stands
    // where the base does not make one.
    std::string base = found.HasBase ? ResolveUrl(pageUrl, found.Base) : "";
    if (base.empty())
        base = pageUrl;
    for (const std::string* href : {&found.LinkRel, &found.AnchorRel, &found.Named})
        if (!href->empty())
            if (std::string url = ResolveUrl(base, *href); !url.empty())
                return url;
    return "";
}
