#include "play/SyncProbe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include <sys/stat.h>

namespace orvanto::play {

namespace {

// A fifth of the beep's amplitude (−20 dBFS). Played at 1× the beep crosses it on its third
// sample (0.04 ms in); time-stretched (0.5×, 2×, 4×) its onset rises over a few
// milliseconds behind a low pre-echo of the stretcher's window, and this level marks the
// rise rather than the smear ahead of it.
constexpr float kOnsetThreshold = 0.1f;
// Silence needed before an onset counts: the beep itself (50 ms of media) never holds a
// run this long below the threshold, and beeps are 1 s of media apart.
constexpr double kOnsetSilenceSeconds = 0.05;
// Mean luma between black (16) and white (235).
constexpr double kBrightLuma = 128.0;
// A beep and a flash belong together when their media times are this close.
constexpr double kPairingToleranceSeconds = 0.2;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string format(const char* pattern, double value) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

double meanLuma(const PixelBuffer& buffer) {
    const int width = buffer.width();
    const int height = buffer.height();
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // About 64 × 64 samples, whatever the size.
    const int stepX = std::max(1, width / 64);
    const int stepY = std::max(1, height / 64);
    const std::uint8_t* plane = buffer.planeData(0);
    const std::size_t stride = buffer.bytesPerRow(0);
    double sum = 0;
    std::int64_t count = 0;
    for (int y = stepY / 2; y < height; y += stepY) {
        const std::uint8_t* row = plane + static_cast<std::size_t>(y) * stride;
        for (int x = stepX / 2; x < width; x += stepX) {
            switch (buffer.format()) {
            case PixelFormat::nv12:
            case PixelFormat::yuv420p:
                sum += row[x];
                break;
            case PixelFormat::yuv420p10:
                // Little-endian 16-bit, value in the low 10 bits.
                sum += (row[2 * x] | (row[2 * x + 1] << 8)) / 4.0;
                break;
            case PixelFormat::p010:
                // Little-endian 16-bit, value in the high bits: the high byte is 8-bit luma.
                sum += row[2 * x + 1];
                break;
            case PixelFormat::bgra: {
                const std::uint8_t* p = row + 4 * x;
                sum += 0.0722 * p[0] + 0.7152 * p[1] + 0.2126 * p[2];
                break;
            }
            }
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

std::vector<std::int64_t> findSoundOnsets(const std::string& path, float threshold,
                                          std::int64_t minSilenceFrames) {
    std::vector<std::int64_t> onsets;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return onsets;
    }
    constexpr std::size_t kFramesPerRead = 65536;
    std::vector<float> block(kFramesPerRead * 2);
    std::int64_t frame = 0;
    std::int64_t quiet = minSilenceFrames; // the file starts after silence
    for (;;) {
        const std::size_t floats = std::fread(block.data(), sizeof(float), block.size(), file);
        const std::size_t frames = floats / 2;
        for (std::size_t i = 0; i < frames; ++i, ++frame) {
            const float level = std::max(std::abs(block[2 * i]), std::abs(block[2 * i + 1]));
            if (level > threshold) {
                if (quiet >= minSilenceFrames) {
                    onsets.push_back(frame);
                }
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        if (floats < block.size()) {
            break;
        }
    }
    std::fclose(file);
    return onsets;
}

SyncProbe::SyncProbe(std::string diskFile)
    : diskFile_(std::move(diskFile)), segments_(new Segment[kSegmentCapacity]) {
    flashes_.reserve(4096);
}

AudioPlaybackObserver SyncProbe::audioObserver() {
    return [this](const AudioPlaybackReport& report) {
        onAudioReport(report);
    };
}

void SyncProbe::onAudioReport(const AudioPlaybackReport& report) {
    const std::int64_t now = steadyNanos();
    if (firstReportNs_ == 0) {
        firstReportNs_ = now;
    }
    lastReportNs_ = now;

    if (alignmentReads_ < kAlignmentReads) {
        // Every buffer before this callback's is in the file now: SDL writes a buffer right
        // after its callback returns, and this callback has not returned yet.
        struct stat info {};
        alignment_[alignmentReads_++] = ::stat(diskFile_.c_str(), &info) == 0
                                            ? static_cast<std::int64_t>(info.st_size) /
                                                      static_cast<std::int64_t>(2 * sizeof(float)) -
                                                  report.devicePosition
                                            : -1;
    }

    if (segmentCount_ > 0) {
        Segment& last = segments_[segmentCount_ - 1];
        if (last.end == report.devicePosition && last.rate == report.rate) {
            last.end = report.devicePosition + report.frames;
            return;
        }
    }
    if (segmentCount_ == kSegmentCapacity) {
        ++segmentOverflow_;
        return;
    }
    segments_[segmentCount_++] =
        Segment{report.devicePosition, report.devicePosition + report.frames, report.mediaTime,
                report.rate};
}

void SyncProbe::pictureHandedOver(const VideoSample& sample, double playingPosition) {
    if (!sample.pixelBuffer) {
        return;
    }
    const bool bright = meanLuma(*sample.pixelBuffer) > kBrightLuma;
    std::lock_guard lock(flashMutex_);
    const bool flash = bright && !lastWasBright_;
    lastWasBright_ = bright;
    if (!flash) {
        return;
    }
    if (playingPosition < 0) {
        ++flashesWhileStopped_; // no device timeline to place it on
        return;
    }
    flashes_.push_back(Flash{sample.presentationTime.seconds(), playingPosition});
}

std::optional<double> SyncProbe::mediaTimeAt(double position, int sampleRate) const {
    // Segments are in device order; find the last one starting at or before `position`.
    const Segment* begin = segments_.get();
    const Segment* end = begin + segmentCount_;
    const Segment* after = std::upper_bound(
        begin, end, position, [](double p, const Segment& s) { return p < double(s.start); });
    if (after == begin) {
        return std::nullopt;
    }
    const Segment& segment = *(after - 1);
    if (position >= double(segment.end)) {
        return std::nullopt; // played while the clock stood still
    }
    return segment.mediaTime + (position - double(segment.start)) * segment.rate / sampleRate;
}

SyncResult SyncProbe::analyze(int sampleRate) const {
    SyncResult result;
    if (sampleRate <= 0) {
        result.notes.push_back("sync probe: no audio device output to measure");
        return result;
    }

    // Where callback positions start in the disk file.
    if (alignmentReads_ == 0) {
        result.notes.push_back("sync probe: the clock never ran with sound; nothing to measure");
        return result;
    }
    std::map<std::int64_t, int> votes;
    for (int i = 0; i < alignmentReads_; ++i) {
        ++votes[alignment_[i]];
    }
    if (votes.size() != 1 || votes.begin()->first < 0) {
        result.notes.push_back(
            "sync probe: the disk audio file's size did not follow the device's buffers, so "
            "device positions cannot be located in it (is SDL_DISKAUDIOFILE a regular file?)");
        return result;
    }
    const std::int64_t prefix = votes.begin()->first;

    // Beeps, as device positions with their media times.
    struct Beep {
        double position = 0;
        double mediaTime = 0;
    };
    std::vector<Beep> beeps;
    const auto minSilence = static_cast<std::int64_t>(kOnsetSilenceSeconds * sampleRate);
    for (std::int64_t onset : findSoundOnsets(diskFile_, kOnsetThreshold, minSilence)) {
        const double position = double(onset - prefix);
        if (auto media = mediaTimeAt(position, sampleRate)) {
            beeps.push_back(Beep{position, *media});
        }
    }

    std::vector<Flash> flashes;
    int whileStopped = 0;
    {
        std::lock_guard lock(flashMutex_);
        flashes = flashes_;
        whileStopped = flashesWhileStopped_;
    }

    int unmatchedFlashes = 0;
    std::vector<bool> beepUsed(beeps.size(), false);
    for (const Flash& flash : flashes) {
        if (!mediaTimeAt(flash.playingPosition, sampleRate)) {
            ++whileStopped; // the device was not playing a running clock
            continue;
        }
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < beeps.size(); ++i) {
            const double distance = std::abs(beeps[i].mediaTime - flash.presentationTime);
            if (!beepUsed[i] && distance <= kPairingToleranceSeconds &&
                (!best || distance < std::abs(beeps[*best].mediaTime - flash.presentationTime))) {
                best = i;
            }
        }
        if (!best) {
            ++unmatchedFlashes;
            continue;
        }
        beepUsed[*best] = true;
        const double offset = (beeps[*best].position - flash.playingPosition) * 1000.0 / sampleRate;
        result.offsetsMs.push_back(offset);
        result.details.push_back(format("sync probe: flash at %.3f s: ", flash.presentationTime) +
                                 format("offset %+.2f ms", offset));
    }

    if (!result.offsetsMs.empty()) {
        double sum = 0;
        double maxAbs = 0;
        for (double offset : result.offsetsMs) {
            sum += offset;
            maxAbs = std::max(maxAbs, std::abs(offset));
        }
        result.meanMs = sum / static_cast<double>(result.offsetsMs.size());
        result.maxAbsMs = maxAbs;
        // How the extremes sit: one outlier (a stalled display tick) or a spread.
        std::vector<double> magnitudes;
        for (double offset : result.offsetsMs) {
            magnitudes.push_back(std::abs(offset));
        }
        std::sort(magnitudes.begin(), magnitudes.end());
        const auto beyond =
            std::count_if(magnitudes.begin(), magnitudes.end(), [](double m) { return m > 15.0; });
        const std::size_t p99 =
            std::min(magnitudes.size() - 1,
                     static_cast<std::size_t>(std::ceil(0.99 * double(magnitudes.size()))) - 1);
        result.notes.push_back(
            format("sync probe: 99%% of |offsets| within %.2f ms; ", magnitudes[p99]) +
            std::to_string(beyond) + " beyond 15 ms");
    }

    const auto unmatchedBeeps = std::count(beepUsed.begin(), beepUsed.end(), false);
    result.notes.push_back("sync probe: " + std::to_string(result.offsetsMs.size()) +
                           " flashes paired with their beeps; " + std::to_string(unmatchedBeeps) +
                           " beeps without a flash, " + std::to_string(unmatchedFlashes) +
                           " flashes without a beep, " + std::to_string(whileStopped) +
                           " flashes shown while the clock stood still (not counted)");
    if (segmentOverflow_ > 0) {
        result.notes.push_back("sync probe: too many clock jumps to follow; later beeps ignored");
    }
    // How fast the device consumed sound compared with real time. The display asks for a
    // picture every 4 ms of real time, so a fast device (SDL_DISKAUDIODELAY=0) sees several
    // media frames per display tick: flashes are then skipped and each offset carries up
    // to 4 ms × speed of display quantisation, in device time.
    if (segmentCount_ > 0 && lastReportNs_ > firstReportNs_) {
        std::int64_t frames = 0;
        for (std::size_t i = 0; i < segmentCount_; ++i) {
            frames += segments_[i].end - segments_[i].start;
        }
        const double wall = double(lastReportNs_ - firstReportNs_) / 1e9;
        const double speed = double(frames) / sampleRate / wall;
        if (speed > 1.5) {
            result.notes.push_back(
                format("sync probe: the audio device ran %.0f× faster than real time; ", speed) +
                format("one 4 ms display tick spans %.0f ms of device time, so flashes may ",
                       4 * speed) +
                "be skipped and offsets are quantised that coarsely");
        }
    }
    return result;
}

} // namespace orvanto::play
