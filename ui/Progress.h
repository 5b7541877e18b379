// Long work inside a handler, with the person kept informed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include <QString>

class QProgressDialog;
class QWidget;

// Runs work on a second thread while the handler waits for it as it would for a modal
// dialog: the busy cursor shows, and work that takes longer than a second gets a progress
// box with the label. Clicks and keys given meanwhile are dropped, not kept for later,
// except those for the progress box. With a cancel flag, the box has a cancel button that
// raises the flag; the work is to look at it and stop (throwing TCancelled). With percent,
// which the work keeps up to date, the box shows how far the work is. The box bears the
// application's title. An error that work raises is raised again here, in the handler.
// Given since, the person has waited from then already: the second counts from it. Given
// status, the box's label is what it says, asked on the window's thread now and then (the
// work keeps what it reads up to date under a lock of its own).
void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work,
                     std::atomic<bool>* cancel = nullptr, const std::atomic<int>* percent = nullptr,
                     std::optional<std::chrono::steady_clock::time_point> since = std::nullopt,
                     std::function<QString()> status = {});

// The busy cursor while it lives, shown at once.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// For tests: the progress box shows after delay milliseconds (0: before the work starts),
// and shown is called with it as it shows. An empty shown brings back the usual second.
void SetProgressWatcher(int delay, std::function<void(QProgressDialog&)> shown);
