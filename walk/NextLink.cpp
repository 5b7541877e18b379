#include "NextLink.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "HttpClient.h"
#include "PageOutline.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* Attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute != nullptr ? attribute->value : nullptr;
}

// Whether the space-separated list holds the word.
bool ListHolds(const char* list, const std::string& word) {
    if (list == nullptr)
        return false;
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
    std::string lower = Lower(text), bare;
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

bool TextSaysNext(const std::string& text) {
    std::string bare = Bare(text);
    if (bare.empty()) {
        // Nothing but an arrow: "›" or "»".
        std::string trimmed = text;
        trimmed.erase(
            std::remove_if(trimmed.begin(), trimmed.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            trimmed.end());
        return trimmed == "\xE2\x80\xBA" || trimmed == "\xC2\xBB";
    }
    for (const char* word : {"下一页", "下页", "下一頁", "下頁", "next", "nextpage"})
        if (bare == word)
            return true;
    return false;
}

bool UsableHref(const char* href) {
    if (href == nullptr || href[0] == '\0' || href[0] == '#')
        return false;
    std::string lower = Lower(href);
    return lower.rfind("javascript:", 0) != 0;
}

struct TCandidates {
    std::string LinkRel, AnchorRel, Named;
};

void Look(const GumboElement& element, const GumboNode& node, TCandidates& found) {
    const char* href = Attribute(element, "href");
    if (element.tag == GUMBO_TAG_LINK && found.LinkRel.empty() &&
        ListHolds(Attribute(element, "rel"), "next") && UsableHref(href))
        found.LinkRel = href;
    if (element.tag == GUMBO_TAG_A && UsableHref(href)) {
        if (found.AnchorRel.empty() && ListHolds(Attribute(element, "rel"), "next"))
            found.AnchorRel = href;
        if (found.Named.empty() &&
            (ClassSaysNext(Attribute(element, "class")) || TextSaysNext(TextOf(node))))
            found.Named = href;
    }
}

// Every element of the tree in document order, without recursion.
template <typename TLook>
void EachElement(const GumboNode& root, TLook look) {
    std::vector<const GumboNode*> pending{&root};
    while (!pending.empty()) {
        const GumboNode& node = *pending.back();
        pending.pop_back();
        if (node.type != GUMBO_NODE_ELEMENT)
            continue;
        if (!look(node.v.element, node))
            return;
        const GumboVector& children = node.v.element.children;
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
}

// Parses the outline of html piece by piece (no error list kept), handing work each piece's
// document until it returns false.
template <typename TWork>
void WithOutline(std::string_view html, TWork work) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    OutlinePage(html, [&](std::string_view piece) {
        GumboOutput* output = gumbo_parse_with_options(&options, piece.data(), piece.size());
        bool more = work(*output->root);
        gumbo_destroy_output(&options, output);
        return more;
    });
}

} // namespace

std::string FindNextLink(const std::string& html, const std::string& pageUrl) {
    TCandidates found;
    WithOutline(html, [&](const GumboNode& root) {
        EachElement(root, [&](const GumboElement& element, const GumboNode& node) {
            Look(element, node, found);
            return true;
        });
        return found.LinkRel.empty(); // nothing comes before a <link rel="next">
    });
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
    std::string charset = lower.substr(at + 8);
    charset.erase(std::remove(charset.begin(), charset.end(), '"'), charset.end());
    return charset.substr(0, charset.find_first_of("; \t"));
}

std::string MetaCharset(const std::string& html) {
    // The character set is named near the start; the rest of a large page is not read for
    // it.
    std::string charset;
    WithOutline(std::string_view(html).substr(0, 4096), [&](const GumboNode& root) {
        EachElement(root, [&](const GumboElement& element, const GumboNode&) {
            if (element.tag != GUMBO_TAG_META)
                return true;
            if (const char* named = Attribute(element, "charset")) {
                charset = Lower(named);
            } else if (const char* content = Attribute(element, "content");
                       content != nullptr && Attribute(element, "http-equiv") != nullptr &&
                       Lower(Attribute(element, "http-equiv")) == "content-type") {
                charset = ContentTypeCharset(content);
            }
            return charset.empty();
        });
        return charset.empty();
    });
    return charset;
}
