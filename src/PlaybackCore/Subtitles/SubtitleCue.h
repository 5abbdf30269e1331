#pragma once
// One timed subtitle text. A plain value.

#include <string>

namespace orvanto {

struct SubtitleCue {
    // Seconds on the presentation timeline; shown for start <= t < end.
    double start = 0;
    double end = 0;
    // Plain text; lines separated by line feeds.
    std::string text;

    bool operator==(const SubtitleCue&) const = default;
};

} // namespace orvanto
