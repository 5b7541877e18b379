/*
 * Copies byte by byte, remembering the last input byte: "a\nb\r\n" becomes "a\r\nb\r\n".
 */
#include "TextLines.h"

std::string ToCrLf(const std::string& text) {
    std::string result;
    result.reserve(text.size() + text.size() / 64);
    char previous = '\0';
    for (char c : text) {
        if (c == '\n' && previous != '\r')
            result += '\r';
        result += c;
        previous = c;
    }
    return result;
}
