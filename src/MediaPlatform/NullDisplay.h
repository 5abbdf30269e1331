#pragma once
// A drawer for headless runs: a thread of its own that asks the display layer for the due
// picture every `interval` (4 ms by default, a 250 Hz display) and discards it. Pictures are
// thereby counted as displayed or dropped exactly as a real display would count them.
//
// Threads: construct and destroy on any one thread; the destructor stops and joins the
// drawing thread.

#include "MediaPlatform/DisplayLayer.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanto {

class NullDisplay {
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{4};

    explicit NullDisplay(std::shared_ptr<DisplayLayer> layer,
                         std::chrono::milliseconds interval = kDefaultInterval);
    ~NullDisplay();
    NullDisplay(const NullDisplay&) = delete;
    NullDisplay& operator=(const NullDisplay&) = delete;

private:
    void run();

    std::shared_ptr<DisplayLayer> layer_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false; // guarded by mutex_
    std::thread thread_;
};

} // namespace orvanto
