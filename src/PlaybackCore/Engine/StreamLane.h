#pragma once
// The engine's state for one decoded stream (the picture or the sound): the packets read for
// it, the timeline of what it handed over, the seek floor and whether its decoder finished.
// The engine keeps one lane per decoded stream. Owning thread: the engine's queue.

#include "PlaybackCore/Engine/TimelineGuard.h"
#include "PlaybackCore/Packets/PacketQueue.h"

#include <optional>

namespace orvanto {

template <class Item>
struct StreamLane {
    PacketQueue queue;            // read, not yet sent to the decoder
    TimelineGuard<Item> timeline; // the end of what was handed over; held timestamp jumps
    std::optional<double> floor;  // items ending before this are dropped (a seek target)
    bool finished = false;        // the decoder returned its end of stream

    double end() const { return timeline.end(); }

    // Starts over at `at` seconds after a seek, dropping items that end before `newFloor`.
    void restart(double at, std::optional<double> newFloor) {
        queue.removeAll();
        timeline.reset(at);
        floor = newFloor;
        finished = false;
    }
};

} // namespace orvanto
