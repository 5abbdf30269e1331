#pragma once
// The engine's published state as a stream that keeps only the newest value.
//
// Producer (the engine, on its queue): yield() replaces any value not yet taken; finish()
// ends the stream. Consumer (normally the main thread): latest() takes the newest value not
// yet taken, if any, and tells whether the stream has finished; once it reports finished,
// no value follows the one it returned. The wake-up callback, set by the consumer, is called
// on the producing thread (outside the stream's lock) whenever a value or the end arrives; it
// must only schedule a call to latest(), never block.
//
// Thread-safe: every member may be called from any thread. The producer never blocks on a
// slow consumer; a slow consumer skips intermediate values.

#include "PlaybackCore/State/PlaybackSnapshot.h"

#include <functional>
#include <mutex>
#include <optional>

namespace orvanto {

class SnapshotStream {
public:
    struct Take {
        // The newest value not taken before; absent when none arrived since the last take.
        std::optional<PlaybackSnapshot> snapshot;
        // The stream has ended: nothing arrives after `snapshot`.
        bool finished = false;
    };

    SnapshotStream() = default;
    SnapshotStream(const SnapshotStream&) = delete;
    SnapshotStream& operator=(const SnapshotStream&) = delete;

    // Consumer end.
    Take latest();
    bool isFinished() const;
    // Replaces the wake-up callback (an empty function removes it). When a value or the end
    // is already waiting, the new callback is called once at once, on the calling thread.
    void setWakeUp(std::function<void()> wakeUp);

    // Producer end. yield() after finish() is ignored; finish() is idempotent.
    void yield(PlaybackSnapshot snapshot);
    void finish();

private:
    void wake(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::optional<PlaybackSnapshot> pending_;
    bool finished_ = false;
    bool endDelivered_ = false;
    std::function<void()> wakeUp_;
};

} // namespace orvanto
