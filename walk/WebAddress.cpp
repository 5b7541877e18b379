#include "WebAddress.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

#include "platform/ShownText.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Where the password of an address stands (after the user's ':', up to the last '@' of the
// authority); empty when it has none. The authority runs from the scheme's ':' and the
// slashes after it (or from a "://" further on) to the path, query or fragment. Slashes
// may be missing or backslashes, as in what a server sends: every reading of it counts.
std::pair<std::size_t, std::size_t> PasswordSpan(std::string_view url) {
    std::size_t scheme = 0;
    while (scheme < url.size() && (std::isalnum(static_cast<unsigned char>(url[scheme])) ||
                                   url[scheme] == '+' || url[scheme] == '-' || url[scheme] == '.'))
        ++scheme;
    std::size_t start = std::string::npos;
    if (scheme > 0 && scheme < url.size() && url[scheme] == ':' &&
        std::isalpha(static_cast<unsigned char>(url[0])))
        start = url.find_first_not_of("/\\", scheme + 1);
    else if (std::size_t slashes = url.find("://"); slashes != std::string::npos)
        start = slashes + 3;
    if (start >= url.size())
        return {0, 0};
    std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    std::string_view authority = url.substr(start, end - start);
    std::size_t at = authority.rfind('@');
    std::size_t colon = authority.find(':');
    if (at == std::string_view::npos || colon >= at)
        return {0, 0};
    return {start + colon + 1, start + at};
}

} // namespace

std::string ShownUrl(std::string_view url) {
    std::string masked(url);
    if (auto [from, to] = PasswordSpan(url); from > 0)
        masked.replace(from, to - from, "***");
    return ShownText(masked);
}

std::string UrlWithoutPassword(std::string_view url) {
    std::string kept(url);
    if (auto [from, to] = PasswordSpan(url); from > 0)
        kept.erase(from - 1, to - from + 1); // the ':' before it too
    return kept;
}

std::string OriginOf(const std::string& url) {
    CURLU* handle = curl_url();
    std::string origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string s = Lower(scheme);
        if (s == "http" || s == "https") {
            origin = s + "://" + Lower(host);
            if (curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK)
                origin += std::string(":") + port;
        }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return origin;
}

std::string ResolveUrl(const std::string& base, const std::string& href) {
    CURLU* handle = curl_url();
    std::string resolved;
    char* url = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_URL, href.c_str(), 0) == CURLUE_OK &&
        curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &url, 0) == CURLUE_OK)
        resolved = url;
    curl_free(url);
    curl_url_cleanup(handle);
    return OriginOf(resolved).empty() ? std::string() : resolved;
}
