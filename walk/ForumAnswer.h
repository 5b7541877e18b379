// What a forum's answer to a reply says when the reply did not arrive: a captcha, a login
// page, the reply held for moderation, a text too long, or a reply too soon after the last
// (flood control, whose messages vary: a number of seconds in it is read), each told by the
// words forum software writes, in Chinese and English. Read in one pass over the page's
// visible text, bounded; nothing in it is run.
#pragma once

#include <string>
#include <string_view>

enum class TAnswerKind { Unknown, Captcha, Login, Moderation, TooLong, TooSoon };

struct TForumAnswer {
    TAnswerKind Kind = TAnswerKind::Unknown;
    long WaitSeconds = -1; // the seconds a too-soon answer names; -1 when it names none
    // The forum's message around what told it (at most kMostMessage bytes, cleaned to be
    // shown); empty when nothing told it.
    std::string Message;
};

inline constexpr std::size_t kMostMessage = 160;

// The visible text of a page: tags, comments, scripts and styles left out, the common
// character references read, each run of blanks one space; at most most bytes of it.
std::string VisibleText(std::string_view html, std::size_t most);

// What the answer page says; password tells that it asks for one (FindReplyForm's).
TForumAnswer ReadForumAnswer(std::string_view html, bool password);

// Whether a form's field is a captcha's by its name ("seccode", "captcha", ...).
bool IsCaptchaField(std::string_view name);
