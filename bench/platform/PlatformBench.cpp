// Micro figures for the platform layer: buffer recycling, sample-rate conversion, and the
// stretcher's cost per second of sound (the audio thread's budget is one second per second;
// "coreShare" is the fraction of one core a stream needs).

#include "MediaPlatform/AudioQueue.h"
#include "MediaPlatform/PixelBufferPool.h"
#include "MediaPlatform/SampleRateConverter.h"
#include "MediaPlatform/TimeStretcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace orvanto;

constexpr int kRate = 48000;

// Interleaved stereo test sound: a steady 440 Hz tone plus a 660 Hz tone whose strength swings
// with a 2 Hz sine. The amplitudes add up to at most 0.5, so nothing clips, and the right channel
// is the left one inverted.
std::vector<float> music(int rate, double seconds) {
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<float> samples(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v =
            0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
            0.2 * std::sin(2 * std::numbers::pi * 660 * t) * std::sin(2 * std::numbers::pi * 2 * t);
        samples[2 * i] = static_cast<float>(v);
        samples[2 * i + 1] = static_cast<float>(-v);
    }
    return samples;
}

// The buffer is released at the end of each round, so the pool has at most one buffer in use and
// can hand the same one out again.
void BM_PoolRecycle1080p(benchmark::State& state) {
    auto pool = PixelBufferPool::create({PixelFormat::nv12, 1920, 1080, false});
    for (auto _ : state) {
        PixelBufferRef buffer = pool->createPixelBuffer();
        benchmark::DoNotOptimize(buffer.get());
    }
}
BENCHMARK(BM_PoolRecycle1080p);

void BM_Resample(benchmark::State& state) {
    const int inputRate = static_cast<int>(state.range(0));
    const std::vector<float> input = music(inputRate, 1.0);
    std::int64_t frames = 0;
    const auto sink = [&frames](double, const float*, std::int64_t n) {
        frames += n;
    };
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Built anew each round, so the converter's set-up is part of the measured time.
        SampleRateConverter converter(kRate);
        for (int done = 0; done < inputRate; done += 1024) {
            // The last block may be shorter: 44100 frames make 43 blocks of 1024 and one of 68.
            const int n = std::min(1024, inputRate - done);
            converter.convert(input.data() + 2 * done, n, inputRate,
                              static_cast<double>(done) / inputRate, sink);
        }
        converter.finish(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Each round converts one second of sound, so the mean time per round is the share directly:
    // 0.004 s means 0.4 % of a core.
    state.counters["coreShare"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Resample)->Arg(44100)->Arg(32000)->Arg(96000)->Unit(benchmark::kMillisecond);

// One second of device output at rate/100, produced the way the audio callback does.
void BM_Stretch(benchmark::State& state) {
    // The argument is the speed in percent: 25 is quarter speed and 400 is four times. The
    // stretcher takes the inverse, the length factor, so 25 becomes 4.
    const double rate = static_cast<double>(state.range(0)) / 100.0;
    const std::vector<float> input = music(kRate, 5.0);
    TimeStretcher stretcher(kRate, 4096);
    std::vector<float> out(2 * 1024);
    double seconds = 0;
    for (auto _ : state) {
        stretcher.restart(1.0 / rate);
        std::size_t fed = 0;
        const auto start = std::chrono::steady_clock::now();
        // Counts output frames until one second has been produced. Ready output is taken first,
        // and input is fed only when there is none.
        for (int produced = 0; produced < kRate;) {
            if (stretcher.available() > 0) {
                produced += stretcher.retrieve(out.data(), 1024);
                continue;
            }
            // The minimum of 256 keeps input flowing even when the stretcher asks for nothing.
            int required = std::max(stretcher.samplesRequired(), 256);
            // Starts the sound again when the next block would run past its end. Positions are in
            // frames and the vector holds two samples per frame, hence the factor of 2.
            if (2 * (fed + static_cast<std::size_t>(required)) > input.size()) {
                fed = 0;
            }
            stretcher.process(input.data() + 2 * fed, required);
            fed += static_cast<std::size_t>(required);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["coreShare"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Stretch)
    ->Arg(25)
    ->Arg(50)
    ->Arg(150)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);

// The 1× path: copying due audio out of the queue for one device buffer.
void BM_QueueRead(benchmark::State& state) {
    AudioQueue queue;
    const std::vector<float> chunk = music(kRate, 1024.0 / kRate);
    double time = 0;
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        // Filling and queueing the chunk is kept out of the timing, so the figure covers the read
        // alone.
        state.PauseTiming();
        queue.reclaim();
        AudioQueue::Chunk* c = queue.acquire(1024);
        std::copy(chunk.begin(), chunk.end(), c->samples.begin());
        // The chunk starts exactly at the time read asks for. Both move on by 1024 / 48000 s,
        // about 21.3 ms, so each round reads the chunk it has just queued.
        c->startTime = time;
        queue.push(c);
        state.ResumeTiming();
        benchmark::DoNotOptimize(queue.read(time, kRate, out.data(), 1024));
        time += 1024.0 / kRate;
    }
}
BENCHMARK(BM_QueueRead);

} // namespace

BENCHMARK_MAIN();
