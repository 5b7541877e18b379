#include "PageCharset.h"

#include <algorithm>

#include "PageMarkup.h"

std::string ContentTypeCharset(const std::string& contentType) {
    std::string lower = LowerAscii(contentType);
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
                charset = LowerAscii(named);
            } else if (const char* content = Attribute(element, "content");
                       content != nullptr && Attribute(element, "http-equiv") != nullptr &&
                       LowerAscii(Attribute(element, "http-equiv")) == "content-type") {
                charset = ContentTypeCharset(content);
            }
            return charset.empty();
        });
        return charset.empty();
    });
    return charset;
}
