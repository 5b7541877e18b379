// Whether a page that a walk fetched asks for a login instead of showing the thread: a
// forum sends its login form, or a page that says the thread is for members, in the
// thread's place when the person's cookies are missing or expired. Told only of a page that
// holds no attachment page (the walk asks), as many forums put a small login form above
// every page.
#pragma once

#include <string_view>

enum class TLoginSign {
    None,
    PasswordField, // an <input type="password"> outside comments and scripts
    LoginWords,    // the words a forum uses to ask for a login (请先登录, "please log in", ...)
};

// The sign of a login page in html: a password field first (read from the page's outline,
// PageOutline.h, so that a field in a comment or a script does not count), else the login
// words, ASCII letter case ignored. Work linear in the page, and no copy of it.
TLoginSign LoginSignOf(std::string_view html);

// The words, for the tests and the fuzz target: each is lower case.
inline constexpr std::string_view kLoginWords[] = {
    "请先登录",
    "请登录",
    "需要登录",
    "登录后才",
    "未登录",
    "没有登录",
    "请先登陆",
    "需要登陆",
    "登陆后才",
    "未登陆",
    "please log in",
    "please login",
    "must be logged in",
    "need to be logged in",
    "not logged in",
    "login required",
    "log in to continue",
    "sign in to continue",
};
