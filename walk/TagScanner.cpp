#include "TagScanner.h"

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerOf(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameWord(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (LowerOf(text[i]) != lowerWord[i])
            return false;
    return true;
}

bool IsHtmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool HoldsRawText(std::string_view name) {
    for (std::string_view raw :
         {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"})
        if (SameWord(name, raw))
            return true;
    return false;
}

TTagScanner::TPiece TTagScanner::Next() {
    if (FAt >= FHtml.size())
        return TPiece::End;
    if (FHtml[FAt] != '<') {
        FText = TextAhead();
        FAt += FText.size();
        return TPiece::Text;
    }
    return Markup();
}

// What stands at FAt, a '<': a tag, a comment, a declaration, or a '<' that is text.
TTagScanner::TPiece TTagScanner::Markup() {
    std::size_t next = FAt + 1;
    char c = next < FHtml.size() ? FHtml[next] : '\0';
    bool end = c == '/';
    std::size_t from = end ? next + 1 : next;
    if (c == '!' && FHtml.compare(next, 3, "!--") == 0) {
        Comment(FAt + 4);
    } else if (c == '!' || c == '?' || end) {
        if (end && from < FHtml.size() && IsLetter(FHtml[from]))
            return Tag(from, true);
        SkipPast('>', next); // a declaration, a bogus comment, "</>" or "</" at the end
    } else if (IsLetter(c)) {
        return Tag(from, false);
    } else {
        FAt = next;
        return TPiece::LessThan;
    }
    return TPiece::Skipped;
}

// A tag whose name begins at from: the scanner left right after the name.
TTagScanner::TPiece TTagScanner::Tag(std::size_t from, bool end) {
    std::size_t at = from;
    while (at < FHtml.size() && !IsHtmlBlank(FHtml[at]) && FHtml[at] != '/' && FHtml[at] != '>')
        ++at;
    FName = FHtml.substr(from, at - from);
    FAt = at;
    return end ? TPiece::EndTag : TPiece::StartTag;
}

void TTagScanner::SkipPast(char end, std::size_t from) {
    std::size_t at = FHtml.find(end, from);
    FAt = at == std::string_view::npos ? FHtml.size() : at + 1;
}

// A comment whose text begins at from.
void TTagScanner::Comment(std::size_t from) {
    if (FHtml.compare(from, 1, ">") == 0) {
        FAt = from + 1;
        return;
    }
    if (FHtml.compare(from, 2, "->") == 0) {
        FAt = from + 2;
        return;
    }
    for (std::size_t at = FHtml.find("--", from); at != std::string_view::npos;
         at = FHtml.find("--", at + 1)) {
        if (FHtml.compare(at + 2, 1, ">") == 0) {
            FAt = at + 3;
            return;
        }
        if (FHtml.compare(at + 2, 2, "!>") == 0) {
            FAt = at + 4;
            return;
        }
    }
    FAt = FHtml.size();
}

TTagScanner::TAttribute TTagScanner::NextAttribute(std::string_view& name,
                                                   std::string_view& value) {
    const std::size_t size = FHtml.size();
    std::size_t& at = FAt;
    // Blanks, and a '/' (self-closing, or nothing before the next name).
    while (at < size && (IsHtmlBlank(FHtml[at]) || FHtml[at] == '/'))
        ++at;
    if (at >= size)
        return TAttribute::Cut;
    if (FHtml[at] == '>') {
        ++at;
        return TAttribute::Closed;
    }
    // A name runs to a blank, '/', '>' or '='; an '=' it starts with is its own.
    std::size_t start = at++;
    while (at < size && !IsHtmlBlank(FHtml[at]) && FHtml[at] != '/' && FHtml[at] != '>' &&
           FHtml[at] != '=')
        ++at;
    name = FHtml.substr(start, at - start);
    value = {};
    while (at < size && IsHtmlBlank(FHtml[at]))
        ++at;
    if (at < size && FHtml[at] == '=') {
        ++at;
        while (at < size && IsHtmlBlank(FHtml[at]))
            ++at;
        if (at >= size)
            return TAttribute::Cut;
        char quote = FHtml[at];
        if (quote == '"' || quote == '\'') {
            std::size_t close = FHtml.find(quote, at + 1);
            if (close == std::string_view::npos)
                return TAttribute::Cut;
            value = FHtml.substr(at + 1, close - at - 1);
            at = close + 1;
        } else if (quote != '>') {
            std::size_t begin = at;
            while (at < size && !IsHtmlBlank(FHtml[at]) && FHtml[at] != '>')
                ++at;
            value = FHtml.substr(begin, at - begin);
        }
    }
    return TAttribute::One;
}

std::string_view TTagScanner::RawText(std::string_view lowerName) {
    for (std::size_t at = FHtml.find("</", FAt); at != std::string_view::npos;
         at = FHtml.find("</", at + 2)) {
        std::size_t after = at + 2 + lowerName.size();
        if (after <= FHtml.size() && SameWord(FHtml.substr(at + 2, lowerName.size()), lowerName) &&
            (after == FHtml.size() || IsHtmlBlank(FHtml[after]) || FHtml[after] == '/' ||
             FHtml[after] == '>')) {
            std::string_view text = FHtml.substr(FAt, at - FAt);
            FAt = at;
            return text;
        }
    }
    std::string_view text = FHtml.substr(FAt);
    FAt = FHtml.size();
    return text;
}

std::string_view TTagScanner::TextAhead() const {
    std::size_t open = FHtml.find('<', FAt);
    return FHtml.substr(FAt, open == std::string_view::npos ? open : open - FAt);
}
