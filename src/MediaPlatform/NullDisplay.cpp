#include "MediaPlatform/NullDisplay.h"

#include <algorithm>

namespace orvanto {

NullDisplay::NullDisplay(std::shared_ptr<DisplayLayer> layer, std::chrono::milliseconds interval)
    : layer_(std::move(layer)), interval_(interval), thread_([this] { run(); }) {}

NullDisplay::~NullDisplay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NullDisplay::run() {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        layer_->copyDisplayedPicture();
        lock.lock();
        // Fixed cadence; after a long stall, carry on from now rather than catching up.
        next = std::max(next + interval_, std::chrono::steady_clock::now());
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

} // namespace orvanto
