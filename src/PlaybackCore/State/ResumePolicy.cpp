/*
 * Keeps a position only if it lies far enough from both ends of the file.
 */
#include "PlaybackCore/State/ResumePolicy.h"

#include <cmath>

namespace orvanto::ResumePolicy {

bool shouldRemember(double position, std::optional<double> duration) {
    if (!std::isfinite(position) || position < minimumPosition) {
        return false;
    }
    // Without a usable duration only the minimum applies.
    if (!duration || !std::isfinite(*duration) || *duration <= 0) {
        return true;
    }
    // With 100 s, 84.9 passes and 85 does not.
    return position < *duration - endMargin;
}

} // namespace orvanto::ResumePolicy
