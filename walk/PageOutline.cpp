#include "PageOutline.h"

#include <array>
#include <string>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerOf(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (LowerOf(text[i]) != lowerWord[i])
            return false;
    return true;
}

// The tags whose content is raw text up to their own end tag: nothing in it is markup.
bool HoldsRawText(std::string_view name) {
    for (std::string_view raw :
         {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"})
        if (SameWord(name, raw))
            return true;
    return false;
}

using TNames = std::array<std::string_view, kOutlineAttributes>;

// The attributes kept of each tag kept, by name; none for any other tag.
const TNames* KeptNames(std::string_view tag) {
    static constexpr TNames kAnchor{"href", "rel", "class", "title", "aria-label"};
    static constexpr TNames kLink{"href", "rel"};
    static constexpr TNames kMeta{"charset", "http-equiv", "content"};
    static constexpr TNames kBase{"href"};
    static constexpr TNames kInput{"type"};
    if (tag == "input")
        return &kInput;
    if (tag == "a")
        return &kAnchor;
    if (tag == "link")
        return &kLink;
    if (tag == "meta")
        return &kMeta;
    if (tag == "base")
        return &kBase;
    return nullptr;
}

// The attributes kept of a tag as read from it; the first of each name stands.
struct TKept {
    const TNames& Names;
    std::array<std::string_view, kOutlineAttributes> Values{};
    std::array<bool, kOutlineAttributes> Given{};
};

class TOutliner {
public:
    TOutliner(std::string_view html, const std::function<bool(std::string_view)>& take)
        : FHtml(html), FTake(take) {}

    void Run() {
        while (FAt < FHtml.size() && !FStopped) {
            std::size_t open = FHtml.find('<', FAt);
            Text(FHtml.substr(FAt, open == std::string_view::npos ? open : open - FAt));
            if (open == std::string_view::npos)
                break;
            FAt = open;
            Markup();
        }
        CloseAnchor();
        if (!FOut.empty() && !FStopped)
            FTake(FOut);
    }

private:
    void Text(std::string_view text) {
        if (!FInAnchor)
            return;
        for (char c : text) {
            bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
            if (FTextBytes >= kOutlineText && (!continuation || FTextBytes >= kOutlineText + 3))
                return; // a whole character last
            if (IsBlank(c)) {
                if (FBlank)
                    continue;
                c = ' ';
            }
            FBlank = c == ' ';
            if (c == '<')
                FOut += "&lt;";
            else
                FOut += c;
            ++FTextBytes;
        }
    }

    void CloseAnchor() {
        if (!FInAnchor)
            return;
        FOut += "</a>";
        FInAnchor = false;
        Flush();
    }

    // A piece ends between tags once it is long enough.
    void Flush() {
        if (FInAnchor || FOut.size() < kOutlinePiece)
            return;
        FStopped = !FTake(FOut);
        FOut.clear();
    }

    // What stands at FAt, a '<': a tag, a comment, a declaration, or a '<' that is text.
    void Markup() {
        std::size_t next = FAt + 1;
        char c = next < FHtml.size() ? FHtml[next] : '\0';
        if (c == '!' && FHtml.compare(next, 3, "!--") == 0) {
            Comment(FAt + 4);
        } else if (c == '!' || c == '?') {
            SkipPast('>', next); // a declaration, a bogus comment
        } else if (c == '/') {
            std::size_t name = next + 1;
            if (name < FHtml.size() && IsLetter(FHtml[name]))
                Tag(name, true);
            else if (name < FHtml.size() && FHtml[name] == '>')
                FAt = name + 1; // "</>" stands for nothing
            else if (name < FHtml.size())
                SkipPast('>', name);
            else
                FAt = FHtml.size(); // "</" at the end: text outside any anchor, as it is
        } else if (IsLetter(c)) {
            Tag(next, false);
        } else {
            Text("<");
            FAt = next;
        }
    }

    void SkipPast(char end, std::size_t from) {
        std::size_t at = FHtml.find(end, from);
        FAt = at == std::string_view::npos ? FHtml.size() : at + 1;
    }

    // A comment whose text begins at from: it ends at "-->" or "--!>"; "<!-->" and
    // "<!--->" are empty ones.
    void Comment(std::size_t from) {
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

    // A start or end tag whose name begins at from: its attributes read as a browser reads
    // them, the kept ones of a kept tag written out.
    void Tag(std::size_t from, bool end) {
        std::size_t at = from;
        while (at < FHtml.size() && !IsBlank(FHtml[at]) && FHtml[at] != '/' && FHtml[at] != '>')
            ++at;
        std::string_view name = FHtml.substr(from, at - from);
        std::string lower; // of the names that count, "plaintext" the longest
        if (name.size() <= 9)
            for (char c : name)
                lower += LowerOf(c);
        FAt = at;
        const TNames* names = end ? nullptr : KeptNames(lower);
        if (names == nullptr) {
            // Most tags: only read past, so that nothing is made for them.
            if (!Attributes(nullptr))
                return; // the page ends inside the tag, which then stands for nothing
            if (end && lower == "a")
                CloseAnchor();
            else if (!end && lower == "plaintext")
                FAt = FHtml.size(); // the rest is text, in no anchor that counts
            else if (!end && HoldsRawText(name))
                SkipRawText(lower);
            return;
        }
        TKept kept{*names};
        if (!Attributes(&kept))
            return;
        // A field inside an anchor is no part of it worth keeping, nor may it end it.
        if (lower == "input" && FInAnchor)
            return;
        // A link, a meta or a base inside an anchor ends it here: no piece holds more than
        // one anchor's text past its length.
        CloseAnchor();
        Write(lower, kept);
        if (lower == "a") {
            FInAnchor = true;
            FTextBytes = 0;
            FBlank = false;
        } else {
            Flush();
        }
    }

    // The attributes from FAt to the tag's '>', past which FAt then stands, those of kept's
    // names noted in it (when given); false when the page ends first.
    bool Attributes(TKept* kept) {
        const std::size_t size = FHtml.size();
        std::size_t& at = FAt;
        while (true) {
            while (at < size && IsBlank(FHtml[at]))
                ++at;
            if (at >= size)
                return false;
            if (FHtml[at] == '>') {
                ++at;
                return true;
            }
            if (FHtml[at] == '/') {
                ++at; // self-closing, or nothing before the next name
                continue;
            }
            // A name runs to a blank, '/', '>' or '='; an '=' it starts with is its own.
            std::size_t start = at++;
            while (at < size && !IsBlank(FHtml[at]) && FHtml[at] != '/' && FHtml[at] != '>' &&
                   FHtml[at] != '=')
                ++at;
            std::string_view name = FHtml.substr(start, at - start);
            while (at < size && IsBlank(FHtml[at]))
                ++at;
            std::string_view value;
            if (at < size && FHtml[at] == '=') {
                ++at;
                while (at < size && IsBlank(FHtml[at]))
                    ++at;
                if (at >= size)
                    return false;
                char quote = FHtml[at];
                if (quote == '"' || quote == '\'') {
                    std::size_t close = FHtml.find(quote, at + 1);
                    if (close == std::string_view::npos)
                        return false;
                    value = FHtml.substr(at + 1, close - at - 1);
                    at = close + 1;
                } else if (quote != '>') {
                    std::size_t start = at;
                    while (at < size && !IsBlank(FHtml[at]) && FHtml[at] != '>')
                        ++at;
                    value = FHtml.substr(start, at - start);
                }
            }
            for (std::size_t i = 0; kept != nullptr && i < kept->Names.size(); ++i)
                if (!kept->Names[i].empty() && !kept->Given[i] && SameWord(name, kept->Names[i])) {
                    kept->Given[i] = true;
                    kept->Values[i] = value;
                }
        }
    }

    void Write(const std::string& tag, const TKept& kept) {
        FOut += '<';
        FOut += tag;
        for (std::size_t i = 0; i < kept.Names.size(); ++i) {
            if (!kept.Given[i] || kept.Values[i].size() > kOutlineValue)
                continue;
            FOut += ' ';
            FOut += kept.Names[i];
            FOut += "=\"";
            for (char c : kept.Values[i])
                if (c == '"')
                    FOut += "&quot;";
                else
                    FOut += c;
            FOut += '"';
        }
        FOut += '>';
    }

    // Past the raw text of the tag name (lower case), up to its end tag, which is left for
    // Markup.
    void SkipRawText(std::string_view name) {
        for (std::size_t at = FHtml.find("</", FAt); at != std::string_view::npos;
             at = FHtml.find("</", at + 2)) {
            std::size_t after = at + 2 + name.size();
            if (after <= FHtml.size() && SameWord(FHtml.substr(at + 2, name.size()), name) &&
                (after == FHtml.size() || IsBlank(FHtml[after]) || FHtml[after] == '/' ||
                 FHtml[after] == '>')) {
                FAt = at;
                return;
            }
        }
        FAt = FHtml.size();
    }

    std::string_view FHtml;
    const std::function<bool(std::string_view)>& FTake;
    std::size_t FAt = 0;
    std::string FOut;
    bool FInAnchor = false;
    bool FBlank = false;
    std::size_t FTextBytes = 0;
    bool FStopped = false;
};

} // namespace

void OutlinePage(std::string_view html, const std::function<bool(std::string_view)>& take) {
    TOutliner(html, take).Run();
}
