#pragma once
// Internal to the audio renderer: one open SDL audio output device (interleaved 32-bit float
// stereo, pull callback). No SDL type appears here.
//
// Opening tries the system default device on the driver SDL picks (SDL_AUDIODRIVER is
// honoured); when that fails — typically a machine with neither sound server nor sound card —
// it tries every other compiled-in driver in turn and finally "dummy", which consumes audio
// silently at roughly real-time pace. SDL's audio subsystem is process-wide: it is initialised
// when the first device opens and shut down when the last one closes, never while a device is
// open (guarded by a process-wide lock).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvanto {

class AudioDevice {
public:
    // Runs on SDL's audio thread: fill `frames` interleaved stereo frames at `out`.
    using Render = std::function<void(float* out, int frames)>;

    // Whether the device may choose its own rate and buffer size, or must take the ones
    // asked for (SDL then converts and buffers in between): a device opened again after a
    // close keeps the figures the clock and the queued sound were set up for.
    enum class Fit { deviceMayChoose, exact };

    // nullptr when no driver, not even "dummy", could open a device. The device starts
    // paused; call start() once the renderer is ready.
    static std::unique_ptr<AudioDevice> open(int preferredSampleRate, int preferredBufferFrames,
                                             Render render, Fit fit = Fit::deviceMayChoose);
    // Closes the device; returns once the callback is no longer running.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    void start();
    // Stops the callbacks (SDL plays silence); returns once a callback in progress is done.
    void pause();

    int sampleRate() const { return sampleRate_; }
    int bufferFrames() const { return bufferFrames_; }
    const std::string& driverName() const { return driver_; }

private:
    AudioDevice() = default;
    static void callback(void* self, std::uint8_t* stream, int length);

    std::uint32_t id_ = 0;
    int sampleRate_ = 0;
    int bufferFrames_ = 0;
    std::string driver_;
    Render render_;
};

} // namespace orvanto
