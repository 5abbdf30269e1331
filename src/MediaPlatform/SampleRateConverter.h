#pragma once
// Internal to the audio renderer: converts interleaved stereo float audio from the source's
// sample rate to the device's.
//
// A windowed-sinc interpolator with exact rational stepping: output frame j of a run holds
// the input signal at input position j × inputRate / outputRate, computed from a table of
// filter phases whose taps sum to 1 (no gain change, no delay). Output frames of a run are
// stamped runStart + j / outputRate, so times stay exact however long a run lasts.
// (SDL 2.26's SDL_AudioStream was measured here to run 0.07 % fast at 44.1 → 48 kHz and to
// drop the last ~16 ms of a run on flush, which would let sound drift from the picture.)
//
// Consecutive inputs at the same rate whose times follow on (within kContinuityTolerance)
// form one run and are filtered as one signal. A change of rate or a jump in time ends the
// run: its remaining output (the input's last frames, filtered against silence) is emitted
// first.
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

    // Converts (or passes through at equal rates). Returns false for a rate it cannot handle.
    bool convert(const float* interleaved, std::int64_t frames, int inputRate, double startTime,
                 const Sink& sink);
    // Emits what is left of the current run (its last frames against silence).
    void finish(const Sink& sink);
    // Forgets the current run without emitting it (after a flush).
    void reset();

private:
    void startRun(int inputRate, double startTime);
    void produce(bool final, const Sink& sink);

    const int outputRate_;

    // Current run; inputRate_ 0 when there is none.
    int inputRate_ = 0;
    double runStart_ = 0;
    double nextInputTime_ = 0;
    std::int64_t step_ = 0;        // input frames per output frame = step_ / phases_
    std::int64_t phases_ = 1;      // exact phase resolution
    std::int64_t tablePhases_ = 1; // filter rows (≤ phases_)
    int half_ = 0;                 // taps each side of the centre, in input frames
    std::vector<float> table_;     // phases_ × (2 × half_) taps
    std::vector<float> input_;     // interleaved; frame 0 is input index bufferStart_
    std::int64_t bufferStart_ = 0;
    std::int64_t inputCount_ = 0; // input frames received in this run
    std::int64_t produced_ = 0;   // output frames emitted in this run
    std::int64_t position_ = 0;   // integer input index of the next output frame
    std::int64_t phase_ = 0;      // fractional part × phases_
    std::vector<float> output_;
};

} // namespace orvanto
