#include "HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/CodePage.h"
#include "platform/WideText.h"
#else
#include <iconv.h>
#include <poll.h>
#endif

#include <curl/curl.h>

#include "PageCharset.h"
#include "platform/FileIo.h"
#include "platform/ShownText.h"
#include "platform/TError.h"
#include "WebAddress.h"

namespace {

// Ten redirects are followed within one Get; the eleventh fails.
constexpr int kMostRedirects = 10;
// What a server that asks to wait without saying how long is given.
constexpr long kDefaultWaitSeconds = 5;

std::string Lower(std::string text) {
    // The cast to unsigned char is needed: tolower is undefined for the negative values that bytes
    // above 127 have where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// What the callbacks share with Perform during one transfer. It lives on Perform's stack and owns
// nothing it points to. RetryAfter stays -1 when no usable header came.
struct TTransfer {
    std::string* Body;
    std::uint64_t Most;
    const std::atomic<bool>* Cancel;
    bool TooLong = false;
    long RetryAfter = -1;
};

// A result other than 0 makes curl end with CURLE_ABORTED_BY_CALLBACK, which Perform turns into
// TCancelled.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<TTransfer*>(user);
    return transfer->Cancel != nullptr && transfer->Cancel->load() ? 1 : 0; // 1 ends it
}

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    size_t bytes = size * count;
    // Counts the bytes as unpacked, which a small compressed answer can multiply. With a limit of
    // 100 and 90 held, a piece of 10 is taken and one of 11 refused. Curl reports the refusal as a
    // mere write error, so TooLong records the reason.
    if (transfer->Body->size() + bytes > transfer->Most) {
        transfer->TooLong = true;
        return 0; // ends the transfer
    }
    transfer->Body->append(data, bytes);
    return bytes;
}

// Retry-After as seconds, or as the date to wait for.
long RetryAfterSeconds(const std::string& value) {
    if (value.empty())
        return -1;
    // "120" gives 120. Ten digits or more become 1000000000 without being read, since stol throws
    // on a number too big for long.
    if (std::all_of(value.begin(), value.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return value.size() > 9 ? 1000000000L : std::stol(value);
    time_t when = curl_getdate(value.c_str(), nullptr);
    // An unreadable date counts as no header, so Get falls back on its default wait. A date
    // already past gives 0 below: no wait.
    if (when < 0)
        return -1;
    return std::max<long>(0, static_cast<long>(when - std::time(nullptr)));
}

// Curl calls this for each header line, with no null at its end. "Retry-After: 120" leaves "120"
// once the 12 characters of the name and the blanks and line end are cut; a blank value leaves an
// empty text, which reads as -1. The whole size is returned, as anything else would end the
// transfer.
size_t TakeHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<TTransfer*>(user);
    std::string line(data, size * count);
    if (Lower(line.substr(0, 12)) == "retry-after:") {
        std::string value = line.substr(12);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        transfer->RetryAfter = RetryAfterSeconds(value);
    }
    return size * count;
}

[[noreturn]] void FailFetch(const std::string& url, const std::string& why,
                            const std::string& chineseWhy) {
    const std::string shown = ShownUrl(url);
    throw TError("Cannot fetch \"" + shown + "\". " + why,
                 "不能读取“" + shown + "”：" + chineseWhy);
}

// A size as "512 MiB", or in bytes when it is no whole number of MiB.
std::string SizeText(std::uint64_t bytes) {
    return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                  : std::to_string(bytes) + " bytes";
}

// What a cookies file that does not read is to be replaced with.
constexpr char kExportCookies[] =
    "export the forum's cookies in Netscape format (cookies.txt) from a browser logged in to it";
constexpr char kChineseExportCookies[] =
    "请从登录了论坛的浏览器把 cookies 导出为 Netscape 格式（cookies.txt）";

[[noreturn]] void FailCookies(const std::string& path, const std::string& why,
                              const std::string& chineseWhy) {
    const std::string shown = ShownText(path);
    throw TError("Cannot read cookies file \"" + shown + "\". " + why,
                 "不能读取 cookies 文件“" + shown + "”：" + chineseWhy);
}

// A cookies file that cannot be opened: one that is not there (moved, or deleted) says what
// to give instead.
[[noreturn]] void FailOpenCookies(const std::string& path, int error, const std::string& reason) {
    if (error == ENOENT || error == ENOTDIR)
        FailCookies(path, "It is not there (moved or deleted?): " + std::string(kExportCookies),
                    "文件不在了（被移动或删除了？）。" + std::string(kChineseExportCookies) +
                        "，或选择它现在的位置");
    FailCookies(path, reason, "无法打开（" + reason + "）");
}

// Appends the next piece of a cookies file to text, refusing a file longer than any.
void AppendCookies(std::string& text, const char* piece, std::size_t size,
                   const std::string& path) {
    if (text.size() + size > kMostCookiesBytes)
        FailCookies(path,
                    "It is longer than " + SizeText(kMostCookiesBytes) +
                        "; a cookies file is never that long",
                    "文件超过 " + SizeText(kMostCookiesBytes) + "，不会是 cookies 文件");
    text.append(piece, size);
}

// Closes a file descriptor when it goes.
struct TDescriptor {
    int Fd;
    ~TDescriptor() {
        if (Fd >= 0)
            close(Fd);
    }
};

#ifdef _WIN32

// The whole text of a cookies file on Windows: a file opened without waiting for anybody,
// read to its end.
std::string ReadCookies(const std::string& path, long, const std::atomic<bool>* cancel) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        FailCookies(path, "It is a folder, not a cookies file", "这是文件夹，不是 cookies 文件");
    std::string reason;
    TFileHandle file(OpenForReading(path, reason));
    if (file.Fd() < 0)
        FailOpenCookies(path, attributes == INVALID_FILE_ATTRIBUTES ? ENOENT : 0, reason);
    std::string text;
    char buffer[65536];
    while (true) {
        if (cancel != nullptr && cancel->load())
            throw TCancelled();
        int got = _read(file.Fd(), buffer, sizeof buffer);
        if (got == 0)
            return text;
        if (got < 0)
            FailCookies(path, SystemReason(errno), "读取出错（" + SystemReason(errno) + "）");
        AppendCookies(text, buffer, static_cast<std::size_t>(got), path);
    }
}

#else

// The whole text of a cookies file: a regular file, or a pipe read until its writer closes
// it, within timeoutSeconds; anything else (a folder, a device) is refused.
std::string ReadCookies(const std::string& path, long timeoutSeconds,
                        const std::atomic<bool>* cancel) {
    // Not blocking, so that a pipe nobody writes into cannot hold the walk at its opening.
    TDescriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.Fd < 0) {
        const int error = errno;
        FailOpenCookies(path, error, SystemReason(error));
    }
    struct stat status {};
    if (fstat(file.Fd, &status) != 0)
        FailCookies(path, SystemReason(errno), "无法打开（" + SystemReason(errno) + "）");
    if (S_ISDIR(status.st_mode))
        FailCookies(path, "It is a folder, not a cookies file", "这是文件夹，不是 cookies 文件");
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        FailCookies(path, "It is not a regular file", "这不是普通文件");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string text;
    char buffer[65536];
    while (true) {
        if (cancel != nullptr && cancel->load())
            throw TCancelled();
        pollfd ready{file.Fd, POLLIN, 0};
        int polled = poll(&ready, 1, 50);
        if (polled < 0 && errno != EINTR)
            FailCookies(path, SystemReason(errno), "读取出错（" + SystemReason(errno) + "）");
        if (polled <= 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                FailCookies(path,
                            "Nothing came through it within " + std::to_string(timeoutSeconds) +
                                (timeoutSeconds == 1 ? " second" : " seconds") + " (--timeout)",
                            std::to_string(timeoutSeconds) + " 秒内没有读到内容");
            continue;
        }
        ssize_t got = read(file.Fd, buffer, sizeof buffer);
        if (got == 0)
            return text;
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            FailCookies(path, SystemReason(errno), "读取出错（" + SystemReason(errno) + "）");
        }
        AppendCookies(text, buffer, static_cast<std::size_t>(got), path);
    }
}

#endif

// The lines of a cookies file that curl is given, each as a line of its own cookies file
// would be: comments and lines that are no cookie are passed over ("#HttpOnly_" opens a
// cookie, not a comment). A line with no tab is no cookie of the format, nor one of the
// words ("ALL", "FLUSH", ...) that curl takes there as a command, unless it is a Set-Cookie
// header as curl's files may hold. A file with no cookie at all (a JSON export, another
// format, an empty export) is refused by name, with what to export instead.
std::vector<std::string> CookieLines(const std::string& text, const std::string& path) {
    std::vector<std::string> lines;
    bool anyCookie = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool header = Lower(line.substr(0, 11)) == "set-cookie:";
        if ((line.find('\t') == std::string::npos && !header) ||
            (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0))
            continue;
        // A cookie of the format has seven fields: domain, subdomains, path, secure,
        // expiry, name, value.
        anyCookie = anyCookie || header || std::count(line.begin(), line.end(), '\t') >= 6;
        lines.push_back(std::move(line));
    }
    if (anyCookie)
        return lines;
    std::size_t first = text.find_first_not_of(" \t\r\n");
    // A byte order mark before it, as some exporters write.
    if (first != std::string::npos && text.compare(first, 3, "\xEF\xBB\xBF") == 0)
        first = text.find_first_not_of(" \t\r\n", first + 3);
    if (first != std::string::npos && (text[first] == '[' || text[first] == '{'))
        FailCookies(path, "It is a JSON export, which is not read: " + std::string(kExportCookies),
                    "这是 JSON 格式的导出，读不了。" + std::string(kChineseExportCookies) + "。");
    FailCookies(path,
                "It holds no cookie in Netscape format (lines of seven fields between tabs): " +
                    std::string(kExportCookies),
                "其中没有 Netscape 格式（每行七项，以制表符分隔）的 cookie。" +
                    std::string(kChineseExportCookies) + "。");
}

// What failed, in the window's words, before libcurl's own text: the failures a person meets
// most named, the others as a network error.
std::string ChineseFetchLead(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "找不到服务器";
    case CURLE_COULDNT_CONNECT:
        return "连不上服务器";
    case CURLE_OPERATION_TIMEDOUT:
        return "等待超时";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return "安全连接（HTTPS）失败";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return "网络连接中断";
    default:
        return "网络错误";
    }
}

} // namespace

std::string ToUtf8(const std::string& text, const std::string& charset) {
    std::string from;
    if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk" ||
        charset == "cp936")
        from = "GB18030";
    else if (charset == "big5" || charset == "big5-hkscs" || charset == "x-x-big5")
        from = "BIG5-HKSCS";
    else
        return text;
#ifdef _WIN32
    // GBK and GB18030 through the program's own tables, Big5 through the system's code page.
    return from == "GB18030" ? GbkToUtf8(text) : Big5ToUtf8(text);
#else
    iconv_t convert = iconv_open("UTF-8", from.c_str());
    if (convert == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    out.reserve(text.size() * 3 / 2 + 16);
    char buffer[16384];
    char* in = const_cast<char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        char* to = buffer;
        size_t room = sizeof buffer;
        size_t done = iconv(convert, &in, &left, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte that does not read in the set: U+FFFD in its place, and on.
            out += "\xEF\xBF\xBD";
            ++in;
            --left;
        }
    }
    iconv_close(convert);
    return out;
#endif
}

THttpClient::THttpClient(TFetchOptions options) : FOptions(std::move(options)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    FCurl = curl_easy_init();
    if (FCurl == nullptr)
        throw TError("Cannot start fetching pages. Out of memory", "不能开始读取网页：内存不足");
    CURL* curl = static_cast<CURL*>(FCurl);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); // followed here, within the host
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zolkattach/" ZOLK_VERSION);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // what curl can decode
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(FOptions.TimeoutSeconds, 30L));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, FOptions.TimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FOptions.MostBytes));
    if (FOptions.Insecure) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    // The cookie engine is on for every walk: a forum's session cookie set on its first page
    // is sent on the next ones, and only where its domain says.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    try {
        TakeCookies();
    } catch (...) {
        curl_easy_cleanup(curl);
        throw;
    }
}

void THttpClient::TakeCookies() {
    if (FOptions.CookiesFile.empty())
        return;
    const std::string text =
        ReadCookies(FOptions.CookiesFile, FOptions.TimeoutSeconds, FOptions.Cancel);
    CURL* curl = static_cast<CURL*>(FCurl);
    for (const std::string& line : CookieLines(text, FOptions.CookiesFile))
        curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.c_str());
}

void CheckCookiesFile(const std::string& path, long timeoutSeconds) {
    CookieLines(ReadCookies(path, timeoutSeconds, nullptr), path);
}

THttpClient::~THttpClient() {
    curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

// Sleeps in slices of at most 50 ms so that a cancel is noticed soon; the last slice is cut to end
// at the wanted time.
void THttpClient::WaitUntil(std::chrono::steady_clock::time_point when) const {
    while (std::chrono::steady_clock::now() < when) {
        if (FOptions.Cancel && FOptions.Cancel->load())
            throw TCancelled();
        std::this_thread::sleep_until(
            std::min(when, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    }
}

// Keeps requests 1/Rate seconds apart, counted from start to start: a rate of 2 gives half a
// second. The first request does not wait, and a rate of 0 sets no pace, which also keeps the
// division from 0. Redirects and retries come through here too.
void THttpClient::Pace() {
    if (FFetched && FOptions.Rate > 0) {
        auto gap = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / FOptions.Rate));
        WaitUntil(FLast + gap);
    }
    FLast = std::chrono::steady_clock::now();
    FFetched = true;
}

long THttpClient::Perform(const std::string& url, const TFormRequest* form, std::string& body,
                          std::string& location, std::string& contentType, long& retryAfter) {
    CURL* curl = static_cast<CURL*>(FCurl);
    curl_slist* headers = nullptr;
    if (form != nullptr) {
        headers = curl_slist_append(headers, ("Content-Type: " + form->ContentType).c_str());
        headers = curl_slist_append(headers, "Expect:"); // the body goes with the request
        // The page the form stood on, as a browser names it with a form it sends.
        headers = curl_slist_append(headers, ("Origin: " + OriginOf(form->Referer)).c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->Body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(form->Body.size()));
        curl_easy_setopt(curl, CURLOPT_REFERER, form->Referer.c_str());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_REFERER, nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    struct TFreeHeaders {
        curl_slist* List;
        CURL* Curl;
        ~TFreeHeaders() {
            curl_easy_setopt(Curl, CURLOPT_HTTPHEADER, nullptr);
            curl_slist_free_all(List);
        }
    } freeHeaders{headers, curl};
    TTransfer transfer{&body, FOptions.MostBytes, FOptions.Cancel};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Pace();
    CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw TCancelled();
    if (transfer.TooLong || result == CURLE_FILESIZE_EXCEEDED)
        FailFetch(url,
                  "The page is longer than " + SizeText(FOptions.MostBytes) +
                      "; a forum page is never that long",
                  "网页超过 " + SizeText(FOptions.MostBytes) + "，不会是论坛的网页");
    if (result != CURLE_OK) {
        std::string why = error[0] != '\0' ? error : curl_easy_strerror(result);
        FailFetch(url, why, ChineseFetchLead(result) + "（" + why + "）");
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* redirect = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
    location = redirect != nullptr ? redirect : "";
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    contentType = type != nullptr ? type : "";
    retryAfter = transfer.RetryAfter;
    return status;
}

TFetchedPage THttpClient::Get(const std::string& url) {
    return Fetch(url, nullptr);
}

TFetchedPage THttpClient::Post(const TFormRequest& form) {
    return Fetch(form.Url, &form);
}

TFetchedPage THttpClient::Fetch(const std::string& first, const TFormRequest* form) {
    std::string url = first;
    const std::string origin = OriginOf(first);
    if (origin.empty())
        FailFetch(first, "Only http and https addresses are read", "只能读取 http 和 https 网址");
    int redirects = 0, retries = 0;
    while (true) {
        std::string body, location, contentType;
        long retryAfter = -1;
        long status = Perform(url, form, body, location, contentType, retryAfter);
        if (status >= 300 && status < 400 && !location.empty()) {
            if (++redirects > kMostRedirects)
                FailFetch(first, "Too many redirects", "重定向太多");
            // A forum page that sends the reader elsewhere is not followed there.
            const std::string to = OriginOf(location);
            if (to.empty())
                FailFetch(url,
                          "It redirects to \"" + ShownUrl(location) +
                              "\", which does not read as an http or https address",
                          "它转向了“" + ShownUrl(location) + "”，这不是能读的 http 或 https 网址");
            if (to != origin)
                FailFetch(url,
                          "It redirects to another host (" + ShownUrl(to) +
                              "), which is not followed",
                          "它转向了别的网站（" + ShownUrl(to) + "），没有跟过去");
            url = location;
            form = nullptr; // after a form, the page it leads to is fetched
            continue;
        }
        std::string charset = ContentTypeCharset(contentType);
        if (charset.empty())
            charset = MetaCharset(body);
        if (form != nullptr) // a forum's answer to a form is read, whatever it says
            return {url, ToUtf8(body, charset), charset, status};
        if (status == 429 || status == 503) {
            long wait = retryAfter >= 0 ? retryAfter : kDefaultWaitSeconds;
            if (++retries > FOptions.MostRetries || wait > FOptions.MostWaitSeconds)
                FailFetch(url, "The server is busy (HTTP " + std::to_string(status) + ")",
                          "服务器忙（HTTP " + std::to_string(status) + "），请稍后再试");
            WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(wait));
            continue;
        }
        if (status < 200 || status >= 300)
            FailFetch(url, "The server answered HTTP " + std::to_string(status),
                      status == 401 || status == 403
                          ? "服务器拒绝（HTTP " + std::to_string(status) +
                                "）。帖子要登录才能看时，请选择从浏览器导出的 cookies 文件"
                          : "服务器回答 HTTP " + std::to_string(status));
        return {url, ToUtf8(body, charset), charset, status};
    }
}
