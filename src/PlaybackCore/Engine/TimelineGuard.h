#pragma once
// Guards one stream's timeline against damaged timestamps without losing a timeline that
// really jumps.
//
// An item (a decoded picture or sound block) starting implausibly far after the end of what
// the stream has handed over (EnginePolicy::isImplausibleStart) is held back rather than
// handed over. When consecutive held items agree with each other (each starts where the
// previous one ended, within `agreementSlack`) and together cover `confirmationSpan` seconds
// in at least `confirmations` items (or reach `heldLimit` items), the jump is a new
// timeline: the held items are handed over in order and the stream's end moves on. The span
// matters: one damaged container packet can carry several sound frames whose timestamps
// agree with each other, but not half a second of them. When a plausible item
// arrives first, or the held run breaks, the held items were damage and are discarded. So a
// single corrupt timestamp cannot move the end hours ahead (which would stop decoding, since
// the look-ahead counts from the end), while a recording with a timestamp jump, a stream
// that starts late or a file of unknown duration plays on after a few items.
//
// Owning thread: the engine's queue (plain value, not thread-safe).

#include "PlaybackCore/Engine/EnginePolicy.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace orvanto {

template <class Item>
class TimelineGuard {
public:
    // Consecutive agreeing items, and the media seconds they cover, that establish a new
    // timeline; at most `heldLimit` items are held (pictures are large).
    static constexpr std::size_t confirmations = 3;
    static constexpr double confirmationSpan = 0.5;
    static constexpr std::size_t heldLimit = 24;
    // How far a held item may start from where the previous held item ended, seconds.
    static constexpr double agreementSlack = 1.0;

    struct Admitted {
        std::vector<Item> items; // to hand over, in order
        int discarded = 0;       // held items found to be damage
    };

    // Starts again after a seek (or open) at `end`; held items are dropped uncounted.
    void reset(double end) {
        end_ = end;
        held_.clear();
    }
    // The end of what was handed over so far, seconds.
    double end() const { return end_; }
    std::size_t heldCount() const { return held_.size(); }

    // Judges one item spanning `start` … `itemEnd` seconds; `duration` is the file's, when
    // stated.
    Admitted admit(Item item, double start, double itemEnd, std::optional<double> duration) {
        Admitted result;
        if (!EnginePolicy::isImplausibleStart(start, end_, duration)) {
            result.discarded = discardHeld();
            end_ = std::max(end_, itemEnd);
            result.items.push_back(std::move(item));
            return result;
        }
        if (!held_.empty() && !(std::abs(start - heldEnd_) <= agreementSlack)) {
            result.discarded = discardHeld(); // a different jump: start the run again
        }
        held_.push_back(std::move(item));
        heldEnd_ = std::isfinite(itemEnd) ? itemEnd : start;
        if (held_.size() == 1) {
            heldStart_ = start;
            heldLatest_ = heldEnd_;
        } else {
            heldLatest_ = std::max(heldLatest_, heldEnd_);
        }
        const bool spansEnough = heldLatest_ - heldStart_ >= confirmationSpan - 1e-9;
        if ((held_.size() >= confirmations && spansEnough) || held_.size() >= heldLimit) {
            result.items = std::move(held_);
            held_.clear();
            end_ = std::max(end_, heldLatest_);
        }
        return result;
    }

    // The stream ended: items still held never found agreement and count as damage.
    int finish() { return discardHeld(); }

private:
    int discardHeld() {
        const int count = static_cast<int>(held_.size());
        held_.clear();
        return count;
    }

    double end_ = 0;
    std::vector<Item> held_;
    double heldStart_ = 0;  // start of the oldest held item
    double heldEnd_ = 0;    // end of the newest held item
    double heldLatest_ = 0; // latest end among the held items
};

} // namespace orvanto
