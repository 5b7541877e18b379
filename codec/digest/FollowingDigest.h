// Digests made on the second core while the first one fills what they digest: a buffer
// filled from the front, or a stream handed over in pieces.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cores/Background.h"
#include "MD5Op.h"

// Digests a buffer on another thread while this one fills it from the front: Advance says
// how much is final so far, Finish waits for the digest of the whole. The buffer must not
// move while this runs, and must outlive this object: declare it first. Without threads,
// Advance digests what it is told of at once.
class TFollowingDigest {
public:
    explicit TFollowingDigest(const char* data) : FData(data) {
        if (SecondCoreAllowed())
            FThread = std::thread([this] { Run(); });
    }
    // A digest given up before Finish (an error unwinding, say) digests nothing more: it
    // ends as soon as the piece at hand is done.
    ~TFollowingDigest() {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = FDropped = true;
        }
        FChanged.notify_one();
        if (FThread.joinable())
            FThread.join();
    }
    TFollowingDigest(const TFollowingDigest&) = delete;
    TFollowingDigest& operator=(const TFollowingDigest&) = delete;

    void Advance(std::size_t filled) {
        if (!FThread.joinable()) {
            DigestUpTo(filled);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFilled = filled;
        }
        FChanged.notify_one();
    }
    // Waits until the first bytes have been digested, or all that Advance has told of
    // (never more is waited for); returns how many are.
    std::size_t WaitFor(std::size_t bytes) {
        std::unique_lock<std::mutex> lock(FMutex);
        bytes = std::min(bytes, FFilled);
        // Asleep while it waits: the digest may share the processor core with this thread.
        FProgress.wait(lock, [&] { return FDigested >= bytes; });
        return FDigested;
    }
    // The hex digest of the first total bytes.
    std::string Finish(std::size_t total) {
        if (FThread.joinable()) {
            Stop(total);
            FThread.join();
        } else {
            DigestUpTo(total);
        }
        TDigest digest;
        FStream.Final(digest);
        return DigestToHex(digest);
    }

private:
    static constexpr std::size_t kStep = std::size_t(4) << 20;

    // Without threads: digests the bytes between what was digested and filled.
    void DigestUpTo(std::size_t filled) {
        if (filled > FFilled)
            FStream.Update(std::string_view(FData + FFilled, filled - FFilled));
        FFilled = std::max(FFilled, filled);
        Tell(FFilled);
    }
    // Says how far the digest is; false once it has been given up.
    bool Tell(std::size_t digested) {
        bool dropped;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDigested = digested;
            dropped = FDropped;
        }
        FProgress.notify_all();
        return !dropped;
    }
    void Stop(std::size_t total) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFilled = total;
            FDone = true;
        }
        FChanged.notify_one();
    }
    void Run() {
        std::size_t digested = 0;
        for (;;) {
            std::size_t filled;
            bool done;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                FChanged.wait(lock, [&] { return FFilled > digested || FDone; });
                filled = FFilled;
                done = FDone;
                if (FDropped)
                    return;
            }
            // In steps, so that how far it is can be told while a long stretch is digested.
            while (filled > digested) {
                const std::size_t step = std::min(filled - digested, kStep);
                FStream.Update(std::string_view(FData + digested, step));
                digested += step;
                if (!Tell(digested))
                    return;
            }
            if (done)
                return;
        }
    }

    const char* FData;
    TDigestStream FStream;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FFilled = 0;
    std::condition_variable FProgress;
    std::size_t FDigested = 0; // told by Tell
    bool FDone = false;
    bool FDropped = false;
    std::thread FThread;
};

// Digests pieces of one stream on another thread, in the order they are handed over, while
// this one fills the next ones: a ring of buffers keeps the digest supplied through uneven
// stretches of the filling (a slow write, say), so that it rarely waits, and lets the filling
// run ahead of the digest by as many pieces as the ring holds. Without threads, each piece
// is digested as it is handed over, and one buffer serves.
class TPieceDigest {
public:
    explicit TPieceDigest(std::size_t ring = 4) : FPieces(SecondCoreAllowed() ? ring : 1) {
        if (SecondCoreAllowed())
            FThread = std::thread([this] { Run(); });
    }
    // A digest given up before Finish does not digest what is still waiting.
    ~TPieceDigest() {
        Close(true);
        if (FThread.joinable())
            FThread.join();
    }
    TPieceDigest(const TPieceDigest&) = delete;
    TPieceDigest& operator=(const TPieceDigest&) = delete;

    // An empty buffer for the next piece; waits while every buffer is still to be digested.
    std::string& Next() {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return FDigested + FPieces.size() > FHanded; });
        std::string& piece = FPieces[FHanded % FPieces.size()];
        piece.clear();
        return piece;
    }
    // The piece Next gave is full; it must not change until it comes round again.
    void Hand() {
        FBytes += FPieces[FHanded % FPieces.size()].size();
        if (!FThread.joinable()) {
            FStream.Update(FPieces[FHanded % FPieces.size()]);
            ++FHanded;
            ++FDigested;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            ++FHanded;
        }
        FChanged.notify_all();
    }
    // How many bytes were handed over.
    std::uint64_t Bytes() const { return FBytes; }
    // The hex digest of every piece handed over.
    std::string Finish() {
        Close(false);
        if (FThread.joinable())
            FThread.join();
        TDigest digest;
        FStream.Final(digest);
        return DigestToHex(digest);
    }

private:
    void Close(bool drop) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FClosed = true;
            FDropped = drop;
        }
        FChanged.notify_all();
    }
    void Run() {
        for (;;) {
            std::size_t at;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                FChanged.wait(lock, [&] { return FHanded > FDigested || FClosed; });
                if (FHanded == FDigested || FDropped)
                    return;
                at = FDigested;
            }
            FStream.Update(FPieces[at % FPieces.size()]);
            {
                std::lock_guard<std::mutex> lock(FMutex);
                ++FDigested;
            }
            FChanged.notify_all();
        }
    }

    std::vector<std::string> FPieces;
    TDigestStream FStream;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FHanded = 0;
    std::uint64_t FBytes = 0; // handed over, counted on the handing thread
    std::size_t FDigested = 0;
    bool FClosed = false;
    bool FDropped = false;
    std::thread FThread;
};
