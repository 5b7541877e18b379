// What browsers, forums, mail programs and editors do to the text of a thread, for the tests
// of every front end: one thread of two files (one compressed, one with a Chinese name,
// pages in reverse order, forum text between) and the table of what happens to it on the
// way. Free of any test framework, so that the window's tests share it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "codec/uCodes.h"
#include "TestFiles.h"

// The thread and the files in it; the files are written into a folder of its own.
struct TWebThread {
    TTempFolder Folder;
    std::vector<std::string> Names = {"notes.txt", "\xE5\x9B\xBE\xE7\x89\x87.bin"}; // 图片.bin
    std::vector<std::string> Contents;
    std::string Text; // CR LF line breaks, as posted

    TWebThread() {
        std::string text;
        while (text.size() < 20000)
            text += "a line of the first file, which compresses well\n";
        std::string bytes;
        for (int i = 0; i < 9000; ++i)
            bytes += static_cast<char>(i * 7919 % 251);
        Contents = {text, bytes};
        std::vector<std::string> pages;
        for (std::size_t i = 0; i < 2; ++i) {
            std::string path = Folder.Path(Names[i]);
            WriteTestFile(path, Contents[i]);
            TFileFormat record;
            record.FFileName = path;
            record.SetCompressed(i == 0);
            record.EncodeFile(2000);
            for (const TChunk& block : record.FBlocks)
                pages.push_back(PageText(block));
        }
        std::reverse(pages.begin(), pages.end());
        for (const std::string& page : pages)
            Text += "Thanks, here is the next part: 辛苦了 <3 & more\r\n" + page + "\r\n";
    }
};

// Replaces every CR LF of text by what the transformation makes of a line end.
inline std::string EachLineEnd(const std::string& text, const std::string& lineEnd,
                               const std::string& lineStart = "") {
    std::string result = lineStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            result += lineEnd + lineStart;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A zero-width space after every 37 characters.
inline std::string ZeroWidthSpaces(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (i % 37 == 36)
            result += "\xE2\x80\x8B";
    }
    return result;
}

// The UTF-8 text as UTF-16, as an editor saves it, with or without a byte-order mark.
inline std::string Utf16(const std::string& text, bool littleEndian, bool mark) {
    std::string result;
    auto unit = [&](unsigned value) {
        char low = static_cast<char>(value & 0xFF), high = static_cast<char>(value >> 8);
        result += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    if (mark)
        unit(0xFEFF);
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        unsigned code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return result;
}

// The thread as the HTML source of a saved forum page: each post in a table cell of its own
// division, lines ended by <br />, a <wbr> in every 30 characters of a long word, "/" and
// "+" as character references, blanks in the forum text as &nbsp;, and a style sheet, a
// script and a comment that hold text of their own, a block marker among it.
inline std::string HtmlPage(const std::string& text) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Thread</title>\n"
        "<style>.post td { font: 12px sans-serif } /* ZOLKAttM00000062 */</style>\n"
        "<script>var x = 1 < 2 && \"ZOLKAttM\"; document.write('<div>');</script>\n"
        "</head><body>\n<!-- ZOLKAttM000000 A <b>comment</b> -->\n"
        "<div class=\"post\"><table><tr><td class=\"msg\">";
    const std::string post = "Thanks,";
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (text.compare(i, post.size(), post) == 0 && i > 0)
            html += "</td></tr></table></div>\n<div class=\"post\"><table><tr><td class=\"msg\">";
        if (text.compare(i, 2, "\r\n") == 0) {
            html += "<br />\n";
            ++i;
            run = 0;
            continue;
        }
        switch (c) {
        case '/':
            html += "&#47;";
            break;
        case '+':
            html += "&#x2B;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '&':
            html += "&amp;";
            break;
        case ' ':
            html += "&nbsp;";
            break;
        default:
            html += c;
        }
        run = c == ' ' ? 0 : run + 1;
        if (run > 0 && run % 30 == 0)
            html += "<wbr>";
    }
    return html + "</td></tr></table></div>\n</body></html>\n";
}

// Text as quoted-printable: "=" and bytes beyond ASCII escaped, lines of at most 76
// characters joined by soft line breaks, line ends as CR LF.
inline std::string QuotedPrintable(const std::string& text) {
    std::string result, line;
    auto put = [&](const std::string& piece) {
        if (line.size() + piece.size() > 75) {
            result += line + "=\r\n";
            line.clear();
        }
        line += piece;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            result += line + "\r\n";
            line.clear();
        } else if (c == '=' || c >= 0x80 || c < 0x20) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "=%02X", c);
            put(escape);
        } else {
            put(std::string(1, static_cast<char>(c)));
        }
    }
    return result + line;
}

// The thread's forum page saved as MHTML, as a browser saves a page whole.
inline std::string Mhtml(const std::string& text) {
    return "From: <Saved by Blink>\r\nSnapshot-Content-Location: https://forum.example/t/1\r\n"
           "Subject: Thread\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n"
           "\ttype=\"text/html\";\r\n\tboundary=\"----MultipartBoundary--x----\"\r\n\r\n"
           "------MultipartBoundary--x----\r\nContent-Type: text/html\r\n"
           "Content-ID: <frame-1@mhtml.blink>\r\nContent-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: https://forum.example/t/1\r\n\r\n" +
           QuotedPrintable(HtmlPage(text)) + "\r\n\r\n------MultipartBoundary--x------\r\n";
}

// Anti-copy junk as forum software makes it: 4 to 15 characters of letters, digits, "+", "/"
// and blanks, another run at every line break (the same text gives the same junk).
inline std::string Junk(std::uint32_t& state) {
    static const char kJunkCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ ";
    std::string junk;
    for (std::uint32_t length = 4 + (state >> 20) % 12; length > 0; --length) {
        state = state * 1103515245 + 12345;
        junk += kJunkCharacters[(state >> 16) % (sizeof kJunkCharacters - 1)];
    }
    return junk;
}

// The thread as a browser copies it from a forum page with anti-copy junk: the junk that a
// person does not see stands before every line break.
inline std::string JunkAtLineEnds(const std::string& text, const std::string& lineEnd = "\r\n") {
    std::uint32_t state = 1;
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            result += Junk(state) + lineEnd;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The forum page itself: junk in an element of the jammer class, coloured like the page,
// before every line break, and junk in a hidden span after it.
inline std::string HtmlPageWithJunk(const std::string& text) {
    std::string html = HtmlPage(text), result;
    std::uint32_t state = 7;
    const std::string lineBreak = "<br />";
    for (std::size_t at = 0;;) {
        std::size_t next = html.find(lineBreak, at);
        if (next == std::string::npos) {
            result += html.substr(at);
            return result;
        }
        result += html.substr(at, next - at) + "<font class=\"jammer\">" + Junk(state) + "</font>" +
                  lineBreak + "<span style=\"display:none\">" + Junk(state) + "</span>";
        at = next + lineBreak.size();
    }
}

// The first half of the thread copied as text, the second half saved as HTML.
inline std::string HalfTextHalfHtml(const std::string& text) {
    std::size_t half = text.find("Thanks,", text.size() / 2);
    return text.substr(0, half) + HtmlPage(text.substr(half));
}

using TWebTransformation = std::pair<const char*, std::function<std::string(const std::string&)>>;

// Everything the thread goes through on the way, the text as posted first.
inline std::vector<TWebTransformation> WebTransformations() {
    return {
        {"as posted", [](const std::string& t) { return t; }},
        {"LF line ends", [](const std::string& t) { return EachLineEnd(t, "\n"); }},
        {"CR line ends", [](const std::string& t) { return EachLineEnd(t, "\r"); }},
        {"blanks at line ends", [](const std::string& t) { return EachLineEnd(t, " \t\r\n"); }},
        {"no-break spaces at line ends",
         [](const std::string& t) { return EachLineEnd(t, "\xC2\xA0\n"); }},
        {"indented", [](const std::string& t) { return EachLineEnd(t, "\n", "    "); }},
        {"quoted", [](const std::string& t) { return EachLineEnd(t, "\n", "> "); }},
        {"quoted in HTML source, no tag at all",
         [](const std::string& t) { return EachLineEnd(t, "\n", "&gt; "); }},
        {"zero-width spaces", ZeroWidthSpaces},
        {"UTF-16 with its mark", [](const std::string& t) { return Utf16(t, true, true); }},
        {"UTF-16 big-endian", [](const std::string& t) { return Utf16(t, false, true); }},
        {"UTF-16 without a mark", [](const std::string& t) { return Utf16(t, true, false); }},
        {"HTML page", HtmlPage},
        {"MHTML page", Mhtml},
        {"half text, half HTML", HalfTextHalfHtml},
        {"HTML page as UTF-16",
         [](const std::string& t) { return Utf16(HtmlPage(t), true, true); }},
        {"anti-copy junk at line ends, copied",
         [](const std::string& t) { return JunkAtLineEnds(t); }},
        {"anti-copy junk at line ends, copied on Linux",
         [](const std::string& t) { return JunkAtLineEnds(t, "\n"); }},
        {"anti-copy junk in the HTML page", HtmlPageWithJunk},
    };
}
