// A forum page's link to the thread's next page, found in its HTML: <link rel="next">,
// <a rel="next">, or an anchor whose text, title, aria-label or class says next (下一页,
// 下页, 下一頁, Next, "Next Page - Results 11 to 20", class nxt or next; an arrow such as
// ›, » or > alone only beside one of those). The HTML is parsed as a browser would (its
// outline, PageOutline.h, so that the work is linear in the page whatever it holds) and
// nothing in it is run.
#pragma once

#include <string>

// The next page's address read as a browser reads it, against the page's first
// <base href> (itself read against the page's own address) or else against the page's own
// address, without its fragment; empty when the page has no such link.
std::string FindNextLink(const std::string& html, const std::string& pageUrl);
