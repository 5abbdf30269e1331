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
    // Walk back from the last cue starting at or before `at`, at most 30 seconds deep.
    std::vector<const std::string*> due;
    for (std::size_t i = positionAfter(cues_, at); i > 0; --i) {
        const SubtitleCue& cue = cues_[i - 1];
        if (at - cue.start >= lookBehindSeconds) {
            break;
        }
        if (at < cue.end) {
            due.push_back(&cue.text);
        }
    }
    if (due.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (auto it = due.rbegin(); it != due.rend(); ++it) {
        if (it != due.rbegin()) {
            joined += '\n';
        }
        joined += **it;
    }
    return joined;
}

} // namespace orvanto
