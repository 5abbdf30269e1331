#pragma once
// What the engine publishes to the application. A new snapshot holds the defaults below:
// what the application shows before any file is open. Compared field by field; the engine
// publishes only snapshots that differ from the last one.

#include "PlaybackCore/State/PlaybackPhase.h"
#include "PlaybackCore/State/PlaybackStats.h"
#include "PlaybackCore/State/SubtitleSelection.h"

#include <optional>
#include <string>

namespace orvanto {

struct PlaybackSnapshot {
    PlaybackPhase phase;
    // Playback position, seconds; never negative, never beyond `duration` when known.
    double time = 0;
    // Duration of the open file, seconds.
    std::optional<double> duration;
    // Position up to which audio or video has been decoded ahead (the larger), seconds.
    double bufferedUntil = 0;
    // The rate the user chose; 1 is normal speed.
    float rate = 1;
    // Playback is waiting for data.
    bool isBuffering = false;
    // Subtitle text due at `time`; absent when none is due or subtitles are off.
    std::optional<std::string> subtitleText;
    // Container index of the audio stream being played.
    std::optional<int> audioStream;
    SubtitleSelection subtitle;
    PlaybackStats stats;

    bool operator==(const PlaybackSnapshot&) const = default;
};

} // namespace orvanto
