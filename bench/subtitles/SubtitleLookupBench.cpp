// Cost of SubtitleTimeline::text(at) against the number of cues: a lookup is a binary
// search plus the cues of the last 30 seconds, so 200,000 cues should cost about what 200 do.

#include "PlaybackCore/Subtitles/SubtitleTimeline.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using orvanto::SubtitleCue;
using orvanto::SubtitleTimeline;

// A cue every 2.5 s lasting 1.5-4 s (so some overlap), as in a dense dialogue track.
SubtitleTimeline makeTimeline(int count) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> length(1.5, 4);
    std::vector<SubtitleCue> cues;
    cues.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double start = i * 2.5;
        cues.push_back({start, start + length(random), "Line number " + std::to_string(i)});
    }
    return SubtitleTimeline(cues);
}

void textAt(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const SubtitleTimeline timeline = makeTimeline(count);
    std::mt19937 random(2);
    std::uniform_real_distribution<double> time(0, count * 2.5);
    std::vector<double> probes(4096);
    for (double& t : probes) {
        t = time(random);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(timeline.text(probes[i++ & 4095]));
    }
    state.SetLabel(std::to_string(count) + " cues");
}
BENCHMARK(textAt)->Arg(200)->Arg(20000)->Arg(200000);

// Building a timeline by inserting cues in file order (the decoder's pattern).
void insertInOrder(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SubtitleTimeline timeline;
        for (int i = 0; i < count; ++i) {
            timeline.insert({i * 2.5, i * 2.5 + 2, "Line"});
        }
        benchmark::DoNotOptimize(timeline.cues().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(insertInOrder)->Arg(200)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
