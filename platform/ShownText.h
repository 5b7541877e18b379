// Texts that came from outside (a received name, a forum's address), made safe to show on
// a terminal, in the window or on the page: nothing in them can move the cursor, ring,
// clear a screen or turn the text around it right to left.
#pragma once

#include <string>
#include <string_view>

// The text as valid UTF-8 (ValidUtf8), with every control character (C0, DEL, C1) and
// every bidirectional control (U+202A to U+202E, U+2066 to U+2069) replaced by "_".
std::string ShownText(std::string_view text);

// True when the UTF-8 character that begins at text[at] is one that ShownText replaces;
// size receives its length in bytes.
bool IsUnshownCharacter(std::string_view text, size_t at, size_t& size);
