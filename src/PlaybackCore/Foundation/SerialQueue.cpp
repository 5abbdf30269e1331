/*
 * Runs tasks one at a time on a single thread owned by the queue. Immediate tasks wait in ready_
 * and timed ones in the heap delayed_; run() moves timed tasks across when due, then executes the
 * ready ones as a batch. mutex_ guards both containers and stopping_, and wake_ signals each
 * change. Destruction drops work that has not started instead of finishing it.
 */
#include "PlaybackCore/Foundation/SerialQueue.h"

#include <algorithm>
#include <future>
#include <pthread.h>

namespace orvanto {

namespace {
// The standard heap keeps its greatest element in front, so ordering by "later" puts the earliest
// task there. Equal due times fall back to order, which runs them as submitted.
bool laterThan(const auto& a, const auto& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}
} // namespace

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    // Started in the body, once the other members exist, because run() uses them at once.
    thread_ = std::thread([this] { run(); });
    // Thread names are limited to 15 characters on Linux.
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    // Declared before the lock so they are destroyed after it is released: a capture's destructor
    // may then call async(), which locks the same mutex.
    std::vector<Task> dropped;
    std::vector<Delayed> droppedDelayed;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    dropped.swap(ready_);
    droppedDelayed.swap(delayed_);
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        ready_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        // A zero or negative delay is already due, so the task joins ready_ on the next pass,
        // behind those waiting there.
        auto due = TimeSource::now() + std::chrono::duration_cast<TimeSource::duration>(delay);
        delayed_.push_back(Delayed{due, nextOrder_++, std::move(task)});
        std::push_heap(delayed_.begin(), delayed_.end(),
                       [](const Delayed& a, const Delayed& b) { return laterThan(a, b); });
    }
    // Needed even while the thread sleeps on a timer, since this task may be due sooner.
    wake_.notify_one();
}

void SerialQueue::sync(const Task& task) {
    // On the queue's own thread, waiting would block the very thread that has to run the task.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        try {
            task();
            done.set_value();
        } catch (...) {
            // Hands the task's exception to the caller, where get() rethrows it.
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::run() {
    const auto heapOrder = [](const Delayed& a, const Delayed& b) {
        return laterThan(a, b);
    };
    std::unique_lock lock(mutex_);
    while (true) {
        if (stopping_) {
            return;
        }
        // Move every delayed task that has come due behind the ready ones.
        const auto now = TimeSource::now();
        while (!delayed_.empty() && delayed_.front().due <= now) {
            std::pop_heap(delayed_.begin(), delayed_.end(), heapOrder);
            ready_.push_back(std::move(delayed_.back().task));
            delayed_.pop_back();
        }
        if (ready_.empty()) {
            if (delayed_.empty()) {
                wake_.wait(lock);
            } else {
                // Copy the due time: the heap may be reallocated while the lock is released.
                const auto due = delayed_.front().due;
                wake_.wait_until(lock, due);
            }
            // Recheck everything after a wake-up, which may be spurious, a stop, or a new task.
            continue;
        }
        std::vector<Task> batch;
        // Taking the whole batch lets tasks run unlocked, so they can call async() themselves;
        // what they add waits for the next batch.
        batch.swap(ready_);
        lock.unlock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            // An exception escaping here would leave the thread function and end the process, so
            // tasks must handle their own; sync() does so in its wrapper.
            batch[i]();
            batch[i] = nullptr; // release captures on the queue, in order
            // A stop request ends the batch: the rest is dropped.
            std::lock_guard check(mutex_);
            if (stopping_) {
                return;
            }
        }
        lock.lock();
    }
}

} // namespace orvanto
