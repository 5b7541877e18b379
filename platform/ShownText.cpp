#include "ShownText.h"

#include "CodePage.h"

namespace {

bool IsBidiControl(unsigned char lead, unsigned char second, unsigned char third) {
    // U+202A..U+202E are E2 80 AA..AE; U+2066..U+2069 are E2 81 A6..A9.
    if (lead != 0xE2)
        return false;
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
           (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

} // namespace

bool IsUnshownCharacter(std::string_view text, size_t at, size_t& size) {
    auto byteAt = [&](size_t i) {
        return static_cast<unsigned char>(i < text.size() ? text[i] : 0);
    };
    unsigned char lead = byteAt(at);
    size = 1;
    if (lead < 0x20 || lead == 0x7F)
        return true;
    if (lead == 0xC2 && byteAt(at + 1) >= 0x80 && byteAt(at + 1) <= 0x9F) {
        size = 2;
        return true;
    }
    if (IsBidiControl(lead, byteAt(at + 1), byteAt(at + 2))) {
        size = 3;
        return true;
    }
    return false;
}

std::string ShownText(std::string_view text) {
    std::string valid = ValidUtf8(std::string(text));
    std::string shown;
    shown.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        size_t size = 1;
        if (IsUnshownCharacter(valid, i, size))
            shown += '_';
        else
            shown.append(valid, i, size);
        i += size;
    }
    return shown;
}
