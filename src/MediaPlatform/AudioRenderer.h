#pragma once
// Plays enqueued PCM on the system's audio output at the times the shared clock says.
//
// Each device callback asks the clock (RenderSynchronizer) which media time its first frame
// will be heard at, copies the queued audio due from then on (silence where nothing is due;
// audio already in the past is dropped), stretches it with pitch kept when the rate is not
// 1 (0.25× … 4×; other rates play silence), applies volume and mute with a 10 ms ramp, and
// reports the frames handed over so the clock can follow the device. At rate 0 the device
// keeps running and plays silence.
//
// Audio of any sample rate is accepted; it is converted to the device rate when enqueued.
// When no audio device can be opened at all (not even SDL's "dummy" driver), or Options
// ask for none, the renderer drops what it is given and the clock runs on the monotonic
// time source.
//
// Threads: enqueue() and flush() are called from one thread at a time (the engine's queue).
// volume/mute setters and all getters may be called from any thread. The device callback
// runs on SDL's audio thread; it takes only small locks held for O(1) work and does not
// allocate once playing. Destroying the renderer closes the device and waits for the
// callback to finish. One more thread of the renderer's own waits for a suspension to last
// the grace period, and closes the device then; it is not woken otherwise.

#include "MediaPlatform/MediaSamples.h"
#include "MediaPlatform/RenderSynchronizer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvanto {

// What one device callback played while the clock was running. Lets a tool map media
// times to device frame positions: the audio of media time m was written at device
// position devicePosition + (m − mediaTime) × sampleRate / rate.
struct AudioPlaybackReport {
    double mediaTime = 0;            // media time of the callback's first frame
    std::int64_t devicePosition = 0; // device frame position of that frame
    int frames = 0;                  // frames in this callback
    double rate = 0;                 // clock rate during the callback
    bool audible = false;            // some of the frames came from enqueued audio
};

// Called on the audio thread once per callback while the rate is not 0. It must not block
// or allocate.
using AudioPlaybackObserver = std::function<void(const AudioPlaybackReport&)>;

struct AudioRendererOptions {
    bool openDevice = true;
    int preferredSampleRate = 48000;
    // Device buffer: 1024 frames ≈ 21 ms at 48 kHz, the clock's latency estimate.
    int preferredBufferFrames = 1024;
    AudioPlaybackObserver observer;
    // A device suspended this long is closed, so a long pause holds no sound device and no
    // audio thread; resuming opens it again with the same rate and buffer size.
    std::chrono::milliseconds closeSuspendedAfter{10000};
    // Monotonic nanoseconds for that grace period; empty: the steady clock.
    RenderSynchronizer::TimeSource timeSource;
};

class AudioRenderer {
public:
    using Options = AudioRendererOptions;

    explicit AudioRenderer(std::shared_ptr<RenderSynchronizer> synchronizer, Options options = {});
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // Accepts audio ahead of the clock; samples without frames, rate or valid time are
    // ignored.
    void enqueue(AudioSample sample);
    // Drops everything queued. Audio already handed to the device (one buffer) still plays.
    void flush();

    // Volume 0…1 (clamped) and mute; changes ramp over 10 ms.
    void setVolume(float volume);
    float volume() const;
    void setMuted(bool muted);
    bool isMuted() const;

    // While the clock stands still the device's callbacks are not needed: suspendOutput()
    // stops them and hands the clock to the monotonic time source (where rate 0 holds its
    // value); resumeOutput() starts them again, before a rate other than 0 is set, so the
    // new timeline starts with the first callback as at the beginning. Both are no-ops
    // when already in that state or without a device. Any thread (the engine's).
    // After Options::closeSuspendedAfter of suspension the renderer's own timer closes the
    // device; resumeOutput() then opens it again (should that fail, the sound is dropped and
    // the clock runs on the monotonic time source).
    void suspendOutput();
    void resumeOutput();
    // Closes the device now if it has been suspended for the grace period, by the time
    // source; the timer calls it, tests may too. True when the device is closed after it.
    bool closeIdleOutput();
    // Whether the device is open at the moment (false while closed in a long pause).
    bool isDeviceOpen() const;

    // False when no audio device is open.
    bool hasOutput() const;
    int deviceSampleRate() const;   // 0 without output
    int deviceBufferFrames() const; // 0 without output
    std::string driverName() const; // SDL driver in use, empty without output
    // The device frame position being heard now: frames consumed by the device minus its
    // buffer, smoothed between callbacks. -1 without output.
    double playingFramePosition() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvanto
