#pragma once
// Where a decoded frame starts on the file's timeline; shared by the video and audio
// decoders.

#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include <optional>

extern "C" {
#include <libavutil/frame.h>
}

namespace orvanto {

// Seconds: the frame's best-effort timestamp less the container's start time, or, without a
// timestamp, the time predicted from the frames before it (0 before any).
inline double frameStartTime(const AVFrame& frame, AVRational timeBase, double startOffset,
                             std::optional<double> predicted) {
    if (frame.best_effort_timestamp != avNoPTS) {
        return static_cast<double>(frame.best_effort_timestamp) * secondsPerTick(timeBase) -
               startOffset;
    }
    return predicted.value_or(0.0);
}

} // namespace orvanto
