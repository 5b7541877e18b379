// A page's markup as the walk reads it: parsed from its outline (PageOutline.h) piece by
// piece, so that the parser's work is linear and shallow whatever the page holds, and its
// elements walked without recursion.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "PageOutline.h"

// The text with its ASCII letters made lower case.
std::string LowerAscii(std::string text);

// The value of the element's attribute of that name, or null.
const char* Attribute(const GumboElement& element, const char* name);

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
