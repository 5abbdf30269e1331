#include "MediaPlatform/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace orvanto {

namespace {

// Filter half-length in input frames at unity cutoff: 16 zero crossings each side keeps
// aliasing and passband ripple well below audibility for music and speech.
constexpr int kHalfTaps = 16;
// Above this many exact phases (unusual rate pairs) the filter uses the nearest of this many
// (positions still advance exactly; each output is off by less than 1/4096 input frame).
constexpr std::int64_t kMaxPhases = 4096;

double sinc(double x) {
    if (std::abs(x) < 1e-12) {
        return 1.0;
    }
    return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// Blackman–Harris window over [-1, 1].
double window(double x) {
    if (std::abs(x) >= 1.0) {
        return 0.0;
    }
    const double t = std::numbers::pi * (x + 1.0); // 0 … 2π
    return 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
}

} // namespace

SampleRateConverter::SampleRateConverter(int outputRate) : outputRate_(outputRate) {}

void SampleRateConverter::reset() {
    inputRate_ = 0;
    input_.clear();
}

void SampleRateConverter::startRun(int inputRate, double startTime) {
    if (inputRate != inputRate_ || table_.empty()) {
        const std::int64_t divisor = std::gcd(inputRate, outputRate_);
        const std::int64_t up = outputRate_ / divisor; // output frames per cycle
        const std::int64_t down = inputRate / divisor; // input frames per cycle
        phases_ = up;
        step_ = down;
        tablePhases_ = std::min(up, kMaxPhases);
        // Downsampling lowers the cutoff to the output's Nyquist frequency and widens the
        // filter accordingly.
        const double cutoff = std::min(1.0, static_cast<double>(outputRate_) / inputRate);
        half_ = static_cast<int>(std::ceil(kHalfTaps / cutoff));
        const int taps = 2 * half_;
        table_.assign(static_cast<std::size_t>(tablePhases_ * taps), 0.0f);
        for (std::int64_t p = 0; p < tablePhases_; ++p) {
            const double fraction = static_cast<double>(p) / static_cast<double>(tablePhases_);
            double sum = 0;
            std::vector<double> row(static_cast<std::size_t>(taps));
            for (int k = 0; k < taps; ++k) {
                // Tap k weighs input frame (position - half_ + 1 + k).
                const double distance = static_cast<double>(k - half_ + 1) - fraction;
                const double value = cutoff * sinc(cutoff * distance) * window(distance / half_);
                row[static_cast<std::size_t>(k)] = value;
                sum += value;
            }
            for (int k = 0; k < taps; ++k) {
                table_[static_cast<std::size_t>(p * taps + k)] =
                    static_cast<float>(row[static_cast<std::size_t>(k)] / sum);
            }
        }
    }
    inputRate_ = inputRate;
    runStart_ = startTime;
    nextInputTime_ = startTime;
    // Silence before the run's first frame.
    input_.assign(static_cast<std::size_t>(2 * half_), 0.0f);
    bufferStart_ = -half_;
    inputCount_ = 0;
    produced_ = 0;
    position_ = 0;
    phase_ = 0;
}

bool SampleRateConverter::convert(const float* interleaved, std::int64_t frames, int inputRate,
                                  double startTime, const Sink& sink) {
    if (inputRate <= 0 || frames <= 0) {
        return false;
    }
    if (inputRate == outputRate_) {
        finish(sink);
        sink(startTime, interleaved, frames);
        return true;
    }
    const bool continuous =
        inputRate_ == inputRate && std::abs(startTime - nextInputTime_) <= kContinuityTolerance;
    if (!continuous) {
        finish(sink);
        startRun(inputRate, startTime);
    }
    input_.insert(input_.end(), interleaved, interleaved + 2 * frames);
    inputCount_ += frames;
    // Advance by the run's own arithmetic, so timestamp jitter below the tolerance does not
    // accumulate.
    nextInputTime_ = runStart_ + static_cast<double>(inputCount_) / inputRate;
    produce(false, sink);
    return true;
}

void SampleRateConverter::finish(const Sink& sink) {
    if (inputRate_ == 0) {
        return;
    }
    produce(true, sink);
    reset();
}

void SampleRateConverter::produce(bool final, const Sink& sink) {
    // The run covers inputCount_ input frames = inputCount_ × out / in output frames.
    const std::int64_t total =
        (inputCount_ * outputRate_ + inputRate_ - 1) / inputRate_; // rounded up
    if (final) {
        // Silence after the last frame, enough for the last outputs' right-hand taps.
        input_.resize(input_.size() + static_cast<std::size_t>(2 * half_), 0.0f);
    }
    const std::int64_t available = bufferStart_ + static_cast<std::int64_t>(input_.size() / 2);
    output_.clear();
    const int taps = 2 * half_;
    while (produced_ < total) {
        const std::int64_t first = position_ - half_ + 1; // input index of tap 0
        if (first + taps > available) {
            break; // needs input not received yet
        }
        const float* x = input_.data() + 2 * (first - bufferStart_);
        // Exact position; the filter phase is the nearest table row at or below it.
        const std::int64_t row = phase_ * tablePhases_ / phases_;
        const float* h = table_.data() + row * taps;
        float left = 0;
        float right = 0;
        for (int k = 0; k < taps; ++k) {
            left += h[k] * x[2 * k];
            right += h[k] * x[2 * k + 1];
        }
        output_.push_back(left);
        output_.push_back(right);
        ++produced_;
        phase_ += step_;
        position_ += phase_ / phases_;
        phase_ %= phases_;
    }
    const auto frames = static_cast<std::int64_t>(output_.size() / 2);
    if (frames > 0) {
        sink(runStart_ + static_cast<double>(produced_ - frames) / outputRate_, output_.data(),
             frames);
    }
    // Keep only what later outputs still need.
    const std::int64_t keepFrom = position_ - half_ + 1;
    if (keepFrom > bufferStart_) {
        const auto drop = static_cast<std::size_t>(2 * (keepFrom - bufferStart_));
        input_.erase(input_.begin(),
                     input_.begin() + static_cast<std::ptrdiff_t>(std::min(drop, input_.size())));
        bufferStart_ = keepFrom;
    }
}

} // namespace orvanto
