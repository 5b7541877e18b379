// A page's HTML split into text and tags as a browser's tokenizer splits it: comments of
// every ending, declarations, stray '<', attributes quoted and not, raw text to its end tag.
#include <gtest/gtest.h>

#include <string>

#include "walk/TagScanner.h"

namespace {

// The pieces the scanner reads from html, as a finder reads them: each tag with its
// attributes, and the raw text of the elements that hold it.
std::string Pieces(std::string_view html) {
    TTagScanner scanner(html);
    std::string out;
    for (TTagScanner::TPiece piece = scanner.Next(); piece != TTagScanner::TPiece::End;
         piece = scanner.Next()) {
        if (!out.empty())
            out += '|';
        switch (piece) {
        case TTagScanner::TPiece::Text:
            out += "t:" + std::string(scanner.Text());
            continue;
        case TTagScanner::TPiece::LessThan:
            out += "lt";
            continue;
        case TTagScanner::TPiece::Skipped:
            out += "skip";
            continue;
        default:
            break;
        }
        bool end = piece == TTagScanner::TPiece::EndTag;
        std::string name(scanner.Name());
        out += (end ? "</" : "<") + name;
        bool closed = scanner.Attributes([&](std::string_view each, std::string_view value) {
            out += " " + std::string(each) + "=" + std::string(value);
        });
        if (!closed) {
            out += " cut";
            scanner.ToEnd();
            continue;
        }
        out += ">";
        if (!end && HoldsRawText(name)) {
            std::string lower;
            for (char c : name)
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out += "|raw:" + std::string(scanner.RawText(lower));
        }
    }
    return out;
}

struct TCase {
    const char* Html;
    const char* Pieces;
};

TEST(TagScanner, SplitsPagesAsABrowserDoes) {
    const TCase kCases[] = {
        {"a<b>c", "t:a|<b>|t:c"},
        {"<!-- x -->y", "skip|t:y"},
        {"<!-->y", "skip|t:y"},
        {"<!--->y", "skip|t:y"},
        {"<!-- a --!>y", "skip|t:y"},
        {"<!-- a -- >y-->z", "skip|t:z"},
        {"<!-- never closed <b>", "skip"},
        {"<!DOCTYPE html>x", "skip|t:x"},
        {"<?xml?>x", "skip|t:x"},
        {"</>x", "skip|t:x"},
        {"</ x>y", "skip|t:y"},
        {"< b", "lt|t: b"},
        {"a<", "t:a|lt"},
        {"</B >x", "</B>|t:x"},
        {"<a href=\"x>y\" title='q' b=c d>t", "<a href=x>y title=q b=c d=>|t:t"},
        {"<input/type=hidden />", "<input type=hidden>"},
        {"<input type=hidden/>", "<input type=hidden/>"}, // an unquoted value holds its '/'
        {"<p a = \"1\" =b>", "<p a=1 =b=>"},
        {"<a href=\"x", "<a cut"},
        {"<a href=", "<a cut"},
        {"<a", "<a cut"},
        {"<script>if (a<b) \"</b>\"</script >x", "<script>|raw:if (a<b) \"</b>\"|</script>|t:x"},
        {"<TITLE>a</titlex></Title>b", "<TITLE>|raw:a</titlex>|</Title>|t:b"},
        {"<textarea>x<b>", "<textarea>|raw:x<b>"},
        {"<div>a<!-- <p> -->b</div>", "<div>|t:a|skip|t:b|</div>"},
    };
    for (const TCase& each : kCases)
        EXPECT_EQ(Pieces(each.Html), each.Pieces) << each.Html;
}

TEST(TagScanner, TextAheadStaysWhereTheScannerStands) {
    TTagScanner scanner("<option>one<option>");
    ASSERT_EQ(scanner.Next(), TTagScanner::TPiece::StartTag);
    ASSERT_TRUE(scanner.Attributes([](std::string_view, std::string_view) {}));
    EXPECT_EQ(scanner.TextAhead(), "one");
    EXPECT_EQ(scanner.TextAhead(), "one");
    ASSERT_EQ(scanner.Next(), TTagScanner::TPiece::Text);
    EXPECT_EQ(scanner.Text(), "one");
}

} // namespace
