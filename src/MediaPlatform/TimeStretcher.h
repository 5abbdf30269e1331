#pragma once
// Internal to the audio renderer: pitch-preserving tempo change of interleaved stereo float
// audio, in real time, on the audio thread. Wraps Rubber Band's real-time stretcher (R3
// "finer" engine where the library has it); no Rubber Band type appears here.
//
// Threads: constructed on any thread, then used only by the audio thread. After
// construction no call allocates, as long as process() gets at most maxBlockFrames frames.

#include <cstddef>
#include <memory>
#include <vector>

namespace orvanto {

class TimeStretcher {
public:
    TimeStretcher(int sampleRate, int maxBlockFrames);
    ~TimeStretcher();
    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    // Forgets all buffered audio and primes the stretcher for output/input duration
    // `timeRatio` (1 / playback rate): silent start padding goes in, and the matching start
    // delay is dropped from the output, so the first output frame lines up with the first
    // input frame given after this call.
    void restart(double timeRatio);
    // Changes the ratio without restarting (small corrections while playing).
    void setTimeRatio(double timeRatio);

    // Input frames the stretcher wants before it can produce more output (at most
    // maxBlockFrames()).
    int samplesRequired() const;
    void process(const float* interleaved, int frames);
    // Output frames ready (start delay already excluded).
    int available() const;
    // Copies up to `frames` output frames; returns how many.
    int retrieve(float* interleaved, int frames);

    int maxBlockFrames() const { return maxBlock_; }

private:
    void dropStartDelay();

    struct Engine;
    std::unique_ptr<Engine> engine_;
    int sampleRate_;
    int maxBlock_;
    int pendingDiscard_ = 0;
    std::vector<float> left_, right_; // deinterleaved scratch, maxBlock_ frames each
};

} // namespace orvanto
