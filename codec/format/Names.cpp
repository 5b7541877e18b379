#include "format/Names.h"

#include <algorithm>
#include <string_view>

#include "format/FileFormat.h"
#include "platform/CodePage.h"
#include "platform/ShownText.h"

namespace {

// Linux names have at most 255 bytes.
constexpr size_t kMaxNameBytes = 255;

// Removes the last UTF-8 character of text.
void DropLastCharacter(std::string& text) {
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Continuation bytes read 10xxxxxx, so popping goes on through the lead byte: E4 B8 AD
        // takes three pops.
        if ((last & 0xC0) != 0x80)
            return;
    }
}

// Whether text, in any case, is the word (upper-case ASCII).
bool IsWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

// Whether Windows takes a name whose part before its first dot is stem for a device.
bool IsWindowsDevice(std::string_view stem) {
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1); // "CON .txt" is CON
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (IsWord(stem, device))
            return true;
    if (stem.size() < 4 || (!IsWord(stem.substr(0, 3), "COM") && !IsWord(stem.substr(0, 3), "LPT")))
        return false;
    std::string_view number = stem.substr(3);
    // A digit, or a superscript one, two or three (U+00B9, U+00B2, U+00B3 in UTF-8).
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// A received name that makes a file of its own in a folder of this system, and no hidden one
// (.bashrc, .profile): its leading dots become "_", then SafeFileName.
std::string FileOfItsOwn(std::string name) {
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i)
        name[i] = '_';
    return SafeFileName(name, kNameSystem);
}

} // namespace

std::string BareName(const std::string& path) {
    size_t cut = path.find_last_of(kPathSeparators);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string SafeFileName(const std::string& name, TNameSystem system) {
    if (system != TNameSystem::Windows)
        return name;
    std::string safe = name;
    for (auto end = safe.rbegin(); end != safe.rend() && (*end == '.' || *end == ' '); ++end)
        *end = '_';
    if (IsWindowsDevice(std::string_view(safe).substr(0, safe.find('.'))))
        safe.insert(0, 1, '_');
    return safe;
}

std::string ShortenName(const std::string& name, size_t limit,
                        const std::function<size_t(const std::string&)>& measure) {
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::string stem = name.substr(0, name.size() - extension.size());
    std::string result = name;
    while (!result.empty() && measure(result) > limit) {
        // With a limit of 6 bytes "abcdef.txt" becomes "ab.txt"; the extension is cut only once
        // the stem is used up.
        DropLastCharacter(stem.empty() ? extension : stem);
        result = stem + extension;
    }
    return result;
}

std::string DisplayName(const TFileFormat& record) {
    std::string name = ShownText(BareName(GbkToUtf8(record.FFileName)));
    if (name.empty() || name == "." || name == "..")
        return record.FFileId;
    // Made so after shortening too, as that may leave a name a dot or a blank would end it
    // with, or a device's, in place of one that had none.
    return FileOfItsOwn(ShortenName(name, kMaxNameBytes,
                                    [](const std::string& n) { return FileOfItsOwn(n).size(); }));
}
