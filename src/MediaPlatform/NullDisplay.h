#pragma once
// A drawer for headless runs: a thread of its own that asks the display layer for the due
// picture and discards it. Pictures are thereby counted as displayed or dropped exactly as a
// real display would count them.
//
// The thread sleeps until the next queued picture becomes due (DisplayLayer::nextDueTime,
// turned into a wait on the clock's rate) and is woken early by the layer whenever that may
// change (a picture enqueued, a flush, a new rate or time). So a 30 fps film wakes it about
// 30 times a second, each picture is handed over when it is due, and a seek's picture as soon
// as it is queued. With nothing to wait for it still looks every `longestWait` (a safety net
// for a wake-up lost to a race, 100 ms by default).
//
// Threads: construct and destroy on any one thread; the destructor removes the wake-up, then
// stops and joins the drawing thread.

#include "MediaPlatform/DisplayLayer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanto {

class NullDisplay {
public:
    static constexpr std::chrono::milliseconds kDefaultLongestWait{100};

    explicit NullDisplay(std::shared_ptr<DisplayLayer> layer,
                         std::chrono::milliseconds longestWait = kDefaultLongestWait);
    ~NullDisplay();
    NullDisplay(const NullDisplay&) = delete;
    NullDisplay& operator=(const NullDisplay&) = delete;

private:
    void run();
    // How long to sleep until the next picture is due, at most longestWait_.
    std::chrono::nanoseconds nextWait() const;

    std::shared_ptr<DisplayLayer> layer_;
    std::chrono::milliseconds longestWait_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false; // guarded by mutex_
    bool woken_ = false;    // guarded by mutex_
    std::thread thread_;
};

} // namespace orvanto
