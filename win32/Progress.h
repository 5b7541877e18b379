// Long work inside a handler, on a second thread, with the person kept informed.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

// Runs work on a second thread while the handler waits for it as it would for a modal
// dialog: the owner is disabled (clicks and keys given meanwhile are dropped), the busy
// cursor shows, and work that takes longer than a second gets a progress box with the label,
// bearing title. With a cancel flag the box has a 取消 button, which Escape presses too; it
// raises the flag, and the work is to look at it and stop (throwing TCancelled). With percent
// the box shows how far the work is; with status its label is what status says, asked on the
// window's thread now and then. An error that work raises is raised again here.
void RunWithProgress(HWND owner, const std::string& title, const std::string& label,
                     const std::function<void()>& work, std::atomic<bool>* cancel = nullptr,
                     const std::atomic<int>* percent = nullptr,
                     const std::function<std::string()>& status = {});

// For tests: the progress box shows after delay milliseconds (0 at once); shown is called
// with the box's window once it shows. A negative delay brings back the usual second.
void SetProgressWatcher(int delay, std::function<void(HWND box)> shown);
