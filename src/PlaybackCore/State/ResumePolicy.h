#pragma once
// Whether a playback position is worth remembering for the next time the file is opened.

#include <optional>

namespace orvanto::ResumePolicy {

// Positions before this many seconds are not remembered.
inline constexpr double minimumPosition = 10;
// Positions within this many seconds of the end are not remembered.
inline constexpr double endMargin = 15;

// True when `position` (seconds) is finite and at least minimumPosition and, when the
// duration (seconds) is known, finite and positive, strictly before duration - endMargin.
bool shouldRemember(double position, std::optional<double> duration);

} // namespace orvanto::ResumePolicy
