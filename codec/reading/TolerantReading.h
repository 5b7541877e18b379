// The tolerant reading. A block holds only the characters A-Z a-z 0-9 + / and its digest
// guards every one of them, so any other character may be dropped from between a block's
// characters without risk: a block that was changed still fails its digest. Text that went
// through a mail program, an editor or a forum (line ends of CR alone, blanks at line ends,
// indenting, "> " quoting, zero-width spaces in long words) reads again once every character
// outside the alphabet is gone; a saved page, an MHTML page or a UTF-16 text once its form
// is undone first (TextForms.h). The standard reading runs first and what it finds stands;
// the tolerant one only adds files that it could not read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading/Collector.h"
#include "reading/LineJunk.h"
#include "reading/TextForms.h"

// What the working text shows that the standard reading cannot read whole.
struct TToleranceNeed {
    // A block marker that the standard reading cannot use (outside the length of the one
    // before it, whose length field does not fit a block or whose digest field is no
    // digest), or no marker at all.
    bool Damaged = false;
    // A file with fewer pages among its markers than their count, or one known by its
    // recovery blocks alone.
    bool PagesMissing = false;
    // Recovery block markers stand in the text (told only when nothing is Damaged).
    bool Recovery = false;
    bool Any() const { return Damaged || PagesMissing; }
};

// What the working text needs; a complete thread whose blocks all stand whole needs
// nothing.
TToleranceNeed ToleranceNeed(std::string_view working);

// Whether the working text needs the tolerant reading at all: ToleranceNeed(...).Any().
bool NeedsTolerance(std::string_view working);

// The characters of text that a block may hold, in order.
std::string AlphabetOnly(std::string_view text);

// What the tolerant reading keeps of the texts of one reading (files, the clipboard's text
// and its HTML), each handed over raw, in pieces, beside its working text: the start of each
// text, until it tells the text's form; for a form that the working text no longer shows
// (UTF-16, quoted-printable), the characters a block may hold, taken as they come; and where
// junk follows the full block lines of plain text, its places (LineJunk.h), which the
// second reading leaves out.
class TTolerantTexts {
public:
    // The next raw piece of the current text; workingAt is the length of the working text
    // before the piece.
    void Add(std::string_view piece, std::size_t workingAt);
    // The current text has ended; the next piece opens another one.
    void EndText();
    // Whether some text had a form that only its raw text could undo: it needs the
    // tolerant reading whatever the working text holds.
    bool AnyRawForm();
    // Whether junk followed the full lines of a page's block in some text (LineJunk.h): the
    // standard reading cannot read those blocks, though their markers may look whole.
    bool AnyLineJunk() const;
    // The characters a block may hold, of every text in turn: those taken as it came, or
    // else those of its part of working, the whole working text of the reading, with HTML
    // undone where the part holds any. Ends the reading's texts.
    std::string Take(std::string_view working);

private:
    struct TText {
        std::size_t WorkingBegin = 0;
        std::string Head; // the start, until the form is told
        bool Told = false;
        TTextForm Form;
        std::optional<TAlphabetFilter> Filter; // for a form of the raw text
        std::string Alphabet;                  // what the filter kept
        std::optional<TLineJunk> Junk;         // after full block lines, in plain text
    };
    static void Tell(TText& text);

    std::vector<TText> FTexts;
    bool FOpen = false; // the last text takes the next piece
};

// Collects the alphabet-only text and adds what it finds to what the standard reading
// found: a complete file the standard reading did not find goes after its files (and out
// of its incomplete ones); an incomplete file takes the place of the standard reading's
// record of the same file when it holds more pages, or goes after its incomplete ones.
// Pages whose blocks fail their check go to damaged, and the ids of files whose pages
// competed to competing, when given.
void AddTolerantReading(std::string alphabetOnly, TFoundFiles& found, TFoundFiles& incomplete,
                        std::vector<TDamagedPage>* damaged = nullptr,
                        std::vector<std::string>* competing = nullptr);
