// Web addresses as the walk reads and shows them: read against another (as a browser reads
// a relative link), told by their origin, shown with their password masked and kept
// without it.
#pragma once

#include <string>
#include <string_view>

// An address as the person is shown it: a password in it masked as browsers mask it
// ("http://alice:***@bbs.example/"), control and bidirectional characters made "_"
// (ShownText).
std::string ShownUrl(std::string_view url);

// The address with the password in it, and the ':' before it, taken out
// ("http://alice@bbs.example/"): what may be kept where others can read it.
std::string UrlWithoutPassword(std::string_view url);

// The scheme and host of an address ("https://bbs.example"), lower case; empty for an
// address that is not http or https.
std::string OriginOf(const std::string& url);

// href read against base, without its fragment; empty when it does not make an http or
// https address.
std::string ResolveUrl(const std::string& base, const std::string& href);
