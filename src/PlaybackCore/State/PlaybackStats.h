#pragma once
// Live playback statistics the engine publishes inside every snapshot. A new record holds
// the defaults below, which are also what the views show before anything is measured.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

struct PlaybackStats {
    // Codec name, " · ", then the hardware name + " (hardware)" or "software, N threads".
    std::optional<std::string> videoDecoder;
    bool isHardwareDecoding = false;
    // Codec name of the active audio decoder.
    std::optional<std::string> audioDecoder;
    // Formatted sample rate + " · stereo · 32-bit float".
    std::optional<std::string> audioOutput;
    // Video frames decoded since opening.
    std::int64_t framesDecoded = 0;
    // Decoded video frames discarded because they were already late.
    std::int64_t framesDroppedLate = 0;
    // Frames the video renderer reports as displayed / dropped; absent where it cannot tell.
    std::optional<std::int64_t> rendererFramesDisplayed;
    std::optional<std::int64_t> rendererFramesDropped;
    // Read and decode errors tolerated so far ("damaged packets skipped").
    std::int64_t decodeErrors = 0;
    // Mean decode time per video frame over the last statistics window, milliseconds.
    double averageDecodeMilliseconds = 0;
    // Frames handed to the renderer per second over the last statistics window.
    double renderedFPS = 0;
    // Seconds decoded ahead of the playback time, never negative.
    double videoBufferSeconds = 0;
    double audioBufferSeconds = 0;
    // Packets waiting in the video and audio packet queues together, and their bytes.
    std::int64_t queuedPackets = 0;
    std::int64_t queuedBytes = 0;
    // Bits read from the file per second over the last statistics window.
    std::int64_t inputBitRate = 0;
    // The most recent inputBitRate values, oldest first, at most 60.
    std::vector<std::int64_t> inputBitRateHistory;
    // The demuxer has reached the end of the file.
    bool demuxFinished = false;

    bool operator==(const PlaybackStats&) const = default;
};

} // namespace orvanto
