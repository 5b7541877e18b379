#include "Reader.h"

#include <algorithm>

#include "FileIo.h"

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

void TThreadReader::Add(std::string_view piece) {
    FWorking.Add(piece);
}

void TThreadReader::AddReleasing(char* text, std::size_t size) {
    // Room made ahead would be held beside the whole buffer; the room is made as it is
    // written instead, while the buffer shrinks behind the reading.
    FWorking.Reserve(FWorking.Size() + size, false);
    for (std::size_t at = 0; at < size;) {
        std::size_t piece = std::min(kReleasePiece, size - at);
        FWorking.Add(std::string_view(text + at, piece));
        ReleasePages(text + at, text + at + piece);
        at += piece;
    }
}

void TThreadReader::Finish(TReading& reading) {
    reading.Incomplete.clear();
    reading.Digest.reset();
    std::string working = FWorking.Take();
    reading.Incomplete = CollectWorkingText(std::move(working), reading.Found, reading.Digest);
}
