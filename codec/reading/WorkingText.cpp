#include "reading/WorkingText.h"

#include <algorithm>
#include <cstring>

#include "cores/Background.h"
#include "platform/MemoryPages.h"
#include "reading/LineBreaks.h"

std::string RemoveCrLf(std::string_view text) {
    std::string working;
    working.reserve(text.size());
    size_t start = 0;
    for (size_t found; (found = text.find("\r\n", start)) != std::string_view::npos;
         start = found + 2)
        working.append(text.substr(start, found - start));
    working.append(text.substr(start));
    return working;
}

std::size_t MakeWorkingText(char* text, std::size_t size) {
    std::string_view given(text, size);
    size_t kept = 0;
    size_t start = 0;
    bool crBefore = false; // the character before this stretch, in the text as given, is CR
    for (;;) {
        size_t lineFeed = given.find('\n', start);
        size_t end = lineFeed == std::string_view::npos ? size : lineFeed;
        if (end > start) {
            crBefore = text[end - 1] == '\r';
            std::memmove(text + kept, text + start, end - start);
            kept += end - start;
        }
        if (lineFeed == std::string_view::npos)
            break;
        // A line feed goes, and the CR right before it in the text as given.
        if (crBefore && end > start)
            --kept;
        crBefore = false;
        start = lineFeed + 1;
    }
    return kept;
}

void MakeWorkingText(std::string& text) {
    text.resize(MakeWorkingText(text.data(), text.size()));
}

namespace {

// Whole groups of the piece through the line-break kernel, where the processor has it,
// appended to text; returns the characters taken. The room is made a step at a time, so
// that it is still in the cache when the kernel writes it.
size_t AddGroups(std::string& text, std::string_view piece) {
    static const bool kHaveKernel = HaveLineBreakKernel();
    constexpr size_t kStep = size_t(64) << 10;
    size_t taken = 0;
    while (kHaveKernel && piece.size() - taken > 64) {
        // One character more than the step, so that the kernel can decide a CR at its end.
        size_t size = std::min(kStep + 1, piece.size() - taken);
        size_t old = text.size(), kept = 0;
        text.resize(old + size);
        taken += RemoveLineBreakGroups(piece.data() + taken, size, text.data() + old, kept);
        text.resize(old + kept);
    }
    return taken;
}

} // namespace

TWorkingTextBuilder::TWorkingTextBuilder() = default;

TWorkingTextBuilder::~TWorkingTextBuilder() = default; // waits for the preparing

void TWorkingTextBuilder::Reserve(std::size_t size, bool prepare) {
    WaitForRoom();
    FText.reserve(size);
    if (!prepare)
        return;
    // Fresh memory costs most at its first write; the second core has the system provide
    // it ahead, in steps from the front, where the writing begins.
    char* begin = FText.data() + FText.size();
    char* end = FText.data() + FText.capacity();
    FPreparing = std::make_unique<TBackground>([begin, end] {
        constexpr size_t kStep = size_t(4) << 20;
        for (char* at = begin; at < end; at += std::min<size_t>(kStep, end - at))
            PreparePages(at, at + std::min<size_t>(kStep, end - at));
    });
}

void TWorkingTextBuilder::WaitForRoom() {
    if (FPreparing)
        FPreparing->Join();
    FPreparing.reset();
}

void TWorkingTextBuilder::Add(std::string_view piece) {
    if (piece.empty())
        return;
    if (FText.size() + piece.size() + 1 > FText.capacity())
        WaitForRoom(); // the buffer is about to move
    if (FHeldCr && piece.front() != '\n')
        FText += '\r';
    FHeldCr = false;
    // The kernel decides every character it takes, a CR before an LF that follows included.
    size_t start = AddGroups(FText, piece);
    for (;;) {
        size_t lineFeed = piece.find('\n', start);
        if (lineFeed == std::string_view::npos)
            break;
        // A line feed goes, and the CR right before it in the text as given.
        size_t end = lineFeed > start && piece[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
        FText.append(piece.substr(start, end - start));
        start = lineFeed + 1;
    }
    std::string_view rest = piece.substr(start);
    FHeldCr = !rest.empty() && rest.back() == '\r';
    FText.append(rest.substr(0, rest.size() - (FHeldCr ? 1 : 0)));
}

std::string TWorkingTextBuilder::Take() {
    WaitForRoom();
    if (FHeldCr)
        FText += '\r';
    FHeldCr = false;
    return std::move(FText);
}
