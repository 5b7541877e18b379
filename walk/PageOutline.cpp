#include "PageOutline.h"

#include <array>
#include <string>

#include "TagScanner.h"

namespace {

char LowerOf(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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
        : FScanner(html), FTake(take) {}

    void Run() {
        while (!FStopped) {
            TTagScanner::TPiece piece = FScanner.Next();
            if (piece == TTagScanner::TPiece::End)
                break;
            if (piece == TTagScanner::TPiece::Text)
                Text(FScanner.Text());
            else if (piece == TTagScanner::TPiece::LessThan)
                Text("<");
            else if (piece != TTagScanner::TPiece::Skipped)
                Tag(piece == TTagScanner::TPiece::EndTag);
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
            if (IsHtmlBlank(c)) {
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

    // A start or end tag, the scanner after its name: its attributes read as a browser
    // reads them, the kept ones of a kept tag written out.
    void Tag(bool end) {
        std::string_view name = FScanner.Name();
        std::string lower; // of the names that count, "plaintext" the longest
        if (name.size() <= 9)
            for (char c : name)
                lower += LowerOf(c);
        const TNames* names = end ? nullptr : KeptNames(lower);
        if (names == nullptr) {
            // Most tags: only read past, so that nothing is made for them.
            if (!Attributes(nullptr))
                return; // the page ends inside the tag, which then stands for nothing
            if (end && lower == "a")
                CloseAnchor();
            else if (!end && lower == "plaintext")
                FScanner.ToEnd(); // the rest is text, in no anchor that counts
            else if (!end && HoldsRawText(name))
                FScanner.RawText(lower); // its end tag left for the next piece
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

    // The attributes up to the tag's '>', past which the scanner then stands, those of
    // kept's names noted in it (when given); false when the page ends first.
    bool Attributes(TKept* kept) {
        return FScanner.Attributes([kept](std::string_view name, std::string_view value) {
            for (std::size_t i = 0; kept != nullptr && i < kept->Names.size(); ++i)
                if (!kept->Names[i].empty() && !kept->Given[i] && SameWord(name, kept->Names[i])) {
                    kept->Given[i] = true;
                    kept->Values[i] = value;
                }
        });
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

    TTagScanner FScanner;
    const std::function<bool(std::string_view)>& FTake;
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
