// Fetching a forum's pages over HTTP and HTTPS for the thread walk: one connection kept
// across the pages, the person's cookies sent where their domains say, TLS verified, the
// pace bounded, a server that asks to wait (429, 503 with Retry-After) waited for, a page's
// size bounded, redirects followed within the host alone. Cookies are never printed, nor
// the password of an address: every address in a message is shown as ShownUrl shows it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/uCodes.h"

struct TFetchOptions {
    // A cookies file in the format curl and browsers' exporters write (Netscape's); empty
    // for none. It must be a regular file or a pipe (as a shell's "<(...)" gives), read
    // whole within the timeout; anything else is refused by name.
    std::string CookiesFile;
    bool Insecure = false;    // TLS certificates are not checked (--insecure)
    double Rate = 2;          // requests a second at most
    long TimeoutSeconds = 60; // a page not fetched by then is given up
    std::uint64_t MostBytes = kMostText;
    int MostRetries = 3;        // of a page the server asked to fetch again later
    long MostWaitSeconds = 120; // the longest Retry-After waited for
    // Raised by another thread: the fetch at hand and any wait end, throwing TCancelled.
    const std::atomic<bool>* Cancel = nullptr;
};

// A page as fetched: where it came from at last, its text made UTF-8 where the server or the
// page named another character set (GBK, GB18030, Big5).
struct TFetchedPage {
    std::string Url;
    std::string Text;
    // The character set the server or the page named (lower case; empty for none), which a
    // form of the page is sent in.
    std::string Charset;
    long Status = 200; // of a form sent (Post); a page fetched (Get) is always a 2xx one
};

// A form as a browser sends it (ReplyForm.h): where, with which body.
struct TFormRequest {
    std::string Url;
    std::string ContentType; // of the body
    std::string Body;
    std::string Referer; // the page the form was on
};

class THttpClient {
public:
    explicit THttpClient(TFetchOptions options);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Fetches url (http or https). Throws TError naming the address when it cannot.
    TFetchedPage Get(const std::string& url);
    // The cookies file whose cookies are sent; empty for none.
    const std::string& CookiesFile() const { return FOptions.CookiesFile; }
    // Sends a form by POST, the page it stood on as Referer, and follows a redirect after it
    // (within the host, by GET, as a browser does). The answer comes back whatever its
    // status (a forum's refusal is a page to read); the failures of Get are thrown.
    TFetchedPage Post(const TFormRequest& form);

private:
    void TakeCookies();
    void Pace();
    // Waits until when, or until the walk is cancelled (TCancelled).
    void WaitUntil(std::chrono::steady_clock::time_point when) const;
    long Perform(const std::string& url, const TFormRequest* form, std::string& body,
                 std::string& location, std::string& contentType, long& retryAfter);
    TFetchedPage Fetch(const std::string& url, const TFormRequest* form);

    TFetchOptions FOptions;
    void* FCurl;
    std::chrono::steady_clock::time_point FLast{};
    bool FFetched = false;
};

// Reads the cookies file as a walk would, throwing the TError the walk would throw when it
// does not read: it cannot be opened, is not there (moved, deleted), is a folder, or holds no
// cookie in Netscape format (a JSON export, another format), each named with what to export
// instead. A pipe is waited for up to timeoutSeconds.
void CheckCookiesFile(const std::string& path, long timeoutSeconds);

// The longest cookies file read: far more than a browser's export of every site.
inline constexpr std::size_t kMostCookiesBytes = std::size_t(64) << 20;

// The text in UTF-8 when charset (as a page or its server names it) is one of the Chinese
// sets; as it is otherwise. Bytes that do not read in the set become U+FFFD.
std::string ToUtf8(const std::string& text, const std::string& charset);
