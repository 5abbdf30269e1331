#include "PlaybackCore/Engine/SnapshotStream.h"

#include <memory>

namespace orvanto {

SnapshotStream::Take SnapshotStream::latest() {
    std::lock_guard lock(mutex_);
    Take take;
    take.snapshot = std::move(pending_);
    pending_.reset();
    take.finished = finished_;
    if (finished_) {
        endDelivered_ = true;
    }
    return take;
}

bool SnapshotStream::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void SnapshotStream::setWakeUp(std::function<void()> wakeUp) {
    std::unique_lock lock(mutex_);
    wakeUp_ = std::move(wakeUp);
    if (pending_ || (finished_ && !endDelivered_)) {
        wake(lock);
    }
}

void SnapshotStream::yield(PlaybackSnapshot snapshot) {
    std::unique_lock lock(mutex_);
    if (finished_) {
        return;
    }
    pending_ = std::move(snapshot);
    wake(lock);
}

void SnapshotStream::finish() {
    std::unique_lock lock(mutex_);
    if (finished_) {
        return;
    }
    finished_ = true;
    wake(lock);
}

void SnapshotStream::wake(std::unique_lock<std::mutex>& lock) {
    if (!wakeUp_) {
        return;
    }
    // Called outside the lock so the callback may call latest() at once; a copy keeps it
    // alive if the consumer replaces it meanwhile.
    auto callback = wakeUp_;
    lock.unlock();
    callback();
}

} // namespace orvanto
