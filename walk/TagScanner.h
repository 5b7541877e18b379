// A page's HTML split into text and tags as a browser's tokenizer splits it, in one linear
// pass without recursion: quoted attribute values, comments (ending at "-->" or "--!>";
// "<!-->" and "<!--->" empty ones), declarations and bogus comments read past, and the raw
// text of the elements that hold it. The finders that read a page (its outline, its reply
// form) walk it with this scanner, each keeping what it needs of the pieces.
#pragma once

#include <cstddef>
#include <string_view>

// Whether c is a blank of HTML: space, tab, line feed, carriage return or form feed.
bool IsHtmlBlank(char c);

// Whether text is lowerWord (lower case) with its ASCII letters in either case.
bool SameWord(std::string_view text, std::string_view lowerWord);

// Whether name (in any case) is that of an element whose content is raw text up to its own
// end tag: nothing in it is markup.
bool HoldsRawText(std::string_view name);

class TTagScanner {
public:
    enum class TPiece {
        Text,     // bytes up to the next '<' or the end: Text()
        StartTag, // a start tag: Name(), its attributes next
        EndTag,   // an end tag: Name(), its attributes next
        LessThan, // a '<' that begins no markup: the text "<"
        Skipped,  // a comment, a declaration, a bogus comment or "</>", read past
        End,      // the page read to its end
    };

    enum class TAttribute {
        One,    // an attribute read: its name and value (empty when none) as written
        Closed, // the tag's '>' read past
        Cut,    // the page ends inside the tag (or an open quote is never closed)
    };

    explicit TTagScanner(std::string_view html) : FHtml(html) {}

    // The next piece from where the scanner stands. After a tag, the scanner stands right
    // after its name, for Attributes (or NextAttribute) to read from.
    TPiece Next();
    std::string_view Text() const { return FText; }
    std::string_view Name() const { return FName; }

    // The next attribute of the tag being read. On Cut, the scanner stands at the end, or
    // at the quote left open.
    TAttribute NextAttribute(std::string_view& name, std::string_view& value);

    // Every attribute of the tag being read given to take (name and value as written), up
    // to its '>', past which the scanner then stands; false when the page ends first.
    template <typename TTake>
    bool Attributes(TTake take) {
        std::string_view name, value;
        while (true) {
            TAttribute read = NextAttribute(name, value);
            if (read != TAttribute::One)
                return read == TAttribute::Closed;
            take(name, value);
        }
    }

    // The raw text of the element whose start tag was read last (name in lower case), up
    // to its end tag, at whose "</" the scanner then stands (or at the end, without one).
    std::string_view RawText(std::string_view lowerName);

    // The text from where the scanner stands up to the next '<', without moving.
    std::string_view TextAhead() const;

    // Moves past the next end (or to the page's end without one).
    void SkipPast(char end) { SkipPast(end, FAt); }
    void ToEnd() { FAt = FHtml.size(); }

private:
    void SkipPast(char end, std::size_t from);
    void Comment(std::size_t from);
    TPiece Markup();
    TPiece Tag(std::size_t from, bool end);

    std::string_view FHtml;
    std::size_t FAt = 0;
    std::string_view FText, FName;
};
