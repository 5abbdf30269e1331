/*
 * Turns requested or measured values into ones the engine can use, keeping no state between calls.
 * Non-finite input is dealt with explicitly in most places, because a NaN fails every ordered
 * comparison and would slip through a plain clamp. The remaining functions word the decoder line
 * and size captured pictures.
 */
#include "PlaybackCore/Engine/EnginePolicy.h"

#include <algorithm>
#include <cmath>

namespace orvanto::EnginePolicy {

double pictureLookAhead(double nominalFrameDuration) {
    // At 24 fps ten frames last 0.417 s and are cut to 0.35; at 60 fps 0.167 s stands; at 120 fps
    // 0.083 s is raised to 0.15.
    return std::clamp(10.0 * nominalFrameDuration, 0.15, 0.35);
}

double clampSeekTarget(double target, std::optional<double> duration) {
    // An infinite target goes to the start, not to the end of the file.
    double t = std::isfinite(target) ? target : 0.0;
    t = std::max(t, 0.0);
    if (duration) {
        // A NaN duration gives no limit; a negative one counts as 0.
        double limit = *duration;
        if (!std::isnan(limit)) {
            t = std::min(t, std::max(limit, 0.0));
        }
    }
    return t;
}

bool isImplausibleStart(double start, double streamEnd, std::optional<double> duration) {
    // Written as a negation so that a NaN on either side counts as plausible. With a stream end of
    // 5 and a start of 25, the jump exceeds 10 s: damage if the duration is 20, but accepted if it
    // is 60.
    if (!(start > streamEnd + implausibleJump)) {
        return false;
    }
    return !duration || std::isnan(*duration) || start > *duration + beyondDurationSlack;
}

std::string videoDecoderLine(const std::string& codecName, bool hardware, int threads) {
    if (hardware) {
        return codecName + " · VA-API (hardware)";
    }
    return codecName + " · software, " + std::to_string(threads) +
           (threads == 1 ? " thread" : " threads");
}

float clampRate(float rate) {
    // Must come first, as NaN would fail both limit tests and be returned unchanged. Infinities
    // need no such care and end at the limits.
    if (std::isnan(rate)) {
        return 1.0f;
    }
    if (rate <= minimumRate) {
        return minimumRate;
    }
    if (rate > maximumRate) {
        return maximumRate;
    }
    return rate;
}

float clampVolume(float volume) {
    if (std::isnan(volume)) {
        return 0.0f;
    }
    return std::clamp(volume, 0.0f, 1.0f);
}

double clampClock(double seconds) {
    return (std::isfinite(seconds) && seconds > 0) ? seconds : 0.0;
}

std::pair<int, int> captureSize(int width, int height, double sampleAspectRatio, int rotation) {
    int w = width;
    if (sampleAspectRatio > 0 && sampleAspectRatio != 1 && std::isfinite(sampleAspectRatio)) {
        // Rounded outward to whole pixels (a hair of tolerance for binary fractions).
        w = static_cast<int>(std::ceil(width * sampleAspectRatio - 1e-6));
        w = std::max(w, 1);
    }
    // Swapped after scaling, because the aspect ratio applies to the unrotated width: 854 × 480
    // turned by 90 becomes 480 × 854. Other angles, -90 included, keep the order.
    if (rotation == 90 || rotation == 270) {
        return {height, w};
    }
    return {w, height};
}

} // namespace orvanto::EnginePolicy
