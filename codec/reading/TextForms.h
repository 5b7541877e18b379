// The forms in which the web hands a thread's text over, and the filter that takes the
// characters a block may hold out of them. A saved page is HTML (tags, character
// references); a page saved as MHTML is quoted-printable besides ("=" soft line breaks,
// "=3D" escapes); editors on other systems save text as UTF-16. Once those are undone, every
// character outside A-Z a-z 0-9 + / separates blocks or sits between a block's characters,
// and the filter drops it: the block's digest still tells whether the characters kept are
// the ones it was sealed with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Utf16Le, Utf16Be };

struct TTextForm {
    TTextEncoding Encoding = TTextEncoding::Utf8;
    bool QuotedPrintable = false;
    bool Html = false;

    // Whether the form has to be undone as the raw text comes: a line break or a byte's
    // place, which the working text does not keep, still counts.
    bool NeedsRawText() const { return Encoding != TTextEncoding::Utf8 || QuotedPrintable; }
};

// The most block characters an element the page hides may hold and still go unread.
inline constexpr std::size_t kHiddenMost = 64;

// How much of a text's start tells its form.
inline constexpr std::size_t kFormHead = std::size_t(64) << 10;

// The form of a text, told by its start (kFormHead characters are enough): UTF-16 by its
// byte-order mark or by the zero bytes of its ASCII characters, quoted-printable by the
// MIME header that names it, HTML by its tags or character references.
TTextForm DetectTextForm(std::string_view start);

// Whether text holds what only HTML holds: a tag, a comment or a character reference.
bool HasHtmlMarks(std::string_view text);

// Takes the characters a block may hold out of a text of one form, handed over in pieces
// split anywhere; what it keeps is what the whole text would give. In HTML, what the page
// hides from a person is not read: the short content of an element styled "display:none"
// or of the "jammer" class, which forum software fills with junk at the line ends of a
// post. Hidden content longer than kHiddenMost block characters (a collapsed spoiler, say)
// is read as any other.
class TAlphabetFilter {
public:
    explicit TAlphabetFilter(TTextForm form) : FForm(form) {}

    // Appends what piece gives to out.
    void Add(std::string_view piece, std::string& out);
    // Appends what the end of the text settles (a reference or escape left open) to out.
    void Finish(std::string& out);

private:
    enum class THtmlState : std::uint8_t {
        Text,
        TagOpen,    // after "<"
        TagName,    // a start tag's name
        Tag,        // in a tag, up to its ">"
        EndTagOpen, // after "</"
        EndTagName, // an end tag's name
        Bang,       // after "<!"
        BangDash,   // after "<!-"
        Comment,    // up to "-->"
        RawText,    // the content of script or style, up to its end tag
        Reference,  // after "&"
        Numeric,    // after "&#"
        Decimal,    // the digits of a decimal reference
        HexStart,   // after "&#x"
        Hex,        // the digits of a hexadecimal reference
        Named,      // the name of a named reference
    };
    enum class TQuotedState : std::uint8_t { Text, Equals, Escape, Padding, SoftCr };

    void PutByte(unsigned char byte, char*& out);
    void PutQuoted(unsigned char c, char*& out);
    void PutHtml(unsigned char c, char*& out);
    void PutReference(std::uint32_t codePoint, char*& out);
    void PutText(unsigned char c, char*& out);
    // A start tag's character after its name: whether its attributes hide the element.
    void NoteAttribute(unsigned char c);
    // The start tag just ended (selfClosing for "/>"); the end tag just named.
    void StartTagEnded(bool selfClosing);
    void EndTagEnded();
    // What an element the page hides held goes to out after all (it was too long).
    void ShowHidden(char*& out);

    TTextForm FForm;
    // UTF-16: the first byte of a code unit, when the second has not come yet.
    int FHeldByte = -1;
    TQuotedState FQuoted = TQuotedState::Text;
    unsigned char FQuotedDigit = 0;
    THtmlState FHtml = THtmlState::Text;
    // The name read so far: of a tag (lower case, to know script and style), or of a named
    // reference, which is text again when no ";" closes it.
    char FName[32] = {};
    std::size_t FNameLength = 0;
    // In script or style: the end tag looked for, and how much of it has been met.
    const char* FRawEnd = nullptr;
    std::size_t FRawMatched = 0;
    int FDashes = 0; // "-" met in a row, in a comment
    std::uint32_t FCodePoint = 0;
    // In a start tag: its last characters other than blanks, lower case, to find the
    // attributes that hide it; whether they do; the last character, for "/>".
    char FTail[12] = {};
    std::size_t FTailLength = 0;
    bool FTagHides = false;
    unsigned char FLastInTag = 0;
    // In an element the page hides: its name, how deep its own name nests, and the block
    // characters it held so far, shown only if it turns out too long to be junk.
    char FHiddenName[12] = {};
    std::size_t FHiddenNameLength = 0;
    int FHiddenDepth = 0;
    std::string FHidden;
};
