// What the command line writes besides its results: the progress of long work on standard
// error, and standard output checked after each write.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "platform/TError.h"

// Progress of long work on standard error, for a person watching a terminal: shown only
// once the work has taken a second, at most ten times a second, and cleared at the end.
class TProgressLine {
public:
    TProgressLine(std::ostream& err, bool enabled, std::string what)
        : FErr(err), FEnabled(enabled), FWhat(std::move(what)),
          FStart(std::chrono::steady_clock::now()), FLast(FStart) {}
    ~TProgressLine() { Hide(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(int percent) { ShowText(FWhat + " " + std::to_string(percent) + "%"); }
    void ShowText(const std::string& text) {
        auto now = std::chrono::steady_clock::now();
        if (!FEnabled || now - FStart < std::chrono::seconds(1) ||
            (FShown && now - FLast < std::chrono::milliseconds(100)))
            return;
        FLast = now;
        FShown = true;
        FErr << "\r\033[Kzolkattach: " << text << std::flush;
    }
    // Starts the line over for other work: shown once that work has taken a second.
    void Restart(std::string what) {
        Hide();
        FWhat = std::move(what);
        FStart = FLast = std::chrono::steady_clock::now();
    }
    // Clears the line for a message; the next Show brings it back.
    void Hide() {
        if (FShown)
            FErr << "\r\033[K" << std::flush;
        FShown = false;
    }

private:
    std::ostream& FErr;
    bool FEnabled;
    std::string FWhat;
    std::chrono::steady_clock::time_point FStart, FLast;
    bool FShown = false;
};

// Standard output that cannot take what was written (a full disk, say) ends the work: the
// results would be lost without a word.
class TOutputError : public TError {
public:
    using TError::TError;
};

// Throws TOutputError when out has failed.
void CheckWritten(std::ostream& out);

// Makes the folder pages or files are written into, with its parents, when it is missing.
void MakeFolder(const std::string& folder);
