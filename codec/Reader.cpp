#include "Reader.h"

#include <algorithm>
#include <utility>

#include "FileIo.h"
#include "Tolerant.h"

namespace {

// Pieces of a given-up buffer read between two releases: large enough that releasing costs
// little, small enough that little of the buffer is held besides the working text.
constexpr std::size_t kReleasePiece = std::size_t(4) << 20;

} // namespace

bool TReading::Save(const TFileFormat& record, const std::string& path,
                    TFileFormat::TSaveMode mode) const {
    return SaveRecord(record, path, Digest.get(), mode);
}

void TThreadReader::Reserve(std::size_t size) {
    FWorking.Reserve(size);
}

void TThreadReader::NextText() {
    FTextEnded = true;
}

void TThreadReader::StartPiece() {
    if (FGiven != nullptr)
        AddGiven();
    if (FTextEnded) {
        FTolerant.EndText();
        FTextEnded = false;
    }
}

void TThreadReader::Add(std::string_view piece) {
    if (piece.empty())
        return;
    StartPiece();
    AddPiece(piece);
}

void TThreadReader::AddPiece(std::string_view piece) {
    FBuilding = true;
    if (!FStrict)
        FTolerant.Add(piece, FWorking.Size());
    FWorking.Add(piece);
}

void TThreadReader::AddReleasing(char* text, std::size_t size) {
    if (!FBuilding && FGiven == nullptr) {
        // The whole text so far: its working text is made in its own memory in Finish.
        FGiven = text;
        FGivenSize = size;
        return;
    }
    StartPiece();
    CopyReleasing(text, size);
}

void TThreadReader::AddGiven() {
    char* given = std::exchange(FGiven, nullptr);
    CopyReleasing(given, std::exchange(FGivenSize, 0));
}

void TThreadReader::CopyReleasing(char* text, std::size_t size) {
    // The room is made as it is written, while the buffer shrinks behind the reading: room
    // made ahead would be held beside the whole buffer.
    FBuilding = true;
    FWorking.Reserve(FWorking.Size() + size, false);
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = std::min(kReleasePiece, size - at);
        AddPiece(std::string_view(text + at, piece));
        ReleasePages(text + at, text + at + piece);
        at += piece;
    }
}

void TThreadReader::Finish(TReading& reading) {
    reading.Incomplete.clear();
    reading.Digest.reset();
    // The working text, in the memory of a given-up text or in the one built from pieces;
    // either is the collector's to give back as it goes.
    std::string built;
    char* working = nullptr;
    std::size_t size = 0, room = 0;
    if (FGiven != nullptr) {
        // Made in place, the working text never stands beside the text it comes from; what
        // the tolerant reading needs of the raw text is taken before.
        working = std::exchange(FGiven, nullptr);
        room = std::exchange(FGivenSize, 0);
        if (!FStrict)
            FTolerant.Add(std::string_view(working, room), 0);
        size = MakeWorkingText(working, room);
    } else {
        built = FWorking.Take();
        working = built.data();
        size = built.size();
        room = built.capacity();
    }
    // The tolerant reading needs the text that the collector gives back as it goes: its
    // alphabet is kept first, when the text needs it at all.
    std::string alphabetOnly;
    bool tolerant =
        !FStrict && (FTolerant.AnyRawForm() || NeedsTolerance(std::string_view(working, size)));
    if (tolerant)
        alphabetOnly = FTolerant.Take(std::string_view(working, size));
    FTolerant = TTolerantTexts();
    reading.Incomplete = CollectWorkingText(working, size, room, reading.Found, reading.Digest);
    if (tolerant)
        AddTolerantReading(std::move(alphabetOnly), reading.Found, reading.Incomplete);
}
