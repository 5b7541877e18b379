#include "ForumAnswer.h"

#include <initializer_list>

#include "PageMarkup.h"
#include "platform/ShownText.h"

namespace {

// The visible text read of an answer: a forum's message stands near its top.
constexpr std::size_t kMostRead = std::size_t(256) << 10;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where in lower the first of words stands, and its length; npos when none does.
std::size_t FindAny(const std::string& lower, std::initializer_list<std::string_view> words,
                    std::size_t& length) {
    std::size_t first = std::string::npos;
    for (std::string_view word : words)
        if (std::size_t at = lower.find(word); at < first) {
            first = at;
            length = word.size();
        }
    return first;
}

// The text around at, cut at whole UTF-8 characters, cleaned.
std::string Around(const std::string& text, std::size_t at) {
    std::size_t from = at > kMostMessage / 2 ? at - kMostMessage / 2 : 0;
    while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        --from;
    std::size_t to = std::min(text.size(), from + kMostMessage);
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80)
        --to;
    std::string piece = text.substr(from, to - from);
    std::size_t start = piece.find_first_not_of(' ');
    piece.erase(0, start == std::string::npos ? piece.size() : start);
    while (!piece.empty() && piece.back() == ' ')
        piece.pop_back();
    return ShownText(piece);
}

// The number that stands before "秒" or "second" nearest after from, within the message.
long SecondsIn(const std::string& lower, std::size_t from) {
    std::size_t end = std::min(lower.size(), from + kMostMessage);
    for (std::size_t at = from > kMostMessage / 2 ? from - kMostMessage / 2 : 0; at < end; ++at) {
        if (lower[at] < '0' || lower[at] > '9' ||
            (at > 0 && lower[at - 1] >= '0' && lower[at - 1] <= '9'))
            continue;
        long value = 0;
        std::size_t digits = at;
        while (digits < lower.size() && lower[digits] >= '0' && lower[digits] <= '9' &&
               digits - at < 6)
            value = value * 10 + (lower[digits++] - '0');
        std::size_t unit = digits;
        while (unit < lower.size() && lower[unit] == ' ')
            ++unit;
        if (lower.compare(unit, 3, "秒") == 0 || lower.compare(unit, 6, "second") == 0 ||
            lower.compare(unit, 4, "sec ") == 0 || lower.compare(unit, 4, "secs") == 0)
            return value;
    }
    return -1;
}

} // namespace

std::string VisibleText(std::string_view html, std::size_t most) {
    std::string text;
    bool blank = true;
    auto add = [&](char c) {
        if (IsBlank(c)) {
            if (blank)
                return;
            c = ' ';
        }
        blank = c == ' ';
        text += c;
    };
    for (std::size_t at = 0; at < html.size() && text.size() < most;) {
        char c = html[at];
        if (c == '<') {
            std::string_view rest = html.substr(at);
            std::string head = LowerAscii(std::string(rest.substr(0, 8)));
            std::string_view end = ">";
            if (head.rfind("<!--", 0) == 0)
                end = "-->";
            else if (head.rfind("<script", 0) == 0)
                end = "</script";
            else if (head.rfind("<style", 0) == 0)
                end = "</style";
            std::size_t close = std::string_view::npos;
            if (end == ">") {
                close = html.find('>', at);
            } else if (end == "-->") {
                close = html.find("-->", at + 4);
                close = close == std::string_view::npos ? close : close + 2;
            } else {
                // The end tag in any case.
                for (std::size_t next = html.find("</", at + 1); next != std::string_view::npos;
                     next = html.find("</", next + 2))
                    if (LowerAscii(std::string(html.substr(next, end.size()))) == end) {
                        close = html.find('>', next);
                        break;
                    }
            }
            at = close == std::string_view::npos ? html.size() : close + 1;
            add(' ');
            continue;
        }
        if (c == '&') {
            bool read = false;
            for (auto [name, value] : {std::pair<std::string_view, char>{"&nbsp;", ' '},
                                       {"&amp;", '&'},
                                       {"&lt;", '<'},
                                       {"&gt;", '>'},
                                       {"&quot;", '"'}})
                if (html.substr(at, name.size()) == name) {
                    add(value);
                    at += name.size();
                    read = true;
                    break;
                }
            if (read)
                continue;
        }
        add(c);
        ++at;
    }
    return text;
}

bool IsCaptchaField(std::string_view name) {
    std::string lower = LowerAscii(std::string(name));
    for (std::string_view word : {"captcha", "seccode", "vcode", "checkcode", "verifycode"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

TForumAnswer ReadForumAnswer(std::string_view html, bool password) {
    TForumAnswer answer;
    const std::string text = VisibleText(html, kMostRead);
    const std::string lower = LowerAscii(text);
    std::size_t length = 0;
    auto told = [&](TAnswerKind kind, std::size_t at) {
        answer.Kind = kind;
        answer.Message = Around(text, at);
        return answer;
    };
    std::size_t at = FindAny(lower, {"验证码", "驗證碼", "captcha", "verification code"}, length);
    if (at != std::string::npos)
        return told(TAnswerKind::Captcha, at);
    std::string rawLower = LowerAscii(std::string(html.substr(0, kMostRead)));
    if (rawLower.find("seccode") != std::string::npos ||
        rawLower.find("captcha") != std::string::npos) {
        answer.Kind = TAnswerKind::Captcha;
        return answer;
    }
    at = FindAny(lower,
                 {"请先登录", "請先登入", "请登录", "需要登录", "需要先登录", "尚未登录", "未登录",
                  "please log in", "please login", "not logged in", "login required",
                  "must be logged in"},
                 length);
    if (at != std::string::npos || password) {
        answer.Kind = TAnswerKind::Login;
        if (at != std::string::npos)
            answer.Message = Around(text, at);
        return answer;
    }
    at = FindAny(lower,
                 {"长度", "長度", "字数", "字數", "too long", "maximum length",
                  "exceeds the maximum", "characters long"},
                 length);
    if (at != std::string::npos)
        return told(TAnswerKind::TooLong, at);
    at = FindAny(lower, {"审核", "審核", "moderat", "awaiting approval", "pending approval"},
                 length);
    if (at != std::string::npos)
        return told(TAnswerKind::Moderation, at);
    at = FindAny(lower,
                 {"间隔", "間隔", "太快", "稍后", "稍候", "秒", "flood", "too fast", "too soon",
                  "second", "wait"},
                 length);
    if (at != std::string::npos) {
        told(TAnswerKind::TooSoon, at);
        answer.WaitSeconds = SecondsIn(lower, at);
    }
    return answer;
}
