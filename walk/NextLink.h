// A forum page's link to the thread's next page, found in its HTML: <link rel="next">,
// <a rel="next">, or an anchor whose text or class says next (下一页, 下页, 下一頁, Next, ›,
// », class nxt or next). The HTML is parsed as a browser would (its outline, PageOutline.h,
// so that the work is linear in the page whatever it holds) and nothing in it is run.
#pragma once

#include <string>

// The next page's address read against the page's own, without its fragment; empty when
// the page has no such link.
std::string FindNextLink(const std::string& html, const std::string& pageUrl);

// The character set a page names in <meta charset> or <meta http-equiv="Content-Type">,
// lower case; empty when it names none.
std::string MetaCharset(const std::string& html);

// The character set a Content-Type value names ("text/html; charset=GBK" gives "gbk"), as a
// server's header or a page's <meta http-equiv> gives it; empty when it names none.
std::string ContentTypeCharset(const std::string& contentType);
