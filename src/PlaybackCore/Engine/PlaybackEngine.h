#pragma once
// PlaybackEngine plays one file into the render targets it is given.
//
// Threads: every field lives on the engine's own serial queue. Every request below is
// queued there, runs alone between two pump steps, and completes through a Completion that
// is fulfilled on that queue (callers adapt it to their own thread). interruptIO() and
// snapshots() are the only calls that touch no queue: both are safe from any thread.
// close(), interruptIO() and destruction also stop a subtitle file being loaded at once (from
// the calling thread), so none of them waits behind the load.
//
// Lifecycle: construct → open → (play, seek, …) → close. One engine serves exactly one file:
// a second open fails with PlaybackError::cancelled and leaves the first file playing; after
// close the interrupt flag stays set and the snapshot stream is finished. Destroying the
// engine sets the interrupt flag (a blocked read gives up), lets the requests already queued
// complete, finishes the snapshot stream and frees everything; it does not stop the
// renderers, so the owner closes the engine first. It may happen on any thread, also inside
// a completion handler running on the engine's own queue.

#include "PlaybackCore/Engine/EngineTypes.h"
#include "PlaybackCore/Engine/SnapshotStream.h"
#include "PlaybackCore/Foundation/Completion.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/State/SubtitleSelection.h"

#include "MediaPlatform/RenderTargets.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanto {

class EngineCore;
class InterruptFlag;
class SerialQueue;

class PlaybackEngine {
public:
    // Synchronous, any thread. `environment` replaces the time source and the pump task
    // for deterministic tests and measuring tools; the defaults are what the player uses.
    PlaybackEngine(RenderTargets targets, EngineConfiguration configuration,
                   EngineEnvironment environment = {});
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // The snapshot stream (newest value only); any thread. Ends after close or destruction.
    const std::shared_ptr<SnapshotStream>& snapshots() const { return snapshots_; }

    // Sets the interrupt flag: a blocked open, read or seek on the queue returns at once, and
    // nothing on this engine blocks on I/O again. Any thread; never waits for the queue.
    void interruptIO();

    // --- Lifecycle -------------------------------------------------------------------------
    // Opens `url`, seeks precisely to `startAt` when it is above 0, starts playing when
    // `autoplay`. Fails with PlaybackError (or the start seek's FFmpegError).
    Completion<OpenedMedia> open(MediaUrl url, double startAt, bool autoplay);
    Completion<void> close();

    // --- Transport and tracks: these never fail ------------------------------------------
    Completion<void> play();
    Completion<void> pause();
    Completion<void> togglePlayPause();
    // Seconds on the file's timeline; clamped to 0 … duration.
    Completion<void> seek(double to, bool precise);
    // Clamped to 0.25 … 4.0; pitch is kept.
    Completion<void> setRate(float rate);
    // Volume clamped to 0 … 1. Publishes nothing.
    Completion<void> setVolume(float volume, bool muted);
    // Shows the next (forward) or previous picture; only while paused or ended.
    Completion<void> stepFrame(bool forward);
    // Container stream index of an audio stream.
    Completion<void> selectAudioStream(int streamIndex);
    Completion<void> selectSubtitles(SubtitleSelection selection);
    // Loads a subtitle file and selects it. Fails with the loader's error (cancelled when
    // close, interruptIO or destruction stopped it), or PlaybackError::noPlayableStreams(file
    // name) for a file without cues.
    Completion<void> loadExternalSubtitles(MediaUrl url);

    // --- Capture ---------------------------------------------------------------------------
    // The picture on screen as PNG bytes (sample aspect ratio and rotation applied), or none
    // before the first picture was shown.
    Completion<std::optional<std::vector<std::uint8_t>>> currentFramePNG();

    // --- Measurement and test access --------------------------------------------------------
    const RenderTargets& targets() const { return targets_; }
    const EngineConfiguration& configuration() const { return configuration_; }
    // A copy of the engine's internal playback state (preroll, floors, ends, …).
    Completion<EngineDiagnostics> diagnostics();
    // Runs one pump step now; with `environment.runPump` false this is the only way the
    // engine advances. Completes with whether the step did work.
    Completion<bool> pumpOnce();

private:
    template <class T, class Work>
    Completion<T> request(Work work);
    // Raises the flag of every subtitle load not yet finished; any thread.
    void cancelSubtitleLoads();

    RenderTargets targets_;
    EngineConfiguration configuration_;
    std::shared_ptr<SnapshotStream> snapshots_;
    std::shared_ptr<InterruptFlag> interrupt_;
    std::unique_ptr<SerialQueue> queue_;
    std::shared_ptr<EngineCore> core_;
    std::mutex loadsMutex_;
    // One flag per subtitle load still queued or running; guarded by loadsMutex_.
    std::vector<std::weak_ptr<InterruptFlag>> subtitleLoads_;
};

} // namespace orvanto
