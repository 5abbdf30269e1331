#include "PlaybackCore/Subtitles/SubtitleTimeline.h"

#include <algorithm>
#include <cmath>

namespace orvanto {
namespace {

// Index of the first cue whose start is greater than `time`.
std::size_t positionAfter(const std::vector<SubtitleCue>& cues, double time) {
    auto it = std::upper_bound(cues.begin(), cues.end(), time,
                               [](double t, const SubtitleCue& cue) { return t < cue.start; });
    return static_cast<std::size_t>(it - cues.begin());
}

} // namespace

SubtitleTimeline::SubtitleTimeline(const std::vector<SubtitleCue>& cues) {
    cues_.reserve(cues.size());
    for (const auto& cue : cues) {
        insert(cue);
    }
}

void SubtitleTimeline::insert(SubtitleCue cue) {
    if (cue.text.empty() || !(cue.start < cue.end)) {
        return;
    }
    const std::size_t p = positionAfter(cues_, cue.start);
    for (std::size_t i = p; i > 0 && cues_[i - 1].start == cue.start; --i) {
        if (cues_[i - 1].text == cue.text) {
            return;
        }
    }
    cues_.insert(cues_.begin() + static_cast<std::ptrdiff_t>(p), std::move(cue));
}

std::optional<std::string> SubtitleTimeline::text(double at) const {
    if (std::isnan(at)) {
        return std::nullopt;
    }
    // Cues [first, last) start at or before `at` and less than 30 seconds before it; the
    // walk back stops at the first cue outside the window, since earlier ones start earlier.
    const std::size_t last = positionAfter(cues_, at);
    std::size_t first = last;
    while (first > 0 && at - cues_[first - 1].start < lookBehindSeconds) {
        --first;
    }
    std::optional<std::string> joined;
    for (std::size_t i = first; i < last; ++i) {
        const SubtitleCue& cue = cues_[i];
        if (!(at < cue.end)) {
            continue;
        }
        if (joined) {
            *joined += '\n';
            *joined += cue.text;
        } else {
            joined = cue.text;
        }
    }
    return joined;
}

} // namespace orvanto
