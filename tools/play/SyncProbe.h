#pragma once
// A/V offset on the flash-and-beep file: a white picture and the first sample of a beep at
// every whole second. The offset of one flash is the device position at which its beep is
// heard minus the device position being heard when its picture was handed to the display,
// converted to milliseconds of device time (positive: sound late).
//
// Both sides are read on the audio device's own timeline. The beep: its onset (first sample
// above a threshold after silence) in the file SDL's "disk" driver writes, which holds every
// device buffer in order. The flash: the renderer's playing position (frames the device
// consumed minus its buffer) when the picture was handed over. The device latency model —
// one device buffer — thus enters both sides alike.
//
// The disk file also holds the silent buffers SDL wrote before the renderer's first callback;
// that prefix is measured by reading the file's size from within the first callbacks (all
// earlier buffers are written by then). Callback reports map device positions back to media
// times so that each beep is paired with the flash of the same second.
//
// Threads: audioObserver() runs on SDL's audio thread (no locks, no allocation);
// pictureHandedOver() on the drawing thread; analyze() after the audio device is closed.

#include "MediaPlatform/AudioRenderer.h"
#include "MediaPlatform/MediaSamples.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvanto::play {

// Mean of the picture's luma (0 … 255, 10-bit samples scaled down); a sparse grid of
// samples is enough to tell a white picture from a black one.
double meanLuma(const PixelBuffer& buffer);

// Frame positions in an interleaved stereo float file where sound starts: the first frame
// whose larger channel magnitude exceeds `threshold` after at least `minSilenceFrames` frames
// at or below it (the start of the file counts as silence). Empty when the file cannot be read.
std::vector<std::int64_t> findSoundOnsets(const std::string& path, float threshold,
                                          std::int64_t minSilenceFrames);

struct SyncResult {
    // Per matched flash, milliseconds of device time.
    std::vector<double> offsetsMs;
    std::optional<double> meanMs;
    std::optional<double> maxAbsMs;
    // Everything a reader needs to judge the figures (missed flashes, device speed, …).
    std::vector<std::string> notes;
    // One line per paired flash: its media time and offset.
    std::vector<std::string> details;
};

class SyncProbe {
public:
    // `diskFile`: the file SDL's disk driver writes (SDL_DISKAUDIOFILE).
    explicit SyncProbe(std::string diskFile);
    SyncProbe(const SyncProbe&) = delete;
    SyncProbe& operator=(const SyncProbe&) = delete;

    // For AudioRendererOptions::observer; the probe must outlive the renderer.
    AudioPlaybackObserver audioObserver();

    // Drawing thread, for every picture handed to the display. `playingPosition`: the
    // device frame being heard (AudioRenderer::playingFramePosition). A flash counts only
    // when the device was then playing sound of a running clock: pictures shown while the
    // clock stands (preroll, pause, a start not yet heard) come first by design.
    void pictureHandedOver(const VideoSample& sample, double playingPosition);

    // After the audio device has been closed (the disk file is complete).
    SyncResult analyze(int sampleRate) const;

private:
    // A run of callbacks that follow on one another at one rate: device position p plays
    // media time mediaTime + (p − start) × rate / sampleRate.
    struct Segment {
        std::int64_t start = 0;
        std::int64_t end = 0;
        double mediaTime = 0;
        double rate = 0;
    };
    struct Flash {
        double presentationTime = 0;
        double playingPosition = 0;
    };
    static constexpr std::size_t kSegmentCapacity = 8192;
    static constexpr int kAlignmentReads = 8;

    void onAudioReport(const AudioPlaybackReport& report);
    std::optional<double> mediaTimeAt(double devicePosition, int sampleRate) const;

    std::string diskFile_;

    // Audio thread only until the device is closed.
    std::unique_ptr<Segment[]> segments_;
    std::size_t segmentCount_ = 0;
    std::size_t segmentOverflow_ = 0;
    std::int64_t alignment_[kAlignmentReads] = {};
    int alignmentReads_ = 0;
    std::int64_t firstReportNs_ = 0;
    std::int64_t lastReportNs_ = 0;

    // Drawing thread.
    mutable std::mutex flashMutex_;
    std::vector<Flash> flashes_;  // guarded by flashMutex_
    bool lastWasBright_ = false;  // guarded by flashMutex_
    int flashesWhileStopped_ = 0; // guarded by flashMutex_
};

} // namespace orvanto::play
