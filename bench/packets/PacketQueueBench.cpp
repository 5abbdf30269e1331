// Cost of one push and one pop on a PacketQueue holding a steady backlog (the engine's
// read-ahead), including the packet allocation the engine does for every packet.

#include "PlaybackCore/Packets/PacketQueue.h"

#include <benchmark/benchmark.h>

namespace {

using orvanto::AVPacketPtr;
using orvanto::PacketQueue;

AVPacketPtr filledPacket() {
    AVPacketPtr packet = orvanto::makePacket();
    av_new_packet(packet.get(), 4096);
    return packet;
}

void pushPopSteadyBacklog(benchmark::State& state) {
    const auto backlog = static_cast<int>(state.range(0));
    PacketQueue queue;
    for (int i = 0; i < backlog; ++i) {
        queue.push(filledPacket());
    }
    for (auto _ : state) {
        queue.push(filledPacket());
        AVPacketPtr packet = queue.pop();
        benchmark::DoNotOptimize(packet.get());
    }
    state.counters["storage"] = static_cast<double>(queue.storageCount());
}
BENCHMARK(pushPopSteadyBacklog)->Arg(16)->Arg(256)->Arg(4096);

// Packets moved out of one scratch packet, as the engine's read loop does.
void scratchMovePushPop(benchmark::State& state) {
    orvanto::ScratchPacket scratch;
    PacketQueue queue;
    for (auto _ : state) {
        av_new_packet(scratch.pointer(), 4096);
        queue.push(scratch.takeContents());
        AVPacketPtr packet = queue.pop();
        benchmark::DoNotOptimize(packet.get());
    }
}
BENCHMARK(scratchMovePushPop);

} // namespace

BENCHMARK_MAIN();
