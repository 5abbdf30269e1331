/*
 * Queues calls from any thread and runs them in batches on the application object's thread. One
 * shared mailbox holds them, and a queued Qt call wakes it.
 */
#include "Orvanto/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace orvanto {

class PostedCalls final : public QObject {
    Q_OBJECT
public:
    void post(std::function<void()> call) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            // Only the first call into an empty queue wakes the receiver: three quick posts cause
            // one runPosted(), which takes all three.
            wake = calls_.empty();
            calls_.push_back(std::move(call));
        }
        if (wake) {
            QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
        }
    }

    // Main thread.
    Q_INVOKABLE void runPosted() {
        std::deque<std::function<void()>> calls;
        {
            std::lock_guard lock(mutex_);
            // Swapped out so the calls run without the lock; a call that posts again would
            // otherwise deadlock. Its new call waits for a later batch.
            calls.swap(calls_);
        }
        for (auto& call : calls) {
            call();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

namespace {

// Lives for the process, on the main thread.
PostedCalls* mailbox() {
    static PostedCalls* instance = [] {
        auto* object = new PostedCalls;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            object->moveToThread(app->thread());
        }
        return object;
    }();
    return instance;
}

} // namespace

void prepareMainThreadPosting() {
    mailbox();
}

void postToMainThread(std::function<void()> call) {
    if (!QCoreApplication::instance()) {
        return;
    }
    mailbox()->post(std::move(call));
}

} // namespace orvanto

#include "MainThread.moc"
