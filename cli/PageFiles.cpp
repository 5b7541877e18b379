#include "PageFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <unistd.h>

#include "Cli.h"
#include "codec/MD5Op.h"
#include "codec/uCodes.h"
#include "Output.h"
#include "platform/FileIo.h"
#include "platform/FsPath.h"

namespace {

// A page file's name is its file's stem, ".page-", the page number in three or more digits
// and ".txt"; a name has at most 255 bytes (Linux's limit).
constexpr std::size_t kMaxNameBytes = 255;
const std::string kPageHead = ".page-", kPageTail = ".txt";

// The most a page file's name adds to its stem: ten digits hold any page number.
constexpr std::size_t kMostPageSuffix = 6 + 10 + 4;

std::size_t PageDigits(std::int32_t count) {
    return std::max<std::size_t>(3, std::to_string(count).size());
}

// The longest ending after a name's last "." that counts as its extension.
constexpr std::size_t kMostExtension = 16;

// The stem of the page files of a name too long to stand whole before their suffix: the
// name's start, cut at a character boundary, then "~" and eight hex digits of the whole
// name's digest, then its extension, so that the pages still tell their file by its name
// and two long names that begin alike keep their pages apart. The same whatever the page
// count, so that encoding again finds the earlier pages.
std::string ShortenedStem(const std::string& bareName) {
    const std::string mark = "~" + DigestHex(bareName).substr(0, 8);
    size_t dot = bareName.rfind('.');
    const std::string extension =
        dot == std::string::npos || dot == 0 || bareName.size() - dot > kMostExtension
            ? ""
            : bareName.substr(dot);
    size_t cut = std::min(bareName.size() - extension.size(),
                          kMaxNameBytes - kMostPageSuffix - mark.size() - extension.size());
    while (cut > 0 && (static_cast<unsigned char>(bareName[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    return bareName.substr(0, cut) + mark + extension;
}

// The stems the page files of bareName may have: the name itself, and its shortened stem
// where some page count would call for it.
std::vector<std::string> PageStems(const std::string& bareName) {
    if (bareName.size() + kMostPageSuffix <= kMaxNameBytes)
        return {bareName};
    return {bareName, ShortenedStem(bareName)};
}

// The stem of the page files of an encoding of bareName into count pages: the name itself
// where every page file's name fits, its shortened stem otherwise.
std::string PageStem(const std::string& bareName, std::int32_t count) {
    if (bareName.size() + kPageHead.size() + PageDigits(count) + kPageTail.size() <= kMaxNameBytes)
        return bareName;
    return ShortenedStem(bareName);
}

std::string PageFileName(const std::string& stem, std::int32_t page, std::int32_t count) {
    std::string number = std::to_string(page);
    return stem + kPageHead + std::string(PageDigits(count) - number.size(), '0') + number +
           kPageTail;
}

// Whether name is that of a page file with the stem: the stem, ".page-", three or more
// decimal digits and ".txt", as PageFileName makes them.
bool IsPageFileOf(const std::string& name, const std::string& stem) {
    const std::string head = stem + kPageHead;
    if (name.size() < head.size() + 3 + kPageTail.size() ||
        name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - kPageTail.size(), kPageTail.size(), kPageTail) != 0)
        return false;
    auto digits = name.begin() + static_cast<std::ptrdiff_t>(head.size());
    return std::all_of(digits, name.end() - static_cast<std::ptrdiff_t>(kPageTail.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the page files of bareName in the folder (under either of its stems) other than
// those written, the pages of an earlier encoding that would otherwise pass for pages of
// this one. Each file that cannot be removed is reported; false then.
bool RemoveStalePages(const std::string& folder, const std::string& bareName,
                      const std::set<std::string>& written, std::ostream& err) {
    const std::vector<std::string> stems = PageStems(bareName);
    std::vector<std::string> stale;
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(FsPath(folder), failed), end;
         !failed && entry != end; entry.increment(failed)) {
        std::string name = Utf8Path(entry->path().filename());
        std::error_code ignored; // an entry gone meanwhile is tried and reported below
        if (std::any_of(stems.begin(), stems.end(),
                        [&](const std::string& stem) { return IsPageFileOf(name, stem); }) &&
            written.count(name) == 0 &&
            !std::filesystem::is_directory(entry->symlink_status(ignored)))
            stale.push_back(PathIn(folder, name));
    }
    bool removedAll = !failed;
    if (failed)
        err << "zolkattach: Cannot read folder \"" << folder << "\". " << failed.message() << '\n';
    for (const std::string& path : stale) {
        std::string reason;
        if (RemoveFile(path, reason))
            continue;
        err << "zolkattach: Cannot remove file \"" << path << "\". " << reason << '\n';
        removedAll = false;
    }
    return removedAll;
}

} // namespace

int WritePageFiles(const std::vector<std::string_view>& pages, const std::string& folder,
                   const std::string& bareName, std::ostream& out, std::ostream& err) {
    MakeFolder(folder);
    TFolderSync sync(folder);
    const auto count = static_cast<std::int32_t>(pages.size());
    const std::string stem = PageStem(bareName, count);
    std::set<std::string> written;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string name = PageFileName(stem, static_cast<std::int32_t>(i + 1), count);
        std::string path = PathIn(folder, name);
        WriteFileAtomically(path, PageText(pages[i]), TSync::Later);
        written.insert(name);
        out << path << '\n';
        CheckWritten(out);
    }
    bool removed = RemoveStalePages(folder, bareName, written, err);
    sync.Finish();
    return removed ? kExitFound : kExitFailed;
}
