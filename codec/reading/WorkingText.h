// The line-break rule of reading: a thread's text becomes its working text, in which the
// collector looks for blocks, once the line breaks that the posting put into the blocks
// are out. Pages have CR LF breaks on Windows and LF alone when copied on Linux.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The working text of a text with CR LF line breaks: every CR LF removed, left to right;
// a CR or an LF that stands alone stays.
std::string RemoveCrLf(std::string_view text);

// Turns a text copied on Linux, whose line breaks may be LF alone, into the working text in
// place: the same as RemoveCrLf after every bare LF has become CR LF. Every LF goes, and
// with it a CR that stands right before it.
void MakeWorkingText(std::string& text);
// The same over size characters at text; returns the working text's length.
std::size_t MakeWorkingText(char* text, std::size_t size);

// Builds the working text from the text handed over in pieces of any size, each piece
// read once: the result is MakeWorkingText of the pieces joined. A CR at the end of a piece
// waits for the next one to tell whether an LF follows it.
class TWorkingTextBuilder {
public:
    TWorkingTextBuilder();
    ~TWorkingTextBuilder();
    // Room for a working text of up to size characters, made ready by the second core ahead
    // of the writing.
    void Reserve(std::size_t size) { Reserve(size, true); }
    // The same room, made ready by the second core ahead only when prepare is set.
    void Reserve(std::size_t size, bool prepare);
    void Add(std::string_view piece);
    // The characters of the working text so far.
    std::size_t Size() const { return FText.size(); }
    std::string Take();

private:
    void WaitForRoom();

    std::string FText;
    bool FHeldCr = false;
    std::unique_ptr<class TBackground> FPreparing;
};
