#include "reading/TextForms.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/TextCodec.h"
#include "platform/Hex.h"

namespace {

// What a non-ASCII character turns into once a UTF-16 text is read: no block holds one, so
// one byte that no block holds stands for all of them.
constexpr unsigned char kBeyondAscii = 0x80;

// The most characters a piece can settle beyond its own: a reference name and an escape
// held from the pieces before it, and what a hidden element held.
constexpr std::size_t kHeldMost = 40 + kHiddenMost;

// Elements that have no content: hiding one hides nothing.
bool IsVoidElement(std::string_view name) {
    for (std::string_view element : {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                     "link", "meta", "source", "track", "wbr"})
        if (name == element)
            return true;
    return false;
}

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

unsigned char Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The word must be given in lower case, since only the text's side is lowered, and at must not lie
// past the end of text, or the unsigned subtraction would wrap.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

// The ASCII characters of a UTF-16 start, a non-ASCII one as kBeyondAscii.
std::string AsciiOfUtf16(std::string_view start, bool littleEndian) {
    std::string ascii;
    ascii.reserve(start.size() / 2);
    // A last byte without its partner is left out.
    for (std::size_t i = 0; i + 1 < start.size(); i += 2) {
        unsigned low = static_cast<unsigned char>(start[i + (littleEndian ? 0 : 1)]);
        unsigned high = static_cast<unsigned char>(start[i + (littleEndian ? 1 : 0)]);
        unsigned unit = high << 8 | low;
        ascii += static_cast<char>(unit < 0x80 ? unit : kBeyondAscii);
    }
    return ascii;
}

// A byte-order mark decides at once; without one the zero bytes are counted by whether they stand
// first or second in their pair.
TTextEncoding DetectEncoding(std::string_view start) {
    if (start.size() >= 2 && start[0] == '\xFF' && start[1] == '\xFE')
        return TTextEncoding::Utf16Le;
    if (start.size() >= 2 && start[0] == '\xFE' && start[1] == '\xFF')
        return TTextEncoding::Utf16Be;
    // Text in UTF-8 holds no zero byte; UTF-16 has one in every ASCII character, always on
    // the same side.
    std::size_t zeros[2] = {0, 0};
    std::size_t pairs = start.size() / 2;
    for (std::size_t i = 0; i < pairs * 2; ++i)
        if (start[i] == '\0')
            ++zeros[i % 2];
    for (int side = 0; side < 2; ++side) {
        std::size_t here = zeros[side], there = zeros[1 - side];
        // One side needs a zero in at least one pair of 16, and the other side at most an eighth
        // as many: of 160 pairs, 10 zeros on one side allow 1 on the other. Zeros in the second
        // place are high bytes that follow their low ones, hence little-endian.
        if (here > 0 && here * 16 >= pairs && there * 8 <= here)
            return side == 1 ? TTextEncoding::Utf16Le : TTextEncoding::Utf16Be;
    }
    return TTextEncoding::Utf8;
}

// A MIME header that names quoted-printable, as a saved MHTML page opens its parts with.
bool NamesQuotedPrintable(std::string_view text) {
    constexpr std::string_view kHeader = "content-transfer-encoding:";
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!StartsWithNoCase(text, at, kHeader))
            continue;
        std::size_t value = at + kHeader.size();
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
            ++value;
        // The value is compared as a prefix, so whatever follows it on the line does not matter.
        if (StartsWithNoCase(text, value, "quoted-printable"))
            return true;
    }
    return false;
}

// The byte classes of the run that needs no state: kept, dropped, or the end of the run.
enum TRunClass : unsigned char { kDrop, kKeep, kStop };

std::array<unsigned char, 256> RunClasses(bool quotedPrintable, bool html) {
    std::array<unsigned char, 256> classes{};
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would not end.
    for (int c = 0; c < 256; ++c)
        classes[static_cast<std::size_t>(c)] =
            IsBase64Character(static_cast<char>(c)) ? kKeep : kDrop;
    // The stops are set after the alphabet, so that they override whatever class the character
    // had.
    if (quotedPrintable)
        classes['='] = kStop;
    if (html) {
        classes['<'] = kStop;
        classes['&'] = kStop;
    }
    return classes;
}

// The four tables are built once, on first use. Their order must match the index below:
// quoted-printable counts 2 and HTML counts 1, so a quoted-printable text without HTML takes
// kClasses[2], made by RunClasses(true, false).
const std::array<unsigned char, 256>& RunClassesOf(const TTextForm& form) {
    static const std::array<unsigned char, 256> kClasses[4] = {
        RunClasses(false, false), RunClasses(false, true), RunClasses(true, false),
        RunClasses(true, true)};
    return kClasses[(form.QuotedPrintable ? 2 : 0) + (form.Html ? 1 : 0)];
}

} // namespace

TTextForm DetectTextForm(std::string_view start) {
    start = start.substr(0, kFormHead);
    TTextForm form;
    form.Encoding = DetectEncoding(start);
    // Declared outside the branch because start becomes a view of it and is still read after the
    // branch ends.
    std::string ascii;
    if (form.Encoding != TTextEncoding::Utf8) {
        ascii = AsciiOfUtf16(start, form.Encoding == TTextEncoding::Utf16Le);
        start = ascii;
    }
    // Both tests compare single ASCII bytes, so they can only run once a UTF-16 start has been
    // reduced to ASCII.
    form.QuotedPrintable = NamesQuotedPrintable(start);
    form.Html = HasHtmlMarks(start);
    return form;
}

bool HasHtmlMarks(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        auto next = static_cast<unsigned char>(text[at + 1]);
        if (text[at] == '<') {
            // A tag's name ends where its attributes, its "/" or its ">" begin.
            if (IsLetter(next)) {
                std::size_t end = at + 1;
                while (end < text.size() && (IsLetter(static_cast<unsigned char>(text[end])) ||
                                             IsDigit(static_cast<unsigned char>(text[end]))))
                    ++end;
                // A name that runs into the end of text proves nothing, since its closing
                // character has not been seen.
                if (end < text.size() && std::strchr(" \t\r\n/>", text[end]) != nullptr)
                    return true;
            } else if ((next == '/' && at + 2 < text.size() &&
                        IsLetter(static_cast<unsigned char>(text[at + 2]))) ||
                       StartsWithNoCase(text, at, "<!--") ||
                       StartsWithNoCase(text, at, "<!doctype")) {
                return true;
            }
        } else if (text[at] == '&') {
            if (next == '#') {
                if (at + 2 < text.size() &&
                    (IsDigit(static_cast<unsigned char>(text[at + 2])) ||
                     Lower(static_cast<unsigned char>(text[at + 2])) == 'x'))
                    return true;
                continue;
            }
            std::size_t end = at + 1;
            // The name may have up to 32 characters, as many as the filter's FName can hold.
            while (end < text.size() && end - at <= 32 &&
                   (IsLetter(static_cast<unsigned char>(text[end])) ||
                    IsDigit(static_cast<unsigned char>(text[end]))))
                ++end;
            // The distance counts the "&" too, so a name needs two characters or more: "&lt;"
            // gives 3 and passes, "&a;" gives 2 and does not.
            if (end - at > 2 && end < text.size() && text[end] == ';' && IsLetter(next))
                return true;
        }
    }
    return false;
}

void TAlphabetFilter::Add(std::string_view piece, std::string& out) {
    std::size_t start = out.size();
    out.resize(start + piece.size() + kHeldMost);
    char* write = out.data() + start;
    const auto& classes = RunClassesOf(FForm);
    bool utf8 = FForm.Encoding == TTextEncoding::Utf8;
    for (std::size_t at = 0; at < piece.size();) {
        if (utf8 && FQuoted == TQuotedState::Text && FHtml == THtmlState::Text &&
            FHiddenDepth == 0) {
            // Most of a text lies outside markup and escapes: its run is read by a table.
            while (at < piece.size()) {
                unsigned char kind = classes[static_cast<unsigned char>(piece[at])];
                if (kind == kStop)
                    break;
                *write = piece[at++];
                write += kind;
            }
            if (at == piece.size())
                break;
        }
        PutByte(static_cast<unsigned char>(piece[at++]), write);
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
}

void TAlphabetFilter::Finish(std::string& out) {
    std::size_t start = out.size();
    out.resize(start + kHeldMost);
    char* write = out.data() + start;
    FHeldByte = -1;
    if (FQuoted == TQuotedState::Escape) {
        FQuoted = TQuotedState::Text;
        PutHtml(FQuotedDigit, write);
    }
    FQuoted = TQuotedState::Text;
    switch (FHtml) {
    case THtmlState::Decimal:
    case THtmlState::Hex:
        PutReference(FCodePoint, write);
        break;
    case THtmlState::HexStart:
        PutText(static_cast<unsigned char>(FName[0]), write);
        break;
    case THtmlState::Named:
        for (std::size_t i = 0; i < FNameLength; ++i)
            PutText(static_cast<unsigned char>(FName[i]), write);
        break;
    default:
        break;
    }
    FHtml = THtmlState::Text;
    // An element hidden up to the end of the text was never closed: it hid nothing.
    ShowHidden(write);
    out.resize(static_cast<std::size_t>(write - out.data()));
}

void TAlphabetFilter::PutByte(unsigned char byte, char*& out) {
    if (FForm.Encoding != TTextEncoding::Utf8) {
        // The held byte is an int so that -1 can mean "none", as 0 is an ordinary byte in UTF-16.
        if (FHeldByte < 0) {
            FHeldByte = byte;
            return;
        }
        unsigned first = static_cast<unsigned>(FHeldByte);
        FHeldByte = -1;
        unsigned unit =
            FForm.Encoding == TTextEncoding::Utf16Le ? byte << 8 | first : first << 8 | byte;
        byte = unit < 0x80 ? static_cast<unsigned char>(unit) : kBeyondAscii;
    }
    if (FForm.QuotedPrintable)
        PutQuoted(byte, out);
    else
        PutHtml(byte, out);
}

// Undoes quoted-printable one character at a time. A soft line break passes nothing on, so a tag
// or reference broken across lines reaches PutHtml in one piece: "&pl=" and "us;" on the next line
// still read as "&plus;".
void TAlphabetFilter::PutQuoted(unsigned char c, char*& out) {
    switch (FQuoted) {
    case TQuotedState::Text:
        if (c == '=')
            FQuoted = TQuotedState::Equals;
        else
            PutHtml(c, out);
        return;
    case TQuotedState::Equals:
        if (HexDigit(static_cast<char>(c)) >= 0) {
            FQuotedDigit = c;
            FQuoted = TQuotedState::Escape;
        } else if (c == '\r') {
            FQuoted = TQuotedState::SoftCr;
        } else if (c == '\n') {
            FQuoted = TQuotedState::Text; // a soft line break
        } else if (c == ' ' || c == '\t') {
            FQuoted = TQuotedState::Padding;
        } else {
            // An "=" that escapes nothing stands for itself.
            FQuoted = TQuotedState::Text;
            // The character is read anew in the Text state, as it may itself be an "=" that opens
            // an escape.
            PutQuoted(c, out);
        }
        return;
    case TQuotedState::Escape:
        FQuoted = TQuotedState::Text;
        if (HexDigit(static_cast<char>(c)) >= 0) {
            // "=2B" gives 2 * 16 + 11 = 43, a "+". The result goes to PutHtml and not back through
            // PutQuoted, so a decoded "=" opens no second escape: "=3D41" leaves "41", not "A".
            PutHtml(static_cast<unsigned char>(HexDigit(static_cast<char>(FQuotedDigit)) * 16 +
                                               HexDigit(static_cast<char>(c))),
                    out);
        } else {
            // With only one hex digit there was no escape, so the held digit is passed on as text
            // ahead of the character that broke it off.
            PutHtml(FQuotedDigit, out);
            PutQuoted(c, out);
        }
        return;
    case TQuotedState::Padding:
        // Blanks between a soft break's "=" and its line end, which some writers leave.
        if (c == '\r')
            FQuoted = TQuotedState::SoftCr;
        else if (c == '\n')
            FQuoted = TQuotedState::Text;
        else if (c != ' ' && c != '\t') {
            FQuoted = TQuotedState::Text;
            PutQuoted(c, out);
        }
        return;
    case TQuotedState::SoftCr:
        // A lone "\r" ends the soft break as well; the character after it is then read as usual.
        FQuoted = TQuotedState::Text;
        if (c != '\n')
            PutQuoted(c, out);
        return;
    }
}

void TAlphabetFilter::PutHtml(unsigned char c, char*& out) {
    if (!FForm.Html) {
        PutText(c, out);
        return;
    }
    switch (FHtml) {
    case THtmlState::Text:
        if (c == '<') {
            FHtml = THtmlState::TagOpen;
        } else if (c == '&') {
            FHtml = THtmlState::Reference;
        } else {
            PutText(c, out);
        }
        return;
    case THtmlState::TagOpen:
        if (IsLetter(c)) {
            FHtml = THtmlState::TagName;
            FName[0] = static_cast<char>(Lower(c));
            FNameLength = 1;
        } else if (c == '/') {
            FHtml = THtmlState::EndTagOpen;
        } else if (c == '!') {
            FHtml = THtmlState::Bang;
        } else if (c == '?') {
            FRawEnd = nullptr;
            FNameLength = 0; // no element's
            FHtml = THtmlState::Tag;
        } else {
            // A "<" that opens nothing is text.
            FHtml = THtmlState::Text;
            PutHtml(c, out);
        }
        return;
    case THtmlState::TagName:
        if (IsLetter(c) || IsDigit(c)) {
            // A name too long for the room is no script or style either.
            if (FNameLength < sizeof FName)
                FName[FNameLength++] = static_cast<char>(Lower(c));
            return;
        }
        {
            std::string_view name(FName, FNameLength);
            FRawEnd = name == "script" ? "</script" : name == "style" ? "</style" : nullptr;
        }
        FTailLength = 0;
        FTagHides = false;
        FLastInTag = 0;
        FHtml = THtmlState::Tag;
        PutHtml(c, out);
        return;
    case THtmlState::Tag:
        if (c == '>') {
            StartTagEnded(FLastInTag == '/');
            FHtml = FRawEnd != nullptr ? THtmlState::RawText : THtmlState::Text;
            FRawMatched = 0;
        } else {
            NoteAttribute(c);
        }
        return;
    case THtmlState::EndTagOpen:
        FRawEnd = nullptr;
        FNameLength = 0;
        FHtml = THtmlState::EndTagName;
        PutHtml(c, out);
        return;
    case THtmlState::EndTagName:
        if ((IsLetter(c) || IsDigit(c)) && FNameLength < sizeof FName) {
            FName[FNameLength++] = static_cast<char>(Lower(c));
            return;
        }
        EndTagEnded();
        FNameLength = 0; // its attributes, if any, name nothing
        FTagHides = false;
        FLastInTag = 0;
        FHtml = THtmlState::Tag;
        if (c == '>')
            FHtml = THtmlState::Text;
        return;
    case THtmlState::Bang:
        FRawEnd = nullptr;
        FNameLength = 0; // no element's
        FHtml = c == '-' ? THtmlState::BangDash : THtmlState::Tag;
        if (c != '-')
            PutHtml(c, out);
        return;
    case THtmlState::BangDash:
        if (c == '-') {
            // "<!-->" and "<!--->" close at once, as browsers take them.
            FHtml = THtmlState::Comment;
            FDashes = 2;
        } else {
            FHtml = THtmlState::Tag;
            PutHtml(c, out);
        }
        return;
    case THtmlState::Comment:
        if (c == '-')
            ++FDashes;
        else if (c == '>' && FDashes >= 2)
            FHtml = THtmlState::Text;
        else
            FDashes = 0;
        FDashes = std::min(FDashes, 2);
        return;
    case THtmlState::RawText:
        if (static_cast<char>(Lower(c)) == FRawEnd[FRawMatched]) {
            if (FRawEnd[++FRawMatched] == '\0') {
                FRawEnd = nullptr;
                FHtml = THtmlState::Tag;
            }
        } else {
            FRawMatched = c == '<' ? 1 : 0;
        }
        return;
    case THtmlState::Reference:
        if (c == '#') {
            FHtml = THtmlState::Numeric;
        } else if (IsLetter(c)) {
            FHtml = THtmlState::Named;
            FName[0] = static_cast<char>(c);
            FNameLength = 1;
        } else {
            // An "&" that opens nothing is text.
            FHtml = THtmlState::Text;
            PutHtml(c, out);
        }
        return;
    case THtmlState::Numeric:
        if (c == 'x' || c == 'X') {
            FHtml = THtmlState::HexStart;
            FName[0] = static_cast<char>(c);
        } else if (IsDigit(c)) {
            FHtml = THtmlState::Decimal;
            FCodePoint = c - '0';
        } else {
            FHtml = THtmlState::Text;
            PutHtml(c, out);
        }
        return;
    case THtmlState::HexStart:
        FHtml = THtmlState::Text;
        if (HexDigit(static_cast<char>(c)) >= 0) {
            FHtml = THtmlState::Hex;
            FCodePoint = static_cast<std::uint32_t>(HexDigit(static_cast<char>(c)));
        } else {
            // "&#x" with no digit is no reference: its "x" is text.
            PutText(static_cast<unsigned char>(FName[0]), out);
            PutHtml(c, out);
        }
        return;
    case THtmlState::Decimal:
    case THtmlState::Hex: {
        bool hex = FHtml == THtmlState::Hex;
        int digit = hex ? HexDigit(static_cast<char>(c)) : (IsDigit(c) ? c - '0' : -1);
        if (digit >= 0) {
            // Past the last code point the value stays there, however many digits follow.
            FCodePoint = std::min<std::uint32_t>(
                FCodePoint * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
            return;
        }
        FHtml = THtmlState::Text;
        PutReference(FCodePoint, out);
        if (c != ';')
            PutHtml(c, out); // a reference without its ";" still counts, as in browsers
        return;
    }
    case THtmlState::Named:
        if ((IsLetter(c) || IsDigit(c)) && FNameLength < sizeof FName) {
            FName[FNameLength++] = static_cast<char>(c);
            return;
        }
        FHtml = THtmlState::Text;
        if (c == ';') {
            std::string_view name(FName, FNameLength);
            if (name == "sol")
                PutText('/', out);
            else if (name == "plus")
                PutText('+', out);
            // Every other named reference stands for a character no block holds.
            return;
        }
        // Without its ";" the name was text.
        for (std::size_t i = 0; i < FNameLength; ++i)
            PutText(static_cast<unsigned char>(FName[i]), out);
        PutHtml(c, out);
        return;
    }
}

// The character goes straight to PutText, so that "&#60;", a "<", opens no tag. Larger code
// points, the capped value among them, give nothing.
void TAlphabetFilter::PutReference(std::uint32_t codePoint, char*& out) {
    if (codePoint < 0x80)
        PutText(static_cast<unsigned char>(codePoint), out);
}

void TAlphabetFilter::PutText(unsigned char c, char*& out) {
    if (!IsBase64Character(static_cast<char>(c)))
        return;
    if (FHiddenDepth == 0) {
        *out++ = static_cast<char>(c);
        return;
    }
    FHidden += static_cast<char>(c);
    if (FHidden.size() > kHiddenMost)
        ShowHidden(out);
}

void TAlphabetFilter::NoteAttribute(unsigned char c) {
    FLastInTag = c;
    if (FNameLength == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')
        return;
    // The last characters, blanks left out: "display : none" ends like "display:none".
    if (FTailLength == sizeof FTail) {
        std::memmove(FTail, FTail + 1, sizeof FTail - 1);
        --FTailLength;
    }
    FTail[FTailLength++] = static_cast<char>(Lower(c));
    std::string_view tail(FTail, FTailLength);
    if (tail.ends_with("display:none") || tail.ends_with("jammer"))
        FTagHides = true;
}

void TAlphabetFilter::StartTagEnded(bool selfClosing) {
    std::string_view name(FName, FNameLength);
    if (FHiddenDepth > 0) {
        // Its own name nested inside it: its end tag closes that one first.
        if (name == std::string_view(FHiddenName, FHiddenNameLength) && !selfClosing)
            ++FHiddenDepth;
        return;
    }
    if (!FTagHides || selfClosing || FNameLength == 0 || FNameLength > sizeof FHiddenName ||
        IsVoidElement(name) || FRawEnd != nullptr)
        return;
    std::memcpy(FHiddenName, FName, FNameLength);
    FHiddenNameLength = FNameLength;
    FHiddenDepth = 1;
    FHidden.clear();
}

void TAlphabetFilter::EndTagEnded() {
    if (FHiddenDepth == 0 ||
        std::string_view(FName, FNameLength) != std::string_view(FHiddenName, FHiddenNameLength))
        return;
    if (--FHiddenDepth == 0)
        FHidden.clear(); // junk the page hid
}

void TAlphabetFilter::ShowHidden(char*& out) {
    FHiddenDepth = 0;
    for (char c : FHidden)
        *out++ = c;
    FHidden.clear();
}
