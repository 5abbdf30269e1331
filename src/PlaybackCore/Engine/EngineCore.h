#pragma once
// The engine's state and the operations that run on its serial queue. PlaybackEngine (the
// public face) queues every request here; the pump task runs one pump() per queue job.
//
// Owning thread: every member is read and written only on the engine's queue, one job at a
// time, so nothing here takes a lock — except `snapshots` and `interrupt`, which are
// thread-safe objects shared with other threads.
//
// Split by concern: EngineOpen.cpp (construction, open, close), EnginePump.cpp (pump loop
// and clock), EngineSeek.cpp (seek, transport, rate, stepping), EngineTracks.cpp (audio
// and subtitle switching), EngineStats.cpp (statistics, publishing), FrameCapture.cpp.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineTypes.h"
#include "PlaybackCore/Engine/RecentFrames.h"
#include "PlaybackCore/Engine/SnapshotStream.h"
#include "PlaybackCore/Engine/StatsWindow.h"
#include "PlaybackCore/Engine/StreamLane.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Media/MediaInfo.h"
#include "PlaybackCore/Packets/PacketQueue.h"
#include "PlaybackCore/State/PlaybackSnapshot.h"
#include "PlaybackCore/State/PlaybackStateMachine.h"
#include "PlaybackCore/State/PlaybackStats.h"
#include "PlaybackCore/State/SubtitleSelection.h"
#include "PlaybackCore/Subtitles/SubtitleTimeline.h"

#include "MediaPlatform/PixelBuffer.h"
#include "MediaPlatform/RenderTargets.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvanto {

class Demuxer;
class FrameCapture;
class InterruptFlag;
class SerialQueue;
class SubtitleDecoder;

class EngineCore : public std::enable_shared_from_this<EngineCore> {
public:
    EngineCore(SerialQueue* queue, RenderTargets targets, EngineConfiguration configuration,
               EngineEnvironment environment, std::shared_ptr<SnapshotStream> snapshots,
               std::shared_ptr<InterruptFlag> interrupt);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    // --- Requests (each runs alone on the queue) ----------------------------------------------
    OpenedMedia open(const MediaUrl& url, double startAt, bool autoplay);
    void close();
    void play();
    void pause();
    void togglePlayPause();
    void seek(double to, bool precise);
    void setRate(float rate);
    void setVolume(float volume, bool muted);
    void stepFrame(bool forward);
    void selectAudioStream(int streamIndex);
    void selectSubtitles(const SubtitleSelection& selection);
    // Stops early (PlaybackError::cancelled) once `interrupt` or the engine's flag is set.
    void loadExternalSubtitles(const MediaUrl& url, std::shared_ptr<InterruptFlag> interrupt);
    std::optional<std::vector<std::uint8_t>> currentFramePNG();
    EngineDiagnostics diagnostics() const;
    // Destruction on the queue: finishes the stream and frees decoders before the demuxer.
    void teardown();

    // --- Pump (EnginePump.cpp) ------------------------------------------------------------------
    struct PumpResult {
        bool didWork = false;
        int idleDelayMs = 0;
        // Nothing can change until the next request: the task stops until wakePump().
        bool park = false;
    };
    // Cancels a running pump task and starts a new one (a chain of queue jobs holding only a
    // weak reference to this core).
    void startPump();
    void cancelPump();
    // After every request: restarts a parked pump task (the request may have given it work).
    void wakePump();
    PumpResult pump();

private:
    // Inside a catch block that swallows a failure: logs it the first time this `context`
    // fails on this engine (EnginePump.cpp).
    void logFailure(const char* context);

    // Open helpers (EngineOpen.cpp).
    OpenedMedia openStreams(const MediaUrl& url, double startAt, bool autoplay);
    void failOpen(const std::exception_ptr& error);

    // Pump parts (EnginePump.cpp).
    void schedulePump(std::uint64_t generation, int delayMs);
    bool needsMorePackets() const;
    // Reading has stopped at the byte budget with input still to come: a decoder whose queue
    // is empty gets nothing until the other stream's packets are consumed.
    bool inputBlocked() const;
    void readNextPacket();
    void mergeSubtitleCues();
    bool stepVideo(double now);
    void handleVideoFrame(DecodedVideoFrame& frame, double now);
    void presentVideoFrame(DecodedVideoFrame& frame, double now);
    void presentAudio(DecodedAudio& decoded);
    bool stepAudio();
    void updatePlaybackClock(double now);

    // Seeking and tracks (EngineSeek.cpp, EngineTracks.cpp).
    void performSeek(double target, bool precise);
    void enableEmbeddedSubtitles(int streamIndex);
    void updateActiveStreams();
    double currentClock() const;

    // Statistics and publishing (EngineStats.cpp).
    void fillStaticStats();
    // The video decoder line of the statistics, from what decodes now.
    void updateDecoderLine();
    void updateStatsWindow();
    void requestRendererMetrics();
    void publish();
    std::uint64_t monotonicNow() const;

private:
    // --- Fields (queue-confined unless noted)
    // -----------------------------------------------------
    SerialQueue* queue;                        // outlives the core
    std::shared_ptr<SnapshotStream> snapshots; // any thread
    RenderTargets targets;
    EngineConfiguration configuration;
    EngineEnvironment environment;
    std::shared_ptr<InterruptFlag> interrupt; // any thread

    // Decoders are declared after the demuxer so that they are destroyed first: they
    // borrow its streams.
    std::unique_ptr<Demuxer> demuxer;
    std::optional<MediaInfo> info;
    std::unique_ptr<VideoDecoder> video;
    std::unique_ptr<AudioDecoder> audio;
    std::unique_ptr<SubtitleDecoder> subtitleDecoder;
    SubtitleSelection subtitleSelection;
    SubtitleTimeline embeddedSubtitles;
    std::optional<SubtitleTimeline> externalSubtitles;
    StreamLane<DecodedVideoFrame> videoLane;
    StreamLane<DecodedAudio> audioLane;
    std::unique_ptr<ScratchPacket> readPacket;
    PlaybackStateMachine machine;
    float userRate = 1.0f;
    // Where the pump's input stands: the clock waits for both decoders while not flowing.
    enum class InputState {
        prerolling,  // after open or a seek: until the first picture and enough sound
        rebuffering, // after an underrun while playing: until more sound is ahead
        flowing,     // the clock runs (when playing)
    };
    InputState inputState = InputState::prerolling;
    bool demuxFinished = false;
    int consecutiveReadErrors = 0;
    bool hasVideoSinceSeek = false;
    std::deque<RecentFrame> recentFrames;
    std::uint64_t pumpGeneration = 0; // bumping it cancels the pump task
    bool pumpRunning = false;
    bool pumpParked = false; // the task stopped itself; wakePump() restarts it
    PlaybackStats stats;
    StatsWindow window;
    std::uint64_t lastSnapshot = 0;
    bool snapshotDirty = true;
    PlaybackSnapshot lastEmitted;
    std::unique_ptr<FrameCapture> capture; // made on first use
    std::set<std::string> loggedFailures;  // contexts of logFailure() already logged
};

} // namespace orvanto
