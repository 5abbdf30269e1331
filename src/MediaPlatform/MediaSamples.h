#pragma once
// The samples the decoders hand to the renderers. Plain values; moving one between threads
// moves ownership of its payload.

#include "MediaPlatform/MediaTime.h"
#include "MediaPlatform/PixelBuffer.h"

#include <cstdint>
#include <vector>

namespace orvanto {

// One picture with its presentation time and duration (timescale MediaTime::kVideoTimescale).
// The pixel buffer is shared, not copied: the engine keeps references for frame stepping and
// capture while the renderer shows it.
struct VideoSample {
    PixelBufferRef pixelBuffer;
    MediaTime presentationTime = MediaTime::invalid();
    MediaTime duration = MediaTime::invalid();

    double endSeconds() const { return presentationTime.seconds() + duration.seconds(); }
};

// Interleaved 32-bit float stereo PCM at `sampleRate`, starting at `presentationTime`
// (timescale = sampleRate). `samples` holds 2 × frameCount() floats (left, right, left, …).
struct AudioSample {
    static constexpr int kChannels = 2;

    std::vector<float> samples;
    int sampleRate = 0;
    MediaTime presentationTime = MediaTime::invalid();

    std::int64_t frameCount() const {
        return static_cast<std::int64_t>(samples.size()) / kChannels;
    }
    double durationSeconds() const {
        return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
    }
};

} // namespace orvanto
