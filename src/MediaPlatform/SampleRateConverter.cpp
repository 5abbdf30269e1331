#include "MediaPlatform/SampleRateConverter.h"

#include <SDL.h>

#include <cmath>

namespace orvanto {

namespace {
SDL_AudioStream* asStream(void* p) {
    return static_cast<SDL_AudioStream*>(p);
}
constexpr int kBytesPerFrame = 2 * sizeof(float);
} // namespace

SampleRateConverter::SampleRateConverter(int outputRate) : outputRate_(outputRate) {}

SampleRateConverter::~SampleRateConverter() {
    reset();
}

void SampleRateConverter::reset() {
    if (stream_) {
        SDL_FreeAudioStream(asStream(stream_));
        stream_ = nullptr;
    }
    runRate_ = 0;
}

bool SampleRateConverter::convert(const float* interleaved, std::int64_t frames, int inputRate,
                                  double startTime, const Sink& sink) {
    if (inputRate == outputRate_) {
        endRun(sink);
        sink(startTime, interleaved, frames);
        return true;
    }
    const bool continuous = stream_ && runRate_ == inputRate &&
                            std::abs(startTime - nextInputTime_) <= kContinuityTolerance;
    if (!continuous) {
        endRun(sink);
        stream_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, inputRate, AUDIO_F32SYS, 2, outputRate_);
        if (!stream_) {
            return false;
        }
        runRate_ = inputRate;
        runStart_ = startTime;
        produced_ = 0;
        nextInputTime_ = startTime;
    }
    if (SDL_AudioStreamPut(asStream(stream_), interleaved,
                           static_cast<int>(frames * kBytesPerFrame)) != 0) {
        reset();
        return false;
    }
    // Advance from the run's own arithmetic, not the sample's stamp, so timestamp jitter
    // below the tolerance does not accumulate.
    nextInputTime_ += static_cast<double>(frames) / inputRate;
    drain(sink);
    return true;
}

void SampleRateConverter::endRun(const Sink& sink) {
    if (!stream_) {
        return;
    }
    SDL_AudioStreamFlush(asStream(stream_));
    drain(sink);
    reset();
}

void SampleRateConverter::drain(const Sink& sink) {
    const int bytes = SDL_AudioStreamAvailable(asStream(stream_));
    if (bytes <= 0) {
        return;
    }
    scratch_.resize(static_cast<std::size_t>(bytes) / sizeof(float));
    const int got = SDL_AudioStreamGet(asStream(stream_), scratch_.data(), bytes);
    if (got <= 0) {
        return;
    }
    const std::int64_t frames = got / kBytesPerFrame;
    sink(runStart_ + static_cast<double>(produced_) / outputRate_, scratch_.data(), frames);
    produced_ += frames;
}

} // namespace orvanto
