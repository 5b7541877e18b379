// A page's outline: the few parts of its HTML that a next link, the address it is read
// against and a character set are read from, laid out flat, for the HTML parser to read in
// their place. A page as a stranger serves it can nest a million tags or pile up open
// formatting tags, on which a parser works in time quadratic in the page and recurses as
// deep as the nesting; the outline holds no nesting at all, so that its parsing is linear
// and shallow whatever the page.
//
// The page is split into tags as a browser's tokenizer splits it (quoted attribute values,
// comments, the raw text of scripts, styles, titles and text areas), in one pass. Of its
// tags only <a> (href, rel, class, title, aria-label), <link> (href, rel), <base> (href),
// <meta> (charset, http-equiv, content) and <input> (type; outside anchors only) are kept,
// each with those of its attributes read from it alone (the first of each name, as a
// browser keeps it); an anchor's text is kept with the tags inside it dropped and each run
// of blanks made one space, up to kOutlineText bytes, and every anchor is closed where the
// next one (or a link, base or meta) begins, at </a> or at the end. The rest (other tags,
// comments, scripts, text outside anchors) is left out. Entities stay as they stand, for the
// parser to read.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// The bytes of an anchor's text kept: more than any next-page link's text.
inline constexpr std::size_t kOutlineText = 256;
// An attribute value longer than this is left out, as if it were not given: no forum's
// address is that long.
inline constexpr std::size_t kOutlineValue = std::size_t(16) << 10;
// The most attributes kept of one tag (an anchor's five).
inline constexpr std::size_t kOutlineAttributes = 5;
// The outline is handed over in pieces of about this size, each of whole tags, so that the
// parser's tree of one piece stays small however long the page.
inline constexpr std::size_t kOutlinePiece = std::size_t(1) << 20;

// Hands take the outline of html in pieces, in the page's order, each at most
// kOutlineMostPiece long; stops early when take returns false. The pieces together are at most
// kOutlineGrowth times as long as html, plus kOutlineSlack.
void OutlinePage(std::string_view html, const std::function<bool(std::string_view)>& take);

inline constexpr std::size_t kOutlineGrowth = 6;
// A piece: kOutlinePiece, then the tag that passed it with its text (its attribute values,
// each '"' in them written as "&quot;", and their names).
inline constexpr std::size_t kOutlineMostPiece =
    kOutlinePiece + kOutlineAttributes * 6 * kOutlineValue + kOutlineText + 128;
inline constexpr std::size_t kOutlineSlack = 16;
