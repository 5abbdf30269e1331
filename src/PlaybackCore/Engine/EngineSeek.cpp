// Seeking, transport, rate, volume and frame stepping. Runs on the engine's queue; every
// request here ends by publishing, except setVolume.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/EngineRender.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <algorithm>

namespace orvanto {

using namespace EnginePolicy;
using Kind = PlaybackPhase::Kind;

double EngineCore::currentClock() const {
    return EngineRender::currentTime(targets);
}

// Everything tied to the old position is dropped here, and the demuxer moves last, so a throw from
// its seek leaves the lanes already restarted at t and the clock stopped there. A playing phase
// stays playing: the pump's updatePlaybackClock sets the user's rate again once the preroll is
// done.
void EngineCore::performSeek(double target, bool precise) {
    if (!demuxer) {
        return;
    }
    const double t = clampSeekTarget(target, info ? info->duration : std::nullopt);
    // Flush before the clock jumps: a drawer woken by the jump must not find the old
    // playback's pictures due at the new time and show one of them.
    EngineRender::flush(targets);
    EngineRender::setClock(targets, 0, t);
    // Only a precise seek gives the picture lane a floor. With the floor at 10 s, a picture from
    // 9.98 to 10.02 is kept because it ends after it.
    videoLane.restart(t, precise ? std::optional<double>(t) : std::nullopt);
    audioLane.restart(t, t); // sound before the target is always discarded
    if (video) {
        video->flush();
        // Catching up to a precise target need not decode the pictures it would drop.
        video->skipUnreferencedBefore(videoLane.floor);
    }
    if (audio) {
        audio->flush();
    }
    if (subtitleDecoder) {
        subtitleDecoder->flush();
    }
    recentFrames.clear();
    // While this is set needsMorePackets returns false, so nothing would be read from the new
    // position.
    demuxFinished = false;
    stats.demuxFinished = false;
    consecutiveReadErrors = 0;
    // Until a picture is enqueued, the pump decodes video whatever the look-ahead says, and no
    // picture is dropped as late.
    hasVideoSinceSeek = false;
    inputState = InputState::prerolling;
    if (machine.phase().is(Kind::ended)) {
        machine.apply(PlaybackEvent::seek());
    }
    demuxer->seek(t);
}

void EngineCore::seek(double to, bool precise) {
    if (!machine.phase().isActive()) {
        return;
    }
    try {
        performSeek(to, precise);
    } catch (...) {
        logFailure("seeking");
        ++stats.decodeErrors;
    }
    publish();
}

void EngineCore::play() {
    switch (machine.phase().kind()) {
    case Kind::paused:
        machine.apply(PlaybackEvent::play());
        // If the preroll is still going, the clock stays stopped and updatePlaybackClock starts it
        // at userRate when the streams are ready.
        if (inputState == InputState::flowing) {
            EngineRender::setRateAtCurrentTime(targets, userRate);
        }
        publish();
        break;
    case Kind::ended:
        try {
            // performSeek takes the phase out of ended, so the play event below applies to a
            // paused phase.
            performSeek(0, true);
        } catch (...) {
        }
        machine.apply(PlaybackEvent::play());
        publish();
        break;
    default:
        break;
    }
}

void EngineCore::pause() {
    if (!machine.phase().is(Kind::playing)) {
        return;
    }
    machine.apply(PlaybackEvent::pause());
    EngineRender::stopClock(targets);
    if (inputState == InputState::rebuffering) {
        inputState = InputState::prerolling; // resumes with the preroll's smaller margin
    }
    publish();
}

void EngineCore::togglePlayPause() {
    if (machine.phase().is(Kind::playing)) {
        pause();
    } else {
        play();
    }
}

void EngineCore::setRate(float rate) {
    userRate = clampRate(rate);
    // In any other state the rate is only stored; the clock picks it up when it next starts.
    if (machine.phase().is(Kind::playing) && inputState == InputState::flowing) {
        EngineRender::setRateAtCurrentTime(targets, userRate);
    }
    publish();
}

void EngineCore::setVolume(float volume, bool muted) {
    EngineRender::setVolume(targets, clampVolume(volume), muted);
}

void EngineCore::stepFrame(bool forward) {
    if (!video) {
        return;
    }
    const Kind kind = machine.phase().kind();
    if (kind != Kind::paused && kind != Kind::ended) {
        return;
    }
    if (kind == Kind::ended) {
        machine.apply(PlaybackEvent::seek()); // ended → paused
    }
    const double now = currentClock();
    const std::optional<RecentFrame> shown = RecentFrames::displayed(recentFrames, now);
    const double nominal = video->nominalFrameDuration();
    if (forward) {
        // With no later picture at hand, the step goes to the end of the shown one. The loop stops
        // at the first later entry, so it relies on the pictures being in time order.
        double target = shown ? shown->time + shown->duration : now + nominal;
        for (const auto& frame : recentFrames) {
            if (frame.time > now + timeEpsilon) {
                target = frame.time;
                break;
            }
        }
        EngineRender::setClock(targets, 0, target);
    } else {
        // Half a picture back lands inside the previous one. With the shown picture at 2.00 s and
        // a nominal 0.04 s, the target is 1.98, and the picture from 1.96 to 2.00 ends after that
        // floor and is kept.
        const double target = std::max((shown ? shown->time : now) - nominal / 2, 0.0);
        try {
            performSeek(target, true);
        } catch (...) {
            logFailure("stepping back");
        }
    }
    publish();
}

} // namespace orvanto
