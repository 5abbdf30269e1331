#pragma once
// Cues ordered by start time, answering which text is due at a given time. A plain value;
// the engine's timelines are used only on its serial queue.

#include "PlaybackCore/Subtitles/SubtitleCue.h"

#include <optional>
#include <string>
#include <vector>

namespace orvanto {

class SubtitleTimeline {
public:
    SubtitleTimeline() = default;
    // Inserts the cues one by one (any order; invalid and duplicate cues are dropped).
    explicit SubtitleTimeline(const std::vector<SubtitleCue>& cues);

    // Adds `cue` after every cue starting at or before it. Ignored when its text is empty,
    // when start < end does not hold (NaN included), or when a cue with the same start and
    // the same text is already present.
    void insert(SubtitleCue cue);

    // The texts of the cues due at `at` seconds (start <= at < end, and at most
    // `lookBehindSeconds` after their start), in timeline order, joined by line feeds;
    // absent when none is due. Costs a binary search plus the cues of the last 30 seconds.
    std::optional<std::string> text(double at) const;

    // Ascending by start; equal starts in insertion order.
    const std::vector<SubtitleCue>& cues() const { return cues_; }
    bool isEmpty() const { return cues_.empty(); }

    // A cue is never shown longer than this after its start, seconds.
    static constexpr double lookBehindSeconds = 30;

    bool operator==(const SubtitleTimeline&) const = default;

private:
    std::vector<SubtitleCue> cues_;
};

} // namespace orvanto
