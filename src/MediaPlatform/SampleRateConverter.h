#pragma once
// Internal to the audio renderer: converts interleaved stereo float audio from the source's
// sample rate to the device's, with SDL's audio stream resampler. No SDL type appears here.
//
// Consecutive inputs at the same rate whose times follow on (within kContinuityTolerance)
// form one run and are resampled as one signal; output frames of a run are stamped
// runStart + produced / outputRate, so times stay exact however the resampler buffers. A
// change of rate or a jump in time ends the run (its buffered tail is drained first).
//
// Threads: used only by the producer (the engine's queue).

#include <cstdint>
#include <functional>
#include <vector>

namespace orvanto {

class SampleRateConverter {
public:
    static constexpr double kContinuityTolerance = 0.005; // seconds

    // Receives converted audio: media time of the first frame, frames, frame count.
    using Sink =
        std::function<void(double startTime, const float* interleaved, std::int64_t frames)>;

    explicit SampleRateConverter(int outputRate);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    // Returns false when the resampler cannot be set up (the audio is then dropped).
    bool convert(const float* interleaved, std::int64_t frames, int inputRate, double startTime,
                 const Sink& sink);
    // Forgets the current run without draining it (after a flush).
    void reset();

private:
    void endRun(const Sink& sink);
    void drain(const Sink& sink);

    int outputRate_;
    void* stream_ = nullptr; // SDL_AudioStream of the current run
    int runRate_ = 0;
    double runStart_ = 0;
    std::int64_t produced_ = 0;
    double nextInputTime_ = 0;
    std::vector<float> scratch_;
};

} // namespace orvanto
