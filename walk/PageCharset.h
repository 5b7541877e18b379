// The character set a page is in, as its server or its own markup names it.
#pragma once

#include <string>

// The character set a page names in <meta charset> or <meta http-equiv="Content-Type">,
// lower case; empty when it names none.
std::string MetaCharset(const std::string& html);

// The character set a Content-Type value names ("text/html; charset=GBK" gives "gbk"), as a
// server's header or a page's <meta http-equiv> gives it; empty when it names none.
std::string ContentTypeCharset(const std::string& contentType);
