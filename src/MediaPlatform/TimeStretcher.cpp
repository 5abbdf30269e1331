#include "MediaPlatform/TimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {

// Real-time processing; R3 ("finer") engine when the library has it (API 2.7 = library
// 3.0); both channels analysed together so the stereo image stays put.
RubberBand::RubberBandStretcher::Options stretcherOptions() {
    using RB = RubberBand::RubberBandStretcher;
    RB::Options options = RB::OptionProcessRealTime | RB::OptionChannelsTogether;
#if RUBBERBAND_API_MAJOR_VERSION > 2 ||                                                            \
    (RUBBERBAND_API_MAJOR_VERSION == 2 && RUBBERBAND_API_MINOR_VERSION >= 7)
    options |= RB::OptionEngineFiner;
#endif
    return options;
}

// Seconds per unit of (time ratio − 1) by which the R3 engine's real start delay falls short of
// getStartDelay() when slowing down; see restart().
constexpr double kSlowStartShortfall = 0.0056;
// Seconds per unit of rate above 2 by which a sound's attack comes out of the R3 engine ahead
// of its place when speeding up beyond 2×: the analysis window spreads the attack forward.
// Measured on Rubber Band 3.1 at 48 kHz with 50 ms beeps (first sample above −20 dBFS):
// −1.3 ms at 3×, −2.4 ms at 4×; at 2× and below the attack is within 1.2 ms.
constexpr double kFastAttackLead = 0.0012;

} // namespace

struct TimeStretcher::Engine {
    RubberBand::RubberBandStretcher stretcher;
    Engine(int sampleRate)
        : stretcher(static_cast<std::size_t>(sampleRate), 2, stretcherOptions(), 1.0, 1.0) {}
};

TimeStretcher::TimeStretcher(int sampleRate, int maxBlockFrames)
    : engine_(std::make_unique<Engine>(sampleRate)), sampleRate_(sampleRate),
      maxBlock_(maxBlockFrames), left_(static_cast<std::size_t>(maxBlockFrames)),
      right_(static_cast<std::size_t>(maxBlockFrames)) {
    engine_->stretcher.setMaxProcessSize(static_cast<std::size_t>(maxBlockFrames));
}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::restart(double timeRatio) {
    auto& s = engine_->stretcher;
    s.reset();
    s.setTimeRatio(timeRatio);
#if RUBBERBAND_API_MAJOR_VERSION > 2 ||                                                            \
    (RUBBERBAND_API_MAJOR_VERSION == 2 && RUBBERBAND_API_MINOR_VERSION >= 7)
    int pad = static_cast<int>(s.getPreferredStartPad());
    pendingDiscard_ = static_cast<int>(s.getStartDelay());
    if (timeRatio > 1.0) {
        // Slowing down, the R3 engine's output starts earlier than its reported start delay
        // says: by about kSlowStartShortfall × (ratio − 1) (measured on Rubber Band 3.1 at
        // 44.1 and 48 kHz, ratios 1.33 to 4; speeding up matches the reported delay).
        // Discarding the full figure left stretched sound early: 5.6 ms at 0.5×, 17 ms at
        // 0.25×.
        const double shortfall = kSlowStartShortfall * (timeRatio - 1.0) * sampleRate_;
        pendingDiscard_ = std::max(0, pendingDiscard_ - static_cast<int>(std::lround(shortfall)));
    } else if (timeRatio < 0.5) {
        // Keeping that much more of the start delay puts attacks back on the clock.
        const double lead = kFastAttackLead * (1.0 / timeRatio - 2.0) * sampleRate_;
        pendingDiscard_ = std::max(0, pendingDiscard_ - static_cast<int>(std::lround(lead)));
    }
#else
    int pad = 0;
    pendingDiscard_ = static_cast<int>(s.getLatency());
#endif
    std::fill(left_.begin(), left_.end(), 0.0f);
    std::fill(right_.begin(), right_.end(), 0.0f);
    while (pad > 0) {
        const int n = std::min(pad, maxBlock_);
        float* channels[2] = {left_.data(), right_.data()};
        s.process(channels, static_cast<std::size_t>(n), false);
        pad -= n;
    }
    dropStartDelay();
}

void TimeStretcher::setTimeRatio(double timeRatio) {
    engine_->stretcher.setTimeRatio(timeRatio);
}

int TimeStretcher::samplesRequired() const {
    const auto required = static_cast<int>(engine_->stretcher.getSamplesRequired());
    return std::min(required, maxBlock_);
}

void TimeStretcher::process(const float* interleaved, int frames) {
    frames = std::min(frames, maxBlock_);
    for (int i = 0; i < frames; ++i) {
        left_[static_cast<std::size_t>(i)] = interleaved[2 * i];
        right_[static_cast<std::size_t>(i)] = interleaved[2 * i + 1];
    }
    float* channels[2] = {left_.data(), right_.data()};
    engine_->stretcher.process(channels, static_cast<std::size_t>(frames), false);
    dropStartDelay();
}

int TimeStretcher::available() const {
    return pendingDiscard_ > 0 ? 0 : std::max(engine_->stretcher.available(), 0);
}

int TimeStretcher::retrieve(float* interleaved, int frames) {
    frames = std::min({frames, maxBlock_, available()});
    float* channels[2] = {left_.data(), right_.data()};
    const auto got =
        static_cast<int>(engine_->stretcher.retrieve(channels, static_cast<std::size_t>(frames)));
    for (int i = 0; i < got; ++i) {
        interleaved[2 * i] = left_[static_cast<std::size_t>(i)];
        interleaved[2 * i + 1] = right_[static_cast<std::size_t>(i)];
    }
    return got;
}

void TimeStretcher::dropStartDelay() {
    while (pendingDiscard_ > 0) {
        const int ready = engine_->stretcher.available();
        if (ready <= 0) {
            return;
        }
        const int n = std::min({ready, pendingDiscard_, maxBlock_});
        float* channels[2] = {left_.data(), right_.data()};
        engine_->stretcher.retrieve(channels, static_cast<std::size_t>(n));
        pendingDiscard_ -= n;
    }
}

} // namespace orvanto
