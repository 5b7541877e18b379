#include "WindowRules.h"

#include <algorithm>
#include <fstream>

#include "platform/FsPath.h"

namespace {

const char* const kRunnableExtensions[] = {
    "exe", "com", "bat", "cmd", "scr", "pif",         "msi",     "msp", "vbs",     "vbe",
    "js",  "jse", "wsf", "wsh", "ps1", "hta",         "cpl",     "jar", "sh",      "bash",
    "zsh", "csh", "ksh", "py",  "pyw", "pl",          "rb",      "php", "desktop", "appimage",
    "run", "lnk", "reg", "msc", "inf", "application", "command", "url", "scf",     "msix",
};

// The code point that ends the UTF-8 text (a stray byte counts as itself).
char32_t LastCharacter(const std::string& text) {
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && text.size() - at < 4)
        --at;
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80 || at + 1 == text.size())
        return static_cast<unsigned char>(text.back());
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = lead & (0x3F >> (length - 1));
    for (std::size_t i = at + 1; i < text.size(); ++i)
        code = code << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

} // namespace

std::string WithFullStop(const std::string& message) {
    if (message.empty())
        return message;
    char32_t last = LastCharacter(message);
    if (last > U'.' && last != U'\u3002')
        return message + ".";
    return message;
}

bool RunsCodeByName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Windows ignores the dots and blanks that end a name: "run.exe." runs as run.exe.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    for (const char* runnable : kRunnableExtensions)
        if (extension == runnable)
            return true;
    return false;
}

bool RunsCodeByContent(const std::string& path) {
    std::ifstream file(FsPath(path), std::ios::binary);
    char head[2] = {};
    // A script that names its interpreter, or a program ("MZ").
    return file.read(head, 2) &&
           ((head[0] == '#' && head[1] == '!') || (head[0] == 'M' && head[1] == 'Z'));
}
