#pragma once
// What one orvanto-play run measured, and its two printed forms. A field without a value
// was not measured in this run and is left out of both forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanto::play {

// Median and 95th percentile of a set of durations, milliseconds.
struct LatencyFigures {
    double medianMs = 0;
    double p95Ms = 0;
    int count = 0;
};

// Nearest-rank percentile (0 < fraction ≤ 1) of `values`; absent when empty.
std::optional<double> percentile(std::vector<double> values, double fraction);
std::optional<LatencyFigures> latencyFigures(const std::vector<double>& millis);

struct PlaySummary {
    std::optional<double> mediaSeconds;
    std::optional<double> cpuSeconds;
    std::optional<double> peakRssMb;
    std::optional<std::int64_t> framesDecoded;
    std::optional<std::int64_t> framesDisplayed;
    std::optional<std::int64_t> framesDroppedLate;
    std::optional<std::int64_t> rendererFramesDropped;
    std::optional<std::int64_t> decodeErrors;
    std::optional<double> firstPictureMs;
    // CPU seconds per wall second while paused (--paused).
    std::optional<double> pausedCpuPerSecond;
    // Sound time minus picture time, positive when sound is late.
    std::optional<double> avOffsetMeanMs;
    std::optional<double> avOffsetMaxAbsMs;
    int avOffsetFlashes = 0;
    std::optional<LatencyFigures> seekPrecise;
    std::optional<LatencyFigures> seekFast;
    std::vector<std::string> warnings;
};

// One line, keys in a fixed order, no trailing newline.
std::string toJson(const PlaySummary& summary);
// Aligned "name  value" lines, each ending in a newline.
std::string toText(const PlaySummary& summary);

} // namespace orvanto::play
