#include "format/Names.h"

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
        if ((last & 0xC0) != 0x80)
            return;
    }
}

} // namespace

std::string BareName(const std::string& path) {
    size_t cut = path.find_last_of(kPathSeparators);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ShortenName(const std::string& name, size_t limit,
                        const std::function<size_t(const std::string&)>& measure) {
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::string stem = name.substr(0, name.size() - extension.size());
    std::string result = name;
    while (!result.empty() && measure(result) > limit) {
        DropLastCharacter(stem.empty() ? extension : stem);
        result = stem + extension;
    }
    return result;
}

std::string DisplayName(const TFileFormat& record) {
    std::string name = ShownText(BareName(GbkToUtf8(record.FFileName)));
    if (name.empty() || name == "." || name == "..")
        return record.FFileId;
    // A received name never makes a hidden file (.bashrc, .profile): its leading dots
    // become "_".
    for (size_t i = 0; i < name.size() && name[i] == '.'; ++i)
        name[i] = '_';
    return ShortenName(name, kMaxNameBytes, [](const std::string& n) { return n.size(); });
}
