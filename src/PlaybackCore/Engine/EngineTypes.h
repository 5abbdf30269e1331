#pragma once
// Plain values the engine takes and returns: its configuration, the result of opening a
// file, and the seams and read-outs used by tests and measuring tools.

#include "PlaybackCore/Media/MediaInfo.h"
#include "PlaybackCore/State/PlaybackPhase.h"
#include "PlaybackCore/State/SubtitleSelection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

struct EngineConfiguration {
    // Try the hardware video decoder first (silently falls back to software).
    bool preferHardwareDecoding = false;

    bool operator==(const EngineConfiguration&) const = default;
};

// What a successful open returns.
struct OpenedMedia {
    MediaInfo info;
    // Container index of the decoded video stream; absent when none or undecodable.
    std::optional<int> videoStream;
    // Container index of the decoded audio stream; absent likewise.
    std::optional<int> audioStream;
    // The subtitle choice made while opening.
    SubtitleSelection subtitle;
    // User-facing warnings, in the order they arose.
    std::vector<std::string> warnings;
};

// Seams for deterministic tests and measuring tools; the defaults are the player's.
struct EngineEnvironment {
    // Monotonic nanoseconds for statistics windows and publishing cadence.
    // Empty: std::chrono::steady_clock.
    std::function<std::uint64_t()> monotonicNanos;
    // Run the pump task (sleeping off the queue between steps). When false the engine only
    // advances through PlaybackEngine::pumpOnce().
    bool runPump = true;
    // Bytes of queued packets above which reading stops; 0: the player's 64 MiB. Tests use a
    // small budget to reach the limit with small files.
    std::int64_t queuedBytesLimit = 0;
};

// A copy of the engine's internal playback state, for tests and measuring tools.
struct EngineDiagnostics {
    PlaybackPhase phase;
    // The synchroniser's time (negative or non-finite as 0), seconds.
    double clock = 0;
    bool prerolling = true;
    bool isBuffering = false;
    bool demuxFinished = false;
    bool videoFinished = false;
    bool audioFinished = false;
    bool hasVideoSinceSeek = false;
    // The video decoder showed its start-up picture and is still warming up.
    bool videoWarmingUp = false;
    double videoEnd = 0;
    double audioEnd = 0;
    std::optional<double> videoFloor;
    std::optional<double> audioFloor;
    float userRate = 1;
    // Times of the pictures kept for stepping and capture, oldest first.
    std::vector<double> recentFrameTimes;
    std::size_t videoQueuePackets = 0;
    std::size_t audioQueuePackets = 0;
    // Nominal frame duration of the video decoder, seconds (absent without one).
    std::optional<double> nominalFrameDuration;
    std::optional<int> videoStream;
    std::optional<int> audioStream;
    std::optional<int> subtitleStream;
    // Number of cues decoded so far from the embedded subtitle stream.
    std::size_t embeddedCueCount = 0;
};

} // namespace orvanto
