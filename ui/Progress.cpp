#include "Progress.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>

#include "TApplication.h"

namespace {

constexpr int kQuietMilliseconds = 1000;
// What a title bar takes beside the title: the window manager's buttons and margins.
constexpr int kTitleBarRoom = 160;

int gDelay = kQuietMilliseconds;
std::function<void(QProgressDialog&)> gShown;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Drops the person's input while work runs, but for the progress box: what was clicked
// during the work is not done afterwards.
class TInputGate : public QObject {
public:
    explicit TInputGate(const std::unique_ptr<QProgressDialog>& progress) : FProgress(progress) {
        qApp->installEventFilter(this);
    }
    ~TInputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(event->type()))
            return false;
        if (!FProgress)
            return true;
        // Input reaches the window system's window first, then the widget in it; a key
        // that a shortcut takes (Escape, for the box's own cancel) goes to the shortcut
        // object, which belongs to the widget it is made for.
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window != FProgress->windowHandle();
        QWidget* widget = OwningWidget(watched);
        return widget == nullptr || widget->window() != FProgress.get();
    }

private:
    static QWidget* OwningWidget(QObject* object) {
        for (; object != nullptr; object = object->parent())
            if (auto* widget = qobject_cast<QWidget*>(object))
                return widget;
        return nullptr;
    }

    const std::unique_ptr<QProgressDialog>& FProgress;
};

std::unique_ptr<QProgressDialog> MakeProgress(QWidget* parent, const QString& label,
                                              std::atomic<bool>* cancel,
                                              const std::atomic<int>* percent,
                                              const std::function<QString()>& status) {
    auto progress = std::make_unique<QProgressDialog>(
        label, cancel != nullptr ? QStringLiteral("取消") : QString(), 0, percent ? 100 : 0,
        parent);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setWindowTitle(TApplication::Title());
    // A box as narrow as its label would cut the title off in the title bar.
    progress->setMinimumWidth(progress->fontMetrics().horizontalAdvance(progress->windowTitle()) +
                              kTitleBarRoom);
    if (percent != nullptr) {
        progress->setValue(percent->load());
        // Asked now and then: the work's thread never touches the box.
        auto* timer = new QTimer(progress.get());
        QObject::connect(timer, &QTimer::timeout, progress.get(),
                         [dialog = progress.get(), percent] { dialog->setValue(percent->load()); });
        timer->start(100);
    }
    if (status) {
        auto* timer = new QTimer(progress.get());
        QObject::connect(timer, &QTimer::timeout, progress.get(),
                         [dialog = progress.get(), status, cancel] {
                             if (cancel == nullptr || !cancel->load())
                                 dialog->setLabelText(status());
                         });
        timer->start(100);
    }
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    if (cancel != nullptr)
        QObject::connect(progress.get(), &QProgressDialog::canceled, progress.get(),
                         [cancel, dialog = progress.get()] {
                             cancel->store(true);
                             dialog->setLabelText(QStringLiteral("正在取消 ..."));
                         });
    return progress;
}

} // namespace

TBusyCursor::TBusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QApplication::restoreOverrideCursor();
}

void SetProgressWatcher(int delay, std::function<void(QProgressDialog&)> shown) {
    gDelay = shown ? delay : kQuietMilliseconds;
    gShown = std::move(shown);
}

void RunWithProgress(QWidget* parent, const QString& label, const std::function<void()>& work,
                     std::atomic<bool>* cancel, const std::atomic<int>* percent,
                     std::optional<std::chrono::steady_clock::time_point> since,
                     std::function<QString()> status) {
    TBusyCursor busy;
    int delay = gDelay;
    if (since && delay > 0) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - *since);
        delay = static_cast<int>(std::max<std::int64_t>(0, delay - waited.count()));
    }
    QEventLoop loop;
    std::unique_ptr<QProgressDialog> progress;
    TInputGate gate(progress);
    auto show = [&] {
        progress = MakeProgress(parent, label, cancel, percent, status);
        progress->show();
        if (gShown)
            gShown(*progress);
    };
    if (delay == 0)
        show();
    else
        QTimer::singleShot(delay, &loop, show);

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
    loop.exec();
    worker.Thread.join();
    if (error)
        std::rethrow_exception(error);
}
