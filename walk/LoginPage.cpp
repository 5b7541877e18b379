#include "LoginPage.h"

#include <algorithm>
#include <functional>
#include <string>

#include "PageOutline.h"

namespace {

char LowerOf(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(char a, char b) {
    return LowerOf(a) == LowerOf(b);
}

// Whether text holds word (lower case), ASCII letters of text in either case.
bool Holds(std::string_view text, std::string_view word) {
    const std::boyer_moore_horspool_searcher search(
        word.begin(), word.end(), [](char c) { return std::hash<char>()(LowerOf(c)); },
        SameLetters);
    return std::search(text.begin(), text.end(), search) != text.end();
}

// The outline writes a field as <input type="..."> with its value as the page gave it
// (a '"' in it as &quot;), so that the value stands right after the opening.
bool HoldsPasswordField(std::string_view outline) {
    constexpr std::string_view kOpening = "<input type=\"";
    constexpr std::string_view kPassword = "password\"";
    for (std::size_t at = outline.find(kOpening); at != std::string_view::npos;
         at = outline.find(kOpening, at + 1)) {
        std::string_view value = outline.substr(at + kOpening.size(), kPassword.size());
        if (value.size() == kPassword.size() &&
            std::equal(value.begin(), value.end(), kPassword.begin(), SameLetters))
            return true;
    }
    return false;
}

} // namespace

TLoginSign LoginSignOf(std::string_view html) {
    bool field = false;
    OutlinePage(html, [&](std::string_view piece) {
        field = HoldsPasswordField(piece);
        return !field;
    });
    if (field)
        return TLoginSign::PasswordField;
    for (std::string_view word : kLoginWords)
        if (Holds(html, word))
            return TLoginSign::LoginWords;
    return TLoginSign::None;
}
