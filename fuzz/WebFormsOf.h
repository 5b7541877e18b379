// The forms of the web, made of any text for the fuzz targets: each keeps every character
// of the text, so that undoing it gives back exactly the characters a block may hold.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The text as a saved page would hold it: markup between its characters, references for
// some of them, line ends as <br />; every "<" and "&" of its own escaped.
inline std::string AsHtml(std::string_view text, std::size_t every) {
    std::string html = "<!DOCTYPE html><style>a{b:c}</style>";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (i % every == every - 1)
            html += i % 3 == 0   ? "<wbr>"
                    : i % 3 == 1 ? "<!-- ZOLKAttM <b> -->"
                                 : "<script>a<b</script>";
        char reference[16];
        if (c == '\n') {
            html += "<br />\r\n";
        } else if (c == '<' || c == '&' || c == '\0' || (i % 5 == 0 && c >= 0x20 && c < 0x7F)) {
            std::snprintf(reference, sizeof reference, i % 2 ? "&#%u;" : "&#x%X;", c);
            html += reference;
        } else if (c == '>') {
            html += "&gt;";
        } else {
            html += static_cast<char>(c);
        }
    }
    return html;
}

// The text as quoted-printable: every control character, "=" and byte beyond ASCII escaped,
// and soft line breaks of the chosen kind after every width characters.
inline std::string AsQuotedPrintable(std::string_view text, std::size_t width,
                                     std::size_t breakKind) {
    const char* const softBreaks[] = {"=\r\n", "=\n", "= \t\r\n"};
    std::string quoted, line;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        char piece[4] = {static_cast<char>(c), '\0'};
        if (c < 0x20 || c == '=' || c >= 0x7F)
            std::snprintf(piece, sizeof piece, "=%02X", c);
        if (line.size() + std::string_view(piece).size() > width) {
            quoted += line + softBreaks[breakKind % 3];
            line.clear();
        }
        line += piece;
    }
    return quoted + line;
}

// Each byte of the text as one UTF-16 code unit.
inline std::string AsUtf16(std::string_view text, bool littleEndian) {
    std::string units(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        units[2 * i + (littleEndian ? 0 : 1)] = text[i];
    return units;
}

// The header that names quoted-printable, as a saved MHTML page opens its part with.
inline constexpr std::string_view kMhtmlHead =
    "MIME-Version: 1.0\r\nContent-Type: text/html\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
