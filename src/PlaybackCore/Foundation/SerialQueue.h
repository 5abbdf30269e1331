#pragma once
// A serial work queue: one thread that runs tasks one at a time, in order, plus
// delayed tasks that join the queue when their time comes. Every object that lives
// "on a queue" (an engine, the library store) keeps its fields confined to it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvanto {

class SerialQueue {
public:
    using Task = std::function<void()>;
    using TimeSource = std::chrono::steady_clock; // for delays; not a playback clock

    explicit SerialQueue(std::string name);
    // Stops the thread after the task in progress; tasks not yet run are dropped
    // (destroyed on the destroying thread). Must not be called from the queue itself.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Appends a task. Callable from any thread, including the queue's own.
    void async(Task task);
    // Appends a task once `delay` has passed (ordered by due time, then by submission).
    void asyncAfter(std::chrono::nanoseconds delay, Task task);
    // Runs a task on the queue and waits for it. Runs it inline when called on the queue.
    void sync(const Task& task);
    // True on the queue's own thread.
    bool isCurrent() const;

    const std::string& name() const { return name_; }

private:
    struct Delayed {
        TimeSource::time_point due;
        std::uint64_t order;
        Task task;
    };

    void run();

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> ready_;      // FIFO, guarded by mutex_
    std::vector<Delayed> delayed_; // min-heap by (due, order), guarded by mutex_
    std::uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace orvanto
