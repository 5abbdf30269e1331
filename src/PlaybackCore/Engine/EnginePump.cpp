// The pump: one short step per queue job that reads at most one packet, runs at most one
// decode step per stream, feeds the renderers a little ahead of the clock and drives the
// clock through preroll, buffering and the end. Runs on the engine's queue.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/EngineRender.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/SerialQueue.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace orvanto {

using namespace EnginePolicy;

namespace {

// Longest idle sleep while playing: snapshots (every 100 ms) and statistics stay on time.
constexpr int pumpDelayLongestMs = 50;

// While playing with everything decoded far enough ahead, nothing is due until the clock
// reaches `mediaSecondsUntilDue` (the nearest look-ahead limit or the end): sleep until then,
// within [pumpDelayPlayingMs, pumpDelayLongestMs], instead of waking every few milliseconds.
int playingIdleDelayMs(double mediaSecondsUntilDue, float rate) {
    if (!(rate > 0) || !std::isfinite(mediaSecondsUntilDue)) {
        return std::isfinite(mediaSecondsUntilDue) ? pumpDelayPlayingMs : pumpDelayLongestMs;
    }
    const double millis = mediaSecondsUntilDue / rate * 1000.0;
    return static_cast<int>(
        std::clamp(millis, double(pumpDelayPlayingMs), double(pumpDelayLongestMs)));
}

} // namespace

void EngineCore::logFailure(const char* context) {
    // The statistics count every failure; the log gets the first of each kind per file.
    if (loggedFailures.insert(context).second) {
        logCurrentException(LogCategory::engine,
                            std::string(context) +
                                " (later failures of this kind are only counted)");
    }
}

void EngineCore::startPump() {
    ++pumpGeneration;
    pumpParked = false;
    pumpRunning = environment.runPump;
    if (pumpRunning) {
        schedulePump(pumpGeneration, 0);
    }
}

void EngineCore::cancelPump() {
    ++pumpGeneration;
    pumpRunning = false;
    pumpParked = false;
}

void EngineCore::wakePump() {
    if (pumpRunning && pumpParked) {
        pumpParked = false;
        schedulePump(pumpGeneration, 0);
    }
}

void EngineCore::schedulePump(std::uint64_t generation, int delayMs) {
    std::weak_ptr<EngineCore> weak = weak_from_this();
    auto step = [weak, generation] {
        auto self = weak.lock();
        if (!self || self->pumpGeneration != generation) {
            return; // cancelled, or the engine is gone
        }
        const PumpResult result = self->pump();
        if (result.park) {
            self->pumpParked = true; // a request wakes it
            return;
        }
        // After work, queue the next step behind any request that arrived meanwhile;
        // otherwise sleep off the queue.
        self->schedulePump(generation, result.didWork ? 0 : result.idleDelayMs);
    };
    if (delayMs <= 0) {
        queue->async(std::move(step));
    } else {
        queue->asyncAfter(std::chrono::milliseconds(delayMs), std::move(step));
    }
}

EngineCore::PumpResult EngineCore::pump() {
    const PlaybackPhase& phase = machine.phase();
    if (!demuxer || !phase.isActive()) {
        return {false, pumpDelayClosedMs, true}; // only a request can open or play
    }
    double now = EngineRender::currentTime(targets);
    bool didWork = false;
    if (needsMorePackets()) {
        readNextPacket();
        didWork = true;
    }
    now = clampClock(now);

    if (video && !videoLane.finished) {
        if (!hasVideoSinceSeek ||
            videoLane.end() - now < pictureLookAhead(video->nominalFrameDuration())) {
            didWork = stepVideo(now) || didWork;
        }
    }
    if (audio && !audioLane.finished && audioLane.end() - now < audioLookAhead) {
        didWork = stepAudio() || didWork;
    }

    updatePlaybackClock(now);
    updateStatsWindow();
    if (snapshotDirty || monotonicNow() - lastSnapshot > publishIntervalNanos) {
        publish();
    }
    const bool playing = machine.phase().is(PlaybackPhase::Kind::playing);
    if (!playing) {
        // Paused, ready or ended: the clock stands still, so once the look-ahead is decoded,
        // the last snapshot is out and the statistics have settled at zero, nothing changes
        // until a request comes.
        const bool settled = !didWork && !snapshotDirty && window.isEmpty() &&
                             stats.renderedFPS == 0 && stats.inputBitRate == 0;
        return {didWork, pumpDelayIdleMs, settled};
    }
    if (inputState != InputState::flowing) {
        return {didWork, pumpDelayPlayingMs};
    }
    double untilDue = std::numeric_limits<double>::infinity();
    if (video && !videoLane.finished) {
        untilDue = std::min(untilDue, videoLane.end() -
                                          pictureLookAhead(video->nominalFrameDuration()) - now);
    }
    if (audio && !audioLane.finished) {
        untilDue = std::min(untilDue, audioLane.end() - audioLookAhead - now);
    }
    if (demuxFinished) {
        untilDue =
            std::min(untilDue, std::max(videoLane.end(), audioLane.end()) - lateTolerance - now);
    }
    return {didWork, playingIdleDelayMs(untilDue, userRate)};
}

bool EngineCore::inputBlocked() const {
    const std::int64_t limit =
        environment.queuedBytesLimit > 0 ? environment.queuedBytesLimit : queuedBytesLimit;
    return !demuxFinished && videoLane.queue.byteCount() + audioLane.queue.byteCount() > limit;
}

bool EngineCore::needsMorePackets() const {
    if (demuxFinished || inputBlocked()) {
        return false;
    }
    return (video && !videoLane.finished && videoLane.queue.count() < videoPacketLimit) ||
           (audio && !audioLane.finished && audioLane.queue.count() < audioPacketLimit);
}

void EngineCore::readNextPacket() {
    if (!demuxer || !readPacket) {
        return;
    }
    AVPacket* packet = readPacket->pointer();
    const int status = demuxer->readPacket(packet);
    if (status == AVErr::again) {
        return;
    }
    if (status < 0) {
        ++consecutiveReadErrors;
        if (status == AVErr::eof || consecutiveReadErrors > maxConsecutiveReadErrors ||
            interrupt->isSet()) {
            demuxFinished = true;
            stats.demuxFinished = true;
        }
        return;
    }
    consecutiveReadErrors = 0;
    window.bytesThisSecond += packet->size;
    const int index = packet->stream_index;
    PacketQueue* target = nullptr;
    if (video && index == video->streamIndex()) {
        target = &videoLane.queue;
    } else if (audio && index == audio->streamIndex()) {
        target = &audioLane.queue;
    }
    if (target) {
        try {
            target->push(readPacket->takeContents());
        } catch (...) {
            logFailure("queueing a packet");
            readPacket->unref(); // out of memory: the packet is lost, playback goes on
        }
        return;
    }
    if (subtitleDecoder && index == subtitleDecoder->codec().streamIndex()) {
        mergeSubtitleCues();
    }
    readPacket->unref();
}

void EngineCore::mergeSubtitleCues() {
    // Decoding failures of embedded subtitles are ignored: the packet simply adds nothing.
    SubtitleDecodeResult result = subtitleDecoder->decode(readPacket->pointer());
    for (auto& cue : result.cues) {
        // Empty, inverted and repeated cues (same start and text) are dropped by insert.
        embeddedSubtitles.insert(std::move(cue));
    }
}

bool EngineCore::stepVideo(double now) {
    if (!video) {
        return false;
    }
    const std::uint64_t started = monotonicNow();
    std::optional<DecodeStep<DecodedVideoFrame>> step;
    try {
        step.emplace(video->receive());
    } catch (...) {
        logFailure("decoding video");
        ++stats.decodeErrors;
        return true;
    }
    switch (step->kind()) {
    case DecodeStep<DecodedVideoFrame>::Kind::endOfStream:
        stats.decodeErrors += videoLane.timeline.finish();
        videoLane.finished = true;
        return true;
    case DecodeStep<DecodedVideoFrame>::Kind::output:
        // The decode time counts the decoder calls: a picture's work is in the receive that
        // waits for a frame thread, or, with one thread, in the send that decoded it (counted
        // below, with the receive that asked for the packet).
        window.decodeNanos += monotonicNow() - started;
        ++window.decodeSamples;
        handleVideoFrame(step->value(), now);
        return true;
    case DecodeStep<DecodedVideoFrame>::Kind::needsInput:
        break;
    }
    if (AVPacketPtr packet = videoLane.queue.pop()) {
        try {
            video->send(packet.get());
        } catch (...) {
            logFailure("sending a video packet");
            ++stats.decodeErrors; // a damaged packet: skipped
        }
        window.decodeNanos += monotonicNow() - started;
        return true;
    }
    if (demuxFinished && !video->sentEndOfStream()) {
        video->sendEndOfStream();
        return true;
    }
    return false;
}

void EngineCore::handleVideoFrame(DecodedVideoFrame& frame, double now) {
    ++stats.framesDecoded;
    const double start = frame.time;
    const double end = frame.time + frame.duration;
    auto admitted = videoLane.timeline.admit(std::move(frame), start, end,
                                             info ? info->duration : std::nullopt);
    stats.decodeErrors += admitted.discarded; // damaged timestamps far beyond the stream
    for (DecodedVideoFrame& item : admitted.items) {
        presentVideoFrame(item, now);
    }
}

void EngineCore::presentVideoFrame(DecodedVideoFrame& frame, double now) {
    const double end = frame.time + frame.duration;
    if (videoLane.floor && end < *videoLane.floor - timeEpsilon) {
        return; // before a precise seek target
    }
    if (hasVideoSinceSeek && machine.phase().is(PlaybackPhase::Kind::playing) &&
        inputState == InputState::flowing && end < now - lateTolerance) {
        ++stats.framesDroppedLate;
        video->fellBehind(); // fewer decoder threads were not enough
        return;
    }
    VideoSample sample;
    sample.pixelBuffer = frame.pixelBuffer;
    sample.presentationTime = MediaTime::fromSeconds(frame.time, videoTimescale);
    sample.duration = MediaTime::fromSeconds(frame.duration, videoTimescale);
    if (!sample.pixelBuffer || !sample.presentationTime.isValid() || !sample.duration.isValid()) {
        ++stats.decodeErrors;
        return;
    }
    EngineRender::enqueueVideo(targets, std::move(sample));
    hasVideoSinceSeek = true;
    ++window.framesThisSecond;
    recentFrames.push_back(RecentFrame{frame.time, frame.duration, std::move(frame.pixelBuffer)});
    RecentFrames::prune(recentFrames, now);
}

bool EngineCore::stepAudio() {
    if (!audio) {
        return false;
    }
    std::optional<DecodeStep<DecodedAudio>> step;
    try {
        step.emplace(audio->receive());
    } catch (...) {
        logFailure("decoding audio");
        ++stats.decodeErrors;
        return true;
    }
    switch (step->kind()) {
    case DecodeStep<DecodedAudio>::Kind::endOfStream:
        stats.decodeErrors += audioLane.timeline.finish();
        audioLane.finished = true;
        return true;
    case DecodeStep<DecodedAudio>::Kind::output: {
        DecodedAudio& decoded = step->value();
        const double start = decoded.time;
        const double end = decoded.time + decoded.duration;
        auto admitted = audioLane.timeline.admit(std::move(decoded), start, end,
                                                 info ? info->duration : std::nullopt);
        stats.decodeErrors += admitted.discarded; // damaged timestamps far beyond the stream
        for (DecodedAudio& item : admitted.items) {
            presentAudio(item);
        }
        return true;
    }
    case DecodeStep<DecodedAudio>::Kind::needsInput:
        break;
    }
    if (AVPacketPtr packet = audioLane.queue.pop()) {
        try {
            audio->send(packet.get());
        } catch (...) {
            logFailure("sending an audio packet");
            ++stats.decodeErrors;
        }
        return true;
    }
    if (demuxFinished && !audio->sentEndOfStream()) {
        audio->sendEndOfStream();
        return true;
    }
    return false;
}

void EngineCore::presentAudio(DecodedAudio& decoded) {
    if (audioLane.floor && *audioLane.floor > decoded.time + decoded.duration) {
        return; // before the seek target
    }
    EngineRender::enqueueAudio(targets, std::move(decoded.sampleBuffer));
}

void EngineCore::updatePlaybackClock(double now) {
    const bool playing = machine.phase().is(PlaybackPhase::Kind::playing);
    // A stream starved by the byte budget (its queue empty, reading stopped because the other
    // stream's packets fill it) cannot get ready until the clock runs and the other stream is
    // consumed: waiting for it would stall forever, as in a file whose sound ends long before
    // its picture.
    const bool blocked = inputBlocked();
    const bool videoStarved = blocked && videoLane.queue.isEmpty();
    const bool audioStarved = blocked && audioLane.queue.isEmpty();
    // A decoder that showed its start-up picture but is still warming up cannot keep up with
    // a running clock yet: the clock waits for it rather than dropping the pictures after
    // the first one as late.
    const bool videoPending = video && (!hasVideoSinceSeek || video->isWarmingUp()) &&
                              !videoLane.finished && !videoStarved;
    const bool audioPending =
        audio && !audioLane.finished && !audioStarved &&
        audioLane.end() - now <
            (inputState == InputState::rebuffering ? rebufferAudio : prerollAudio);
    if (inputState != InputState::flowing && !videoPending && !audioPending) {
        inputState = InputState::flowing;
        videoLane.floor.reset();
        audioLane.floor.reset();
        if (playing) {
            EngineRender::setClock(targets, userRate, now);
        }
        snapshotDirty = true;
    }
    if (!playing || inputState != InputState::flowing) {
        return;
    }
    const bool everythingFinished =
        (!video || videoLane.finished) && (!audio || audioLane.finished);
    if (demuxFinished && everythingFinished) {
        if (now >= std::max(videoLane.end(), audioLane.end()) - lateTolerance) {
            EngineRender::stopClock(targets);
            machine.apply(PlaybackEvent::reachedEnd());
            snapshotDirty = true;
        }
        return;
    }
    const bool audioShort =
        audio && !audioLane.finished && !audioStarved && audioLane.end() - now < audioUnderrun;
    const bool videoShort =
        !audio && video && !videoLane.finished && videoLane.end() < now - videoUnderrun;
    if (audioShort || videoShort) {
        EngineRender::setClock(targets, 0, now);
        inputState = InputState::rebuffering;
        snapshotDirty = true;
    }
}

} // namespace orvanto
