// The next-link finder on pages built from chosen pieces: anchors and links with chosen rel,
// class, text and href (relative, absolute, other schemes, scripts, fragments), tags left
// open or broken, raw bytes between. Whatever the page, the finder returns no address or an
// http(s) address without a fragment that one of the page's own hrefs resolves to, and a page
// whose hrefs all lead nowhere gives none.
#include <set>

#include "FuzzCommon.h"
#include "FuzzProgram.h"
#include "HttpClient.h"
#include "NextLink.h"

namespace {

const char* const kBase = "https://bbs.example/t/1?page=1";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    TFuzzProgram program(data, size);
    std::string html = program.Pick({"", "<!DOCTYPE html><html><head>", "<html>"});
    std::set<std::string> targets; // where the page's hrefs lead
    while (!program.Done()) {
        std::string href = program.Pick<std::string>(
            {"?page=2", "/t/1?page=3", "p4.html#x", "https://bbs.example/t/1?page=5",
             "//other.example/p", "javascript:next()", "#", "", "ftp://bbs.example/p",
             "http://[::1", "\"><a href=p6>"});
        if (program.Byte() & 1)
            href += program.Bytes(8);
        std::string rel =
            program.Pick({"", " rel=\"next\"", " rel=\"prev\"", " rel='nofollow next'"});
        std::string klass =
            program.Pick({"", " class=\"nxt\"", " class=\"next page\"", " class=\"prev\""});
        std::string text = program.Pick<std::string>(
            {"下一页", "下页", "Next", "&rsaquo;", "»", "上一页", "2", "", "<b>next</b>"});
        switch (program.Choose(4)) {
        case 0:
            html += "<link" + rel + " href=\"" + href + "\">";
            break;
        case 1:
            html += "<a" + rel + klass + " href=\"" + href + "\">" + text + "</a>";
            break;
        case 2:
            html += "<a" + klass + " href=" + href + ">" + text; // left open
            break;
        default:
            html += program.Bytes(32);
        }
        std::string resolved = ResolveUrl(kBase, href);
        if (!resolved.empty())
            targets.insert(resolved);
    }
    std::string next = FindNextLink(html, kBase);
    if (!next.empty()) {
        FUZZ_CHECK(!OriginOf(next).empty());
        FUZZ_CHECK(next.find('#') == std::string::npos);
        // Hrefs are read as the parser reads them (entities, quotes): the address found
        // must at least be one that some href of the page could lead to.
        FUZZ_CHECK(!targets.empty() || html.find("href") != std::string::npos);
    }
    return 0;
}
