#pragma once
// Runs an AudioRenderer on SDL's "disk" driver, which writes every device buffer to a file
// instead of a sound card. With SDL_DISKAUDIODELAY=0 it runs about 200× faster than real
// time, so seconds of playback take milliseconds and the output can be inspected exactly.

#include "MediaPlatform/AudioRenderer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvanto::test {

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

class DiskAudio {
public:
    static constexpr int kRate = 48000;

    // Runs on the audio thread after each report is recorded; lets a test act at an exact
    // device position instead of racing the fast device from its own thread.
    using Hook = std::function<void(const AudioPlaybackReport&, RenderSynchronizer&)>;

    // Adjusts the renderer's options before it is made.
    using Configure = std::function<void(AudioRendererOptions&)>;

    // `delayMs` is SDL's per-buffer delay: 0 runs flat out (~200× real time), 1 about 20×.
    explicit DiskAudio(int delayMs = 0, Hook hook = {}, const Configure& configure = {})
        : path_(std::filesystem::temp_directory_path() /
                ("orvanto-disk-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) +
                 ".raw")),
          driver_("SDL_AUDIODRIVER", "disk"), file_("SDL_DISKAUDIOFILE", path_.string()),
          delay_("SDL_DISKAUDIODELAY", std::to_string(delayMs)) {
        reports_.resize(1 << 18);
        AudioRendererOptions options;
        options.preferredSampleRate = kRate;
        options.observer = [this, hook = std::move(hook)](const AudioPlaybackReport& report) {
            const std::size_t i = reportCount_.fetch_add(1, std::memory_order_relaxed);
            if (i < reports_.size()) {
                reports_[i] = report;
            }
            if (hook) {
                hook(report, *synchronizer);
            }
        };
        if (configure) {
            configure(options);
        }
        renderer = std::make_unique<AudioRenderer>(synchronizer, options);
    }
    ~DiskAudio() {
        renderer.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    // Waits (real time, bounded) until the clock reaches `mediaTime`.
    bool runUntil(double mediaTime, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (synchronizer->currentTime() < mediaTime) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Closes the device and returns everything it was given, interleaved stereo.
    std::vector<float> finish() {
        renderer.reset();
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path_, error);
        std::vector<float> samples(error ? 0 : bytes / sizeof(float));
        std::ifstream in(path_, std::ios::binary);
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        return samples;
    }

    // Observer reports (valid after finish()).
    std::vector<AudioPlaybackReport> reports() const {
        const std::size_t n = std::min(reportCount_.load(), reports_.size());
        return {reports_.begin(), reports_.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    std::shared_ptr<RenderSynchronizer> synchronizer = std::make_shared<RenderSynchronizer>();
    std::unique_ptr<AudioRenderer> renderer;

private:
    static std::atomic<int>& counter() {
        static std::atomic<int> value{0};
        return value;
    }

    std::filesystem::path path_;
    ScopedEnv driver_;
    ScopedEnv file_;
    ScopedEnv delay_;
    std::vector<AudioPlaybackReport> reports_;
    std::atomic<std::size_t> reportCount_{0};
};

// Enqueues a signal generated per frame, in decoder-sized samples of `block` frames.
inline void enqueueSignal(AudioRenderer& renderer, int rate, double start, double duration,
                          const std::function<float(double time)>& value, int block = 1024) {
    const auto first = static_cast<std::int64_t>(std::llround(start * rate));
    const auto total = static_cast<std::int64_t>(std::llround(duration * rate));
    for (std::int64_t done = 0; done < total; done += block) {
        const std::int64_t n = std::min<std::int64_t>(block, total - done);
        AudioSample sample;
        sample.sampleRate = rate;
        sample.presentationTime = MediaTime{first + done, rate};
        sample.samples.resize(static_cast<std::size_t>(n) * 2);
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(first + done + i) / rate;
            const float v = value(t);
            sample.samples[static_cast<std::size_t>(2 * i)] = v;
            sample.samples[static_cast<std::size_t>(2 * i + 1)] = -v;
        }
        renderer.enqueue(std::move(sample));
    }
}

// Left channel of frame i.
inline float left(const std::vector<float>& out, std::int64_t frame) {
    return out[static_cast<std::size_t>(2 * frame)];
}
inline std::int64_t frameCount(const std::vector<float>& out) {
    return static_cast<std::int64_t>(out.size() / 2);
}
// First frame at or after `from` whose left value's magnitude exceeds `threshold`; -1 if none.
inline std::int64_t firstAbove(const std::vector<float>& out, double threshold,
                               std::int64_t from = 0) {
    for (std::int64_t i = from; i < frameCount(out); ++i) {
        if (std::abs(left(out, i)) > threshold) {
            return i;
        }
    }
    return -1;
}
// Last frame whose left value's magnitude exceeds `threshold`; -1 if none.
inline std::int64_t lastAbove(const std::vector<float>& out, double threshold) {
    for (std::int64_t i = frameCount(out) - 1; i >= 0; --i) {
        if (std::abs(left(out, i)) > threshold) {
            return i;
        }
    }
    return -1;
}
// Frequency of the left channel over [from, from + frames), from its zero crossings.
inline double frequency(const std::vector<float>& out, std::int64_t from, std::int64_t frames,
                        int rate) {
    int crossings = 0;
    for (std::int64_t i = from + 1; i < from + frames; ++i) {
        if ((left(out, i - 1) < 0) != (left(out, i) < 0)) {
            ++crossings;
        }
    }
    return crossings / 2.0 / (static_cast<double>(frames) / rate);
}

} // namespace orvanto::test
