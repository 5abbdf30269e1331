#include "MediaPlatform/AudioRenderer.h"

#include "MediaPlatform/AudioDevice.h"
#include "MediaPlatform/AudioQueue.h"
#include "MediaPlatform/SampleRateConverter.h"
#include "MediaPlatform/TimeStretcher.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanto {

namespace {

constexpr double kMinStretchRate = 0.25;
constexpr double kMaxStretchRate = 4.0;
// Volume and mute changes move the gain linearly over this long: short enough to feel
// immediate, long enough not to click.
constexpr double kGainRampSeconds = 0.010;
// Largest block handed to the stretcher at once (bounds its internal buffers, so it never
// reallocates on the audio thread).
constexpr int kMaxStretchBlock = 4096;

// Keeping the stretcher's input consumption locked to the clock. Rubber Band's output length
// drifts up to ~2 % from input / rate, so how much *input* it has consumed is what tells
// which media time it is playing. The error (input consumed ahead of the clock, seconds) is
// low-pass filtered and fed back into the time ratio, within ±kMaxCorrection.
constexpr int kCalibrationCallbacks = 8;  // callbacks averaged to learn the pipeline's fill
constexpr double kErrorSmoothing = 0.1;   // per callback
constexpr double kProportionalGain = 1.0; // ratio change per second of error
constexpr double kIntegralGain = 0.5;     // per second of error per second
constexpr double kMaxCorrection = 0.04;
constexpr double kResyncError = 0.15; // seconds: beyond this, restart at the clock's time

bool isUnity(double rate) {
    return std::abs(rate - 1.0) < 1e-9;
}

} // namespace

struct AudioRenderer::Impl {
    std::shared_ptr<RenderSynchronizer> synchronizer;
    AudioPlaybackObserver observer;
    AudioQueue queue;

    // Fixed once the device is first open (a device opened again keeps them).
    bool hasDevice = false;
    int sampleRate = 0;
    int bufferFrames = 0;
    std::string driver;

    std::atomic<float> volume{1.0f};
    std::atomic<bool> muted{false};

    // Producer (engine queue) only.
    std::unique_ptr<SampleRateConverter> converter;

    // Audio thread only.
    std::unique_ptr<TimeStretcher> stretcher;
    std::vector<float> scratch;
    std::int64_t position = 0; // device frames written so far
    float gain = 1.0f;
    float gainStep = 0.0f;
    struct Stretch {
        bool active = false;
        std::uint64_t generation = 0;
        std::uint64_t queueEpoch = 0;
        double startTime = 0;      // media time of the first input frame after restart
        std::int64_t inputFed = 0; // frames given to the stretcher since restart
        std::int64_t outputMade = 0;
        double rate = 1;
        int calibrated = 0;
        double bias = 0; // frames: pipeline fill learned during calibration
        double error = 0;
        double integral = 0;
    } stretch;

    std::mutex suspendMutex;
    bool suspended = false;             // guarded by suspendMutex
    std::int64_t suspendedAtNs = 0;     // guarded by suspendMutex; time source
    bool closerStopping = false;        // guarded by suspendMutex
    std::condition_variable closerWake; // a suspension began or ended, or stopping
    std::chrono::nanoseconds closeAfter{0};
    RenderSynchronizer::TimeSource timeSource;
    std::thread closer; // runs closeWhenIdle(); joined by ~AudioRenderer

    // Declared last: destroyed first, so the callback stops before the state above goes.
    // Guarded by suspendMutex once the closer runs (it may close the device).
    std::unique_ptr<AudioDevice> device;

    std::unique_ptr<AudioDevice> openDevice(int rate, int frames, AudioDevice::Fit fit);
    void closeWhenIdle();
    bool closeIfIdleLocked();
    void render(float* out, int frames);
    std::int64_t renderStretched(float* out, int frames,
                                 const RenderSynchronizer::DeviceTimeline& timeline, double start);
    void applyGain(float* out, int frames);
};

AudioRenderer::AudioRenderer(std::shared_ptr<RenderSynchronizer> synchronizer, Options options)
    : impl_(std::make_unique<Impl>()) {
    impl_->synchronizer = std::move(synchronizer);
    impl_->observer = std::move(options.observer);
    if (!options.openDevice) {
        return;
    }
    Impl* impl = impl_.get();
    // The stretcher takes a while to build: do it before the device runs, for the rate we
    // ask for, and again only if the device chose another.
    const int block = std::max(kMaxStretchBlock, options.preferredBufferFrames);
    impl->stretcher = std::make_unique<TimeStretcher>(options.preferredSampleRate, block);
    auto device = impl->openDevice(options.preferredSampleRate, options.preferredBufferFrames,
                                   AudioDevice::Fit::deviceMayChoose);
    if (!device) {
        impl->stretcher.reset();
        return;
    }
    impl->sampleRate = device->sampleRate();
    impl->bufferFrames = device->bufferFrames();
    impl->driver = device->driverName();
    const int deviceBlock = std::max(kMaxStretchBlock, impl->bufferFrames);
    if (impl->sampleRate != options.preferredSampleRate || deviceBlock != block) {
        impl->stretcher = std::make_unique<TimeStretcher>(impl->sampleRate, deviceBlock);
    }
    impl->converter = std::make_unique<SampleRateConverter>(impl->sampleRate);
    impl->scratch.assign(static_cast<std::size_t>(deviceBlock) * 2, 0.0f);
    impl->gainStep = static_cast<float>(1.0 / (kGainRampSeconds * impl->sampleRate));
    impl->hasDevice = true;
    impl->closeAfter = options.closeSuspendedAfter;
    impl->timeSource = options.timeSource
                           ? std::move(options.timeSource)
                           : RenderSynchronizer::TimeSource(&RenderSynchronizer::steadyNanoseconds);
    impl->device = std::move(device);
    impl->synchronizer->attachDevice();
    impl->device->start();
    impl->closer = std::thread([impl] { impl->closeWhenIdle(); });
}

AudioRenderer::~AudioRenderer() {
    Impl& impl = *impl_;
    if (!impl.hasDevice) {
        return;
    }
    {
        std::lock_guard lock(impl.suspendMutex);
        impl.closerStopping = true;
    }
    impl.closerWake.notify_all();
    impl.closer.join();
    impl.device.reset();
    impl.synchronizer->detachDevice();
}

std::unique_ptr<AudioDevice> AudioRenderer::Impl::openDevice(int rate, int frames,
                                                             AudioDevice::Fit fit) {
    return AudioDevice::open(
        rate, frames, [this](float* out, int count) { render(out, count); }, fit);
}

void AudioRenderer::Impl::closeWhenIdle() {
    std::unique_lock lock(suspendMutex);
    while (!closerStopping) {
        if (!suspended || !device) {
            closerWake.wait(lock);
            continue;
        }
        const std::chrono::nanoseconds idle{timeSource() - suspendedAtNs};
        if (idle >= closeAfter) {
            closeIfIdleLocked();
            continue;
        }
        closerWake.wait_for(lock, closeAfter - idle);
    }
}

bool AudioRenderer::Impl::closeIfIdleLocked() {
    if (device && suspended &&
        std::chrono::nanoseconds(timeSource() - suspendedAtNs) >= closeAfter) {
        device.reset(); // the callbacks are paused already; the clock is not attached
    }
    return !device;
}

void AudioRenderer::enqueue(AudioSample sample) {
    Impl& impl = *impl_;
    const std::int64_t frames = sample.frameCount();
    if (!impl.hasDevice || frames <= 0 || sample.sampleRate <= 0 ||
        !sample.presentationTime.isValid()) {
        return;
    }
    impl.converter->convert(
        sample.samples.data(), frames, sample.sampleRate, sample.presentationTime.seconds(),
        [&impl](double startTime, const float* interleaved, std::int64_t count) {
            AudioQueue::Chunk* chunk = impl.queue.acquire(count);
            std::memcpy(chunk->samples.data(), interleaved,
                        static_cast<std::size_t>(count) * 2 * sizeof(float));
            chunk->startTime = startTime;
            impl.queue.push(chunk);
        });
}

void AudioRenderer::flush() {
    if (impl_->converter) {
        impl_->converter->reset();
    }
    impl_->queue.flush();
    impl_->queue.reclaim();
}

void AudioRenderer::suspendOutput() {
    Impl& impl = *impl_;
    if (!impl.hasDevice) {
        return;
    }
    {
        std::lock_guard lock(impl.suspendMutex);
        if (impl.suspended) {
            return;
        }
        impl.suspended = true;
        impl.suspendedAtNs = impl.timeSource();
        if (impl.device) {
            impl.device->pause();
        }
        // The stretcher restarts on the next callback: the timeline changes anyway.
        impl.synchronizer->detachDevice();
    }
    impl.closerWake.notify_all();
}

void AudioRenderer::resumeOutput() {
    Impl& impl = *impl_;
    if (!impl.hasDevice) {
        return;
    }
    {
        std::lock_guard lock(impl.suspendMutex);
        if (!impl.suspended) {
            return;
        }
        impl.suspended = false;
        if (!impl.device) {
            // Closed during a long pause. The stretcher restarts with the first callback, as
            // after any suspension; the clock keeps the monotonic time source if this fails.
            impl.device =
                impl.openDevice(impl.sampleRate, impl.bufferFrames, AudioDevice::Fit::exact);
        }
        if (impl.device) {
            impl.synchronizer->attachDevice();
            impl.device->start();
        }
    }
    impl.closerWake.notify_all();
}

bool AudioRenderer::closeIdleOutput() {
    Impl& impl = *impl_;
    std::lock_guard lock(impl.suspendMutex);
    return impl.closeIfIdleLocked();
}

bool AudioRenderer::isDeviceOpen() const {
    std::lock_guard lock(impl_->suspendMutex);
    return impl_->device != nullptr;
}

void AudioRenderer::setVolume(float volume) {
    if (!std::isfinite(volume)) {
        return;
    }
    impl_->volume.store(std::clamp(volume, 0.0f, 1.0f));
}

float AudioRenderer::volume() const {
    return impl_->volume.load();
}

void AudioRenderer::setMuted(bool muted) {
    impl_->muted.store(muted);
}

bool AudioRenderer::isMuted() const {
    return impl_->muted.load();
}

bool AudioRenderer::hasOutput() const {
    return impl_->hasDevice;
}

int AudioRenderer::deviceSampleRate() const {
    return impl_->sampleRate;
}

int AudioRenderer::deviceBufferFrames() const {
    return impl_->bufferFrames;
}

std::string AudioRenderer::driverName() const {
    return impl_->driver;
}

double AudioRenderer::playingFramePosition() const {
    if (!impl_->hasDevice) {
        return -1;
    }
    return impl_->synchronizer->devicePlayingPosition();
}

void AudioRenderer::Impl::render(float* out, int frames) {
    const RenderSynchronizer::DeviceTimeline timeline =
        synchronizer->beginDeviceCallback(position, sampleRate, queue.hasAudio());
    const double start = timeline.timeAt(position);
    const double rate = timeline.rate;
    // Whatever ends before the clock's time has been played or is too late.
    queue.discardBefore(start, sampleRate);
    std::int64_t audible = 0;
    if (rate > 0 && isUnity(rate)) {
        stretch.active = false;
        audible = queue.read(start, sampleRate, out, frames);
    } else if (rate >= kMinStretchRate && rate <= kMaxStretchRate) {
        audible = renderStretched(out, frames, timeline, start);
    } else {
        // Stopped, or a rate the stretcher cannot follow: silence.
        stretch.active = false;
        std::memset(out, 0, static_cast<std::size_t>(frames) * 2 * sizeof(float));
    }
    applyGain(out, frames);
    if (observer && rate > 0) {
        observer(AudioPlaybackReport{start, position, frames, rate, audible > 0});
    }
    position += frames;
    synchronizer->endDeviceCallback(position, bufferFrames);
}

std::int64_t AudioRenderer::Impl::renderStretched(
    float* out, int frames, const RenderSynchronizer::DeviceTimeline& timeline, double start) {
    Stretch& s = stretch;
    const double rate = timeline.rate;
    const std::uint64_t epoch = queue.epoch();
    if (!s.active || s.generation != timeline.generation || s.queueEpoch != epoch) {
        // A jump in time, a new rate, or a flush: start over at the clock's time.
        stretcher->restart(1.0 / rate);
        s = Stretch{};
        s.active = true;
        s.generation = timeline.generation;
        s.queueEpoch = epoch;
        s.startTime = start;
        s.rate = rate;
    }

    std::int64_t audible = 0;
    int produced = 0;
    // Bounded: each pass either retrieves output or feeds at least one block.
    for (int pass = 0; produced < frames && pass < 256; ++pass) {
        if (stretcher->available() > 0) {
            produced += stretcher->retrieve(out + 2 * produced, frames - produced);
            continue;
        }
        int required = stretcher->samplesRequired();
        if (required <= 0) {
            required = 256;
        }
        required = std::min(required, stretcher->maxBlockFrames());
        const double feedTime = s.startTime + static_cast<double>(s.inputFed) / sampleRate;
        audible += queue.read(feedTime, sampleRate, scratch.data(), required);
        stretcher->process(scratch.data(), required);
        s.inputFed += required;
    }
    if (produced < frames) {
        std::memset(out + 2 * produced, 0,
                    static_cast<std::size_t>(frames - produced) * 2 * sizeof(float));
    }
    s.outputMade += frames;

    // Input consumed beyond what the clock has advanced (in input frames).
    const double lead = static_cast<double>(s.inputFed) - rate * static_cast<double>(s.outputMade);
    if (s.calibrated < kCalibrationCallbacks) {
        s.bias += lead / kCalibrationCallbacks;
        ++s.calibrated;
        return audible;
    }
    const double error = (lead - s.bias) / sampleRate; // seconds ahead of the clock
    s.error += kErrorSmoothing * (error - s.error);
    if (std::abs(s.error) > kResyncError) {
        s.active = false; // restart at the clock's time on the next callback
        return audible;
    }
    s.integral = std::clamp(s.integral + kIntegralGain * s.error * frames / sampleRate,
                            -kMaxCorrection, kMaxCorrection);
    const double correction =
        std::clamp(kProportionalGain * s.error + s.integral, -kMaxCorrection, kMaxCorrection);
    // Ahead of the clock → consume input more slowly → longer output per input.
    stretcher->setTimeRatio((1.0 + correction) / rate);
    return audible;
}

void AudioRenderer::Impl::applyGain(float* out, int frames) {
    const float target =
        muted.load(std::memory_order_relaxed) ? 0.0f : volume.load(std::memory_order_relaxed);
    if (gain == target && gain == 1.0f) {
        return;
    }
    for (int i = 0; i < frames; ++i) {
        if (gain != target) {
            gain += std::clamp(target - gain, -gainStep, gainStep);
        }
        out[2 * i] *= gain;
        out[2 * i + 1] *= gain;
    }
}

} // namespace orvanto
