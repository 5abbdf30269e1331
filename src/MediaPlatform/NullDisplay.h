#pragma once
// A drawer for headless runs: a thread of its own that asks the display layer for the due
// picture and discards it. Pictures are thereby counted as displayed or dropped exactly as a
// real display would count them.
//
// While the clock runs, the thread sleeps until the picture after the one on screen becomes
// due (the end of the shown picture, on the clock) and takes it then, so a 30 fps film wakes
// it about 60 times a second rather than 250, and each picture is handed over when it is due
// rather than up to one interval later. When nothing can be predicted (stopped clock, no
// picture yet, the next picture not there when due) it asks every `interval` (4 ms by
// default, a 250 Hz display); it never sleeps longer than 16 ms, so a seek or a rate change
// is noticed as soon as a 60 Hz display would notice it.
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
    // How long to sleep after asking; `handedOver` tells whether a new picture came.
    std::chrono::nanoseconds nextWait(const std::optional<VideoSample>& shown, bool handedOver);

    std::shared_ptr<DisplayLayer> layer_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false; // guarded by mutex_
    std::thread thread_;
};

} // namespace orvanto
