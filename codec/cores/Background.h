// Work split over the machine's two cores: a job in the background, a loop in two halves.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

// Whether the helpers below may put work on the second core. A program for a place that
// keeps to one core (a web page) says no at its start; each helper's work then runs on
// the calling thread, with the same results, only not side by side.
inline std::atomic<bool> gSecondCoreAllowed{true};
inline void AllowSecondCore(bool allowed) {
    gSecondCoreAllowed = allowed;
}
inline bool SecondCoreAllowed() {
    return gSecondCoreAllowed.load(std::memory_order_relaxed);
}

// Runs work on another thread while the caller goes on; Join waits for it and raises
// again what it raised. The destructor waits too, so the work never outlives its data.
// Without threads the work is done at once, in the constructor.
class TBackground {
public:
    explicit TBackground(std::function<void()> work) {
        auto run = [this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                FError = std::current_exception();
            }
        };
        if (SecondCoreAllowed())
            FThread = std::thread(std::move(run));
        else
            run();
    }
    ~TBackground() {
        if (FThread.joinable())
            FThread.join();
    }
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    void Join() {
        if (FThread.joinable())
            FThread.join();
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    std::exception_ptr FError;
    std::thread FThread;
};

// Runs work(begin, end) over [0, count) in two halves, the second on another thread;
// small counts stay on this thread.
inline void ParallelFor(std::size_t count,
                        const std::function<void(std::size_t, std::size_t)>& work) {
    if (count < 16) {
        work(0, count);
        return;
    }
    std::size_t half = count / 2;
    TBackground second([&] { work(half, count); });
    work(0, half);
    second.Join();
}
