#include "Progress.h"

#include <exception>
#include <memory>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace {

constexpr int kQuietMilliseconds = 1000;

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work) {
    TBusyCursor busy;
    QEventLoop loop;
    std::unique_ptr<QProgressDialog> progress;
    QTimer::singleShot(kQuietMilliseconds, &loop, [&] {
        // No cancel button: the work cannot be stopped half-way.
        progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->show();
    });

    std::exception_ptr error;
    // The worker reads what this scope owns: it is waited for on every way out, an
    // exception from the event loop included.
    struct TJoinOnExit {
        std::thread Thread;
        ~TJoinOnExit() {
            if (Thread.joinable())
                Thread.join();
        }
    } worker{std::thread([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    })};
    // Paint and timer events go on; clicks and keys are held back until the work is done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.Thread.join();
    if (error)
        std::rethrow_exception(error);
}
