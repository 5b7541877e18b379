// Junk at the line ends of a page copied as text. Forum software that guards against
// copying puts random characters (letters, digits, "+", "/", blanks) before every line
// break of a post, in an element the reader does not see but a browser's copy keeps. Once
// the line breaks are out they stand inside the blocks. A page holds its block in lines of
// exactly kPageLineLength characters, the first opening with the block's marker and length,
// so what follows one of the block's full lines before its line break is not the block's:
// it can be told while the line breaks are still there, and left out of the second reading.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

// The stretches of a text's working text that follow the full lines of a block laid out as
// a page, before their line breaks, found in the raw text as it comes in pieces. A block
// that stands whole on one line is no page and has none. A text whose first full block
// lines have nothing after them is looked at no further: a clean thread costs a few lines.
class TLineJunk {
public:
    // The text's first character stands at workingAt in the working text.
    explicit TLineJunk(std::size_t workingAt) : FWorking(workingAt) {}

    // The next raw piece of the text, line breaks as they come.
    void Add(std::string_view piece);
    // The stretches found, as [begin, end) offsets in the working text, in order.
    const std::vector<std::pair<std::size_t, std::size_t>>& Cuts() const { return FCuts; }

private:
    // Full block lines with nothing after them before the looking stops.
    static constexpr int kCleanLinesEnough = 64;
    // A marker and its length field.
    static constexpr std::size_t kHeadLength = 16;

    enum class TState : unsigned char { Leading, Run, After, Skip };

    void PutRun(char c);
    void EndLine();

    std::size_t FWorking; // the working offset of the next character
    TState FState = TState::Leading;
    std::size_t FRun = 0;   // alphabet characters that open the line, after what leads it
    std::size_t FAfter = 0; // characters after its first kPageLineLength, a last CR among them
    char FHead[kHeadLength] = {};
    bool FLastCr = false;        // the last character was a CR (gone with an LF after it)
    std::size_t FBlockLines = 0; // full lines of the block at hand still to come
    int FCleanLines = 0;
    bool FJunkSeen = false;
    bool FDone = false;
    std::vector<std::pair<std::size_t, std::size_t>> FCuts;
};
