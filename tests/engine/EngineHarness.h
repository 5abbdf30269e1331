#pragma once
// A playback engine on real render targets, for engine tests.
//
// Deterministic mode: the synchroniser and the engine's statistics run on a fake monotonic
// clock the test advances, no audio device is opened, and the pump runs only when the test
// calls pump(): every step of the engine is under the test's control.
// Real-time mode: the pump task runs by itself and sound goes to SDL's "disk" driver
// writing to /dev/null with no delay, so an audio-clocked file plays many times faster than
// real time.

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "support/TestMedia.h"

#include "MediaPlatform/NullDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace orvanto::test {

// Waits for a request; a request that never completes fails the test instead of hanging it.
template <class T>
auto await(Completion<T> completion, std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (!completion.waitFor(limit)) {
        throw std::runtime_error("request did not complete");
    }
    return completion.get();
}

// The error a failed request carries, as a PlaybackError (nothing when it succeeded or
// failed with another type).
template <class T>
std::optional<PlaybackError> playbackErrorOf(Completion<T> completion) {
    if (!completion.waitFor(std::chrono::seconds(30))) {
        throw std::runtime_error("request did not complete");
    }
    auto result = completion.peek();
    if (!result || result->ok()) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(result->error());
    } catch (const PlaybackError& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

class EngineHarness {
public:
    // realTime: the engine's own pump and a disk audio device that runs about 200× faster
    // than real time; realTimePaced: the same device paced at real time, for a test that
    // must find the file still playing after a moment.
    enum class Mode { deterministic, realTime, realTimePaced };

    explicit EngineHarness(Mode mode = Mode::deterministic, EngineConfiguration configuration = {},
                           std::int64_t queuedBytesLimit = 0)
        : mode_(mode) {
        if (mode == Mode::deterministic) {
            targets_ = RenderTargets::makeWithoutAudioDevice([this] { return clockNs_.load(); });
        } else {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
            if (mode == Mode::realTime) {
                setenv("SDL_DISKAUDIODELAY", "0", 1);
            } else {
                unsetenv("SDL_DISKAUDIODELAY"); // SDL sleeps a buffer's duration per write
            }
            targets_ = RenderTargets::make();
        }
        EngineEnvironment environment;
        environment.queuedBytesLimit = queuedBytesLimit;
        if (mode == Mode::deterministic) {
            environment.monotonicNanos = [this] {
                return static_cast<std::uint64_t>(clockNs_.load());
            };
            environment.runPump = false;
        }
        engine_ = std::make_unique<PlaybackEngine>(targets_, configuration, environment);
        std::weak_ptr<SnapshotStream> stream = engine_->snapshots();
        engine_->snapshots()->setWakeUp([this, stream] {
            auto live = stream.lock();
            if (!live) {
                return;
            }
            auto take = live->latest();
            std::lock_guard lock(mutex_);
            if (take.snapshot) {
                received_.push_back(*take.snapshot);
            }
            finished_ = finished_ || take.finished;
            changed_.notify_all();
        });
    }

    ~EngineHarness() {
        display_.reset();
        engine_.reset();
    }

    PlaybackEngine& engine() { return *engine_; }
    const RenderTargets& targets() const { return targets_; }

    // Starts a headless drawer that takes the due picture every 4 ms.
    void startDisplay() { display_ = std::make_unique<NullDisplay>(targets_.displayLayer); }

    OpenedMedia open(const std::string& fixtureName, double startAt = 0, bool autoplay = false) {
        return await(engine_->open(MediaUrl::fromPath(fixture(fixtureName)), startAt, autoplay));
    }

    // Fake clock (deterministic mode).
    void advance(double seconds) { clockNs_ += static_cast<std::int64_t>(seconds * 1e9); }

    bool pump() { return await(engine_->pumpOnce()); }
    // Pumps (advancing the fake clock by `step` seconds after each step) until `done` holds
    // for the diagnostics; false when it did not within `maxSteps`.
    bool pumpUntil(const std::function<bool(const EngineDiagnostics&)>& done, int maxSteps = 5000,
                   double step = 0) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done(diagnostics())) {
                return true;
            }
            pump();
            if (step > 0) {
                advance(step);
            }
        }
        return done(diagnostics());
    }
    // Pumps until the first preroll after the last seek has ended.
    bool preroll(int maxSteps = 5000) {
        return pumpUntil([](const EngineDiagnostics& d) { return !d.prerolling; }, maxSteps);
    }

    EngineDiagnostics diagnostics() { return await(engine_->diagnostics()); }

    // Every snapshot emitted so far.
    std::vector<PlaybackSnapshot> snapshots() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::size_t snapshotCount() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }
    PlaybackSnapshot lastSnapshot() {
        std::lock_guard lock(mutex_);
        return received_.empty() ? PlaybackSnapshot{} : received_.back();
    }
    bool streamFinished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    // Waits (real time) until a snapshot satisfies `predicate`.
    bool waitForSnapshot(const std::function<bool(const PlaybackSnapshot&)>& predicate,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit,
                                 [&] { return !received_.empty() && predicate(received_.back()); });
    }

private:
    Mode mode_;
    std::atomic<std::int64_t> clockNs_{1'000'000'000};
    RenderTargets targets_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::unique_ptr<NullDisplay> display_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PlaybackSnapshot> received_;
    bool finished_ = false;
};

inline bool isPhase(const PlaybackSnapshot& s, PlaybackPhase::Kind kind) {
    return s.phase.is(kind);
}

} // namespace orvanto::test
