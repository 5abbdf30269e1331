/*
 * Reduces lists of durations to a median and a 95th percentile, and renders a filled-in summary as
 * JSON or as aligned text. latencyFigures builds its figures with percentile, and both printers
 * read such figures for the two kinds of seek. The printers test each optional separately and keep
 * no state between calls, so they can run in either order or alone.
 */
#include "play/PlaySummary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvanto::play {

namespace {

// Figures are printed to the microsecond (or the kilobyte): more digits only add noise.
double rounded(double value) {
    // Scaling first keeps three decimals: 1.23456 becomes 1234.56, then 1235, then 1.235.
    return std::round(value * 1000.0) / 1000.0;
}

// The pattern must consume exactly one double. Results beyond 63 characters are cut off, and lines
// with two figures are joined from two calls.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void line(std::string& out, const std::string& name, const std::string& value) {
    out += name;
    // Values start at column 24: a 13-character name gets 11 spaces. A name of 24 characters or
    // more still gets one space, so it never runs into its value.
    out.append(name.size() < 24 ? 24 - name.size() : 1, ' ');
    out += value;
    out += '\n';
}

} // namespace

// Takes a copy because sorting reorders it; the caller's order is kept.
std::optional<double> percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return std::nullopt;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least `fraction` of the values at or below it.
    const double rank = std::ceil(fraction * static_cast<double>(values.size()));
    // The clamp keeps the rank within 1 to n, so subtracting 1 cannot wrap below zero. Ten values
    // at 0.95 give 9.5, rank 10, index 9.
    const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, double(values.size()))) - 1;
    return values[index];
}

std::optional<LatencyFigures> latencyFigures(const std::vector<double>& millis) {
    if (millis.empty()) {
        return std::nullopt;
    }
    LatencyFigures figures;
    std::vector<double> sorted = millis;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // An even count averages the two middle values: 10, 20, 30, 40 give 25, where percentile at
    // 0.5 would give 20.
    figures.medianMs = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    // The early return above guarantees a value to dereference.
    figures.p95Ms = *percentile(sorted, 0.95);
    figures.count = static_cast<int>(n);
    return figures;
}

std::string toJson(const PlaySummary& s) {
    // The ordered type keeps insertion order, so the sequence of calls below is the key order in
    // the output.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    auto number = [&](const char* key, const std::optional<double>& value) {
        if (value) {
            json[key] = rounded(*value);
        }
    };
    auto count = [&](const char* key, const std::optional<std::int64_t>& value) {
        if (value) {
            json[key] = *value;
        }
    };
    number("media_seconds", s.mediaSeconds);
    number("cpu_seconds", s.cpuSeconds);
    number("peak_rss_mb", s.peakRssMb);
    count("frames_decoded", s.framesDecoded);
    count("frames_displayed", s.framesDisplayed);
    count("frames_dropped_late", s.framesDroppedLate);
    count("renderer_frames_dropped", s.rendererFramesDropped);
    count("decode_errors", s.decodeErrors);
    number("first_picture_ms", s.firstPictureMs);
    number("paused_cpu_per_second", s.pausedCpuPerSecond);
    number("av_offset_mean_ms", s.avOffsetMeanMs);
    number("av_offset_max_abs_ms", s.avOffsetMaxAbsMs);
    // Only the two figures are written; the number of seeks appears in the text form alone.
    if (s.seekPrecise) {
        json["seek_precise_median_ms"] = rounded(s.seekPrecise->medianMs);
        json["seek_precise_p95_ms"] = rounded(s.seekPrecise->p95Ms);
    }
    if (s.seekFast) {
        json["seek_fast_median_ms"] = rounded(s.seekFast->medianMs);
        json["seek_fast_p95_ms"] = rounded(s.seekFast->p95Ms);
    }
    // Written even when there are no warnings, as an empty array.
    json["warnings"] = s.warnings;
    // Replace invalid UTF-8 (a warning may quote a codec or file name) rather than throw.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string toText(const PlaySummary& s) {
    std::string out;
    if (s.mediaSeconds) {
        line(out, "media seconds played", format("%.3f", *s.mediaSeconds));
    }
    if (s.cpuSeconds) {
        line(out, "CPU seconds", format("%.3f (user + system)", *s.cpuSeconds));
    }
    if (s.peakRssMb) {
        line(out, "peak memory", format("%.1f MB", *s.peakRssMb));
    }
    auto count = [&](const char* name, const std::optional<std::int64_t>& value) {
        if (value) {
            line(out, name, std::to_string(*value));
        }
    };
    count("frames decoded", s.framesDecoded);
    count("frames displayed", s.framesDisplayed);
    count("frames dropped late", s.framesDroppedLate);
    count("renderer-dropped frames", s.rendererFramesDropped);
    count("decode errors", s.decodeErrors);
    if (s.firstPictureMs) {
        line(out, "first picture", format("%.1f ms after open", *s.firstPictureMs));
    }
    if (s.pausedCpuPerSecond) {
        line(out, "paused", format("%.4f CPU seconds per second", *s.pausedCpuPerSecond));
    }
    // Mean and maximum share one line, so both must be present; the JSON form writes each
    // independently.
    if (s.avOffsetMeanMs && s.avOffsetMaxAbsMs) {
        line(out, "A/V offset",
             format("mean %+.2f ms", *s.avOffsetMeanMs) +
                 format(", max |offset| %.2f ms", *s.avOffsetMaxAbsMs) + " over " +
                 std::to_string(s.avOffsetFlashes) + " flashes (positive: sound late)");
    }
    auto latency = [&](const char* name, const std::optional<LatencyFigures>& figures) {
        if (figures) {
            line(out, name,
                 format("median %.1f ms", figures->medianMs) +
                     format(", 95th percentile %.1f ms", figures->p95Ms) + " over " +
                     std::to_string(figures->count) + " seeks");
        }
    };
    latency("precise seek", s.seekPrecise);
    latency("fast seek", s.seekFast);
    for (const std::string& warning : s.warnings) {
        line(out, "warning", warning);
    }
    return out;
}

} // namespace orvanto::play
