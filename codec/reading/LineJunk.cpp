#include "reading/LineJunk.h"

#include <cstring>

#include "encoding/Encoder.h"
#include "format/BlockLayout.h"
#include "format/RecoveryLayout.h"
#include "format/TextCodec.h"

void TLineJunk::Add(std::string_view piece) {
    for (std::size_t at = 0; at < piece.size() && !FDone;) {
        char c = piece[at];
        if (c == '\n') {
            // The LF goes, and a CR right before it (counted when it came).
            if (FLastCr)
                --FWorking;
            EndLine();
            FLastCr = false;
            ++at;
            continue;
        }
        if (FState == TState::Skip) {
            // Nothing more of this line matters: on to its end.
            const void* end = std::memchr(piece.data() + at, '\n', piece.size() - at);
            std::size_t stop =
                end ? static_cast<std::size_t>(static_cast<const char*>(end) - piece.data())
                    : piece.size();
            FWorking += stop - at;
            FLastCr = piece[stop - 1] == '\r';
            at = stop;
            continue;
        }
        PutRun(c);
        FLastCr = c == '\r';
        ++FWorking;
        ++at;
    }
}

void TLineJunk::PutRun(char c) {
    bool alphabet = IsBase64Character(c);
    switch (FState) {
    case TState::Leading:
        if (!alphabet)
            return;
        FState = TState::Run;
        FRun = 0;
        [[fallthrough]];
    case TState::Run:
        if (!alphabet) {
            // A line shorter than a full one: the block's last, or none of a block's.
            FState = TState::Skip;
            return;
        }
        if (FRun < kHeadLength)
            FHead[FRun] = c;
        if (++FRun == kPageLineLength)
            FState = TState::After, FAfter = 0;
        return;
    case TState::After:
        // The run of the line goes on while its characters are the alphabet's: a block on
        // one line is told from a page's full line by it.
        if (alphabet && FAfter == FRun - kPageLineLength)
            ++FRun;
        ++FAfter;
        return;
    case TState::Skip:
        return;
    }
}

void TLineJunk::EndLine() {
    const bool full = FState == TState::After;
    std::size_t junk = full ? FAfter - (FLastCr ? 1 : 0) : 0;
    bool cut = false;
    if (full && FBlockLines > 0) {
        --FBlockLines;
        cut = true;
    } else if (full) {
        // A block's first line: its marker and length say how long the block is. Standing
        // whole on the line, it is no page.
        std::string_view head(FHead, kHeadLength);
        bool marker = head.starts_with(kBlockMagic) || head.starts_with(kRecoveryMagic);
        std::int32_t length = marker ? HexToInt(std::string(head.substr(8, 8))) : -1;
        auto total = static_cast<std::size_t>(length) + 8;
        if (length >= kMinBlockLength && FRun < total) {
            FBlockLines = total / kPageLineLength - 1;
            cut = true;
        }
    } else {
        FBlockLines = 0; // a short line ends the block
    }
    if (cut && junk > 0) {
        FCuts.emplace_back(FWorking - junk, FWorking);
        FJunkSeen = true;
    } else if (cut && !FJunkSeen && ++FCleanLines >= kCleanLinesEnough) {
        FDone = true;
    }
    FState = TState::Leading;
    FRun = 0;
}
