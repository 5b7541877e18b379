// Work split over the machine's two cores.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

// Runs work on another thread while the caller goes on; Join waits for it and raises
// again what it raised. The destructor waits too, so the work never outlives its data.
class TBackground {
public:
    explicit TBackground(std::function<void()> work)
        : FThread([this, work = std::move(work)] {
              try {
                  work();
              } catch (...) {
                  FError = std::current_exception();
              }
          }) {}
    ~TBackground() {
        if (FThread.joinable())
            FThread.join();
    }
    TBackground(const TBackground&) = delete;
    TBackground& operator=(const TBackground&) = delete;

    void Join() {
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
