#include "MediaPlatform/TimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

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

} // namespace

struct TimeStretcher::Engine {
    RubberBand::RubberBandStretcher stretcher;
    Engine(int sampleRate)
        : stretcher(static_cast<std::size_t>(sampleRate), 2, stretcherOptions(), 1.0, 1.0) {}
};

TimeStretcher::TimeStretcher(int sampleRate, int maxBlockFrames)
    : engine_(std::make_unique<Engine>(sampleRate)), maxBlock_(maxBlockFrames),
      left_(static_cast<std::size_t>(maxBlockFrames)),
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
