// The collector's first pass over a working text: the places where the magic stands and the
// length fits, found and digested a window at a time on both cores, so that the scan that
// follows reads each window right after its digests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cores/Background.h"
#include "digest/MD5Lanes.h"
#include "format/BlockCheck.h"
#include "format/BlockLayout.h"
#include "format/MagicSearch.h"
#include "MD5Op.h"

// A place where the magic stands and the length fits, with what its digest says.
struct TCandidate {
    size_t Offset;
    std::int32_t Length;
    std::string_view Body;
    TDigest Digest;
};

// Text whose candidates are found and digested at a time: small enough for the scan to
// find it still in the processor's cache, large enough to keep both cores busy.
constexpr size_t kCandidateWindow = size_t(4) << 20;

// The candidate blocks of the text, found and digested window by window (side by side on
// both cores), so that the scan reads each window right after its digests. A candidate
// that the scan later skips (it lies inside an accepted block) costs a digest for nothing,
// which happens only where a chunk itself holds the magic.
class TCandidateWindows {
public:
    explicit TCandidateWindows(std::string_view working)
        : FWorking(working), FNext(FindMagic(working, 0)),
          FBudget(std::uint64_t(working.size()) * 8 + (std::uint64_t(16) << 20)) {}

    // The next window's candidates, digested (on both cores unless the second one is taken);
    // false when the text holds no more.
    bool Next(std::vector<TCandidate>& candidates, bool secondCoreTaken) {
        candidates.clear();
        if (FNext == std::string_view::npos)
            return false;
        size_t windowEnd = FNext + kCandidateWindow;
        for (; FNext != std::string_view::npos && FNext < windowEnd;
             FNext = FindMagic(FWorking, FNext + 1))
            Consider(FNext, candidates);
        auto digest = [&](size_t begin, size_t end) {
            std::vector<std::string_view> bodies;
            for (size_t i = begin; i < end; ++i)
                bodies.push_back(candidates[i].Body);
            std::vector<TDigestValue> digests(bodies.size());
            DigestMany(bodies.data(), bodies.size(), DigestsOf(digests));
            for (size_t i = begin; i < end; ++i)
                std::memcpy(candidates[i].Digest, digests[i - begin].data(), sizeof(TDigest));
        };
        if (secondCoreTaken)
            digest(0, candidates.size());
        else
            ParallelFor(candidates.size(), digest);
        return true;
    }

private:
    void Consider(size_t found, std::vector<TCandidate>& candidates) {
        TCandidate candidate{found, 0, {}, {}};
        if (!BlockCandidate(FWorking, found, candidate.Body, candidate.Length))
            return;
        // Blocks that pass lie apart, so no byte of the text is digested twice for them.
        // Candidates that claim stretches that earlier ones claimed already are the mark of
        // a text made to keep the collector digesting: past a budget of digesting bytes
        // over again, such candidates are passed over.
        size_t start = found + kBlockMagic.size(), end = start + candidate.Body.size();
        size_t again = FClaimedEnd <= start ? 0 : std::min(end, FClaimedEnd) - start;
        if (again > FBudget)
            return;
        FBudget -= again;
        FClaimedEnd = std::max(FClaimedEnd, end);
        candidates.push_back(candidate);
    }

    std::string_view FWorking;
    size_t FNext;
    std::uint64_t FBudget;
    size_t FClaimedEnd = 0;
};
