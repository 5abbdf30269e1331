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

void EngineCore::startPump() {
    ++pumpGeneration;
    pumpRunning = environment.runPump;
    if (pumpRunning) {
        schedulePump(pumpGeneration, 0);
    }
}

void EngineCore::cancelPump() {
    ++pumpGeneration;
    pumpRunning = false;
}

void EngineCore::schedulePump(std::uint64_t generation, int delayMs) {
    std::weak_ptr<EngineCore> weak = weak_from_this();
    auto step = [weak, generation] {
        auto self = weak.lock();
        if (!self || self->pumpGeneration != generation) {
            return; // cancelled, or the engine is gone
        }
        const PumpResult result = self->pump();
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
        return {false, pumpDelayClosedMs};
    }
    double now = EngineRender::currentTime(targets);
    bool didWork = false;
    if (needsMorePackets()) {
        readNextPacket();
        didWork = true;
    }
    now = clampClock(now);

    if (video && !videoFinished) {
        if (!hasVideoSinceSeek ||
            videoEnd - now < pictureLookAhead(video->nominalFrameDuration())) {
            didWork = stepVideo(now) || didWork;
        }
    }
    if (audio && !audioFinished && audioEnd - now < audioLookAhead) {
        didWork = stepAudio() || didWork;
    }

    updatePlaybackClock(now);
    updateStatsWindow();
    if (snapshotDirty || monotonicNow() - lastSnapshot > publishIntervalNanos) {
        publish();
    }
    const bool playing = machine.phase().is(PlaybackPhase::Kind::playing);
    if (!playing) {
        return {didWork, pumpDelayIdleMs};
    }
    if (prerolling) {
        return {didWork, pumpDelayPlayingMs};
    }
    double untilDue = std::numeric_limits<double>::infinity();
    if (video && !videoFinished) {
        untilDue =
            std::min(untilDue, videoEnd - pictureLookAhead(video->nominalFrameDuration()) - now);
    }
    if (audio && !audioFinished) {
        untilDue = std::min(untilDue, audioEnd - audioLookAhead - now);
    }
    if (demuxFinished) {
        untilDue = std::min(untilDue, std::max(videoEnd, audioEnd) - lateTolerance - now);
    }
    return {didWork, playingIdleDelayMs(untilDue, userRate)};
}

bool EngineCore::inputBlocked() const {
    const std::int64_t limit =
        environment.queuedBytesLimit > 0 ? environment.queuedBytesLimit : queuedBytesLimit;
    return !demuxFinished && videoQueue.byteCount() + audioQueue.byteCount() > limit;
}

bool EngineCore::needsMorePackets() const {
    if (demuxFinished || inputBlocked()) {
        return false;
    }
    return (video && !videoFinished && videoQueue.count() < videoPacketLimit) ||
           (audio && !audioFinished && audioQueue.count() < audioPacketLimit);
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
        target = &videoQueue;
    } else if (audio && index == audio->streamIndex()) {
        target = &audioQueue;
    }
    if (target) {
        try {
            target->push(readPacket->takeContents());
        } catch (...) {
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
        ++stats.decodeErrors;
        return true;
    }
    switch (step->kind()) {
    case DecodeStep<DecodedVideoFrame>::Kind::endOfStream:
        videoFinished = true;
        return true;
    case DecodeStep<DecodedVideoFrame>::Kind::output:
        window.decodeNanos += monotonicNow() - started;
        ++window.decodeSamples;
        handleVideoFrame(step->value(), now);
        return true;
    case DecodeStep<DecodedVideoFrame>::Kind::needsInput:
        break;
    }
    if (AVPacketPtr packet = videoQueue.pop()) {
        try {
            video->send(packet.get());
        } catch (...) {
            ++stats.decodeErrors; // a damaged packet: skipped
        }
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
    const double end = frame.time + frame.duration;
    if (isImplausibleStart(frame.time, videoEnd, info ? info->duration : std::nullopt)) {
        ++stats.decodeErrors; // a damaged timestamp far beyond the file
        return;
    }
    if (videoFloor && end < *videoFloor - timeEpsilon) {
        return; // before a precise seek target
    }
    if (hasVideoSinceSeek && machine.phase().is(PlaybackPhase::Kind::playing) && !prerolling &&
        end < now - lateTolerance) {
        ++stats.framesDroppedLate;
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
    videoEnd = std::max(videoEnd, end);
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
        ++stats.decodeErrors;
        return true;
    }
    switch (step->kind()) {
    case DecodeStep<DecodedAudio>::Kind::endOfStream:
        audioFinished = true;
        return true;
    case DecodeStep<DecodedAudio>::Kind::output: {
        DecodedAudio& decoded = step->value();
        const double end = decoded.time + decoded.duration;
        if (isImplausibleStart(decoded.time, audioEnd, info ? info->duration : std::nullopt)) {
            ++stats.decodeErrors; // a damaged timestamp far beyond the file
            return true;
        }
        if (audioFloor && *audioFloor > end) {
            return true; // before the seek target
        }
        EngineRender::enqueueAudio(targets, std::move(decoded.sampleBuffer));
        audioEnd = std::max(audioEnd, end);
        return true;
    }
    case DecodeStep<DecodedAudio>::Kind::needsInput:
        break;
    }
    if (AVPacketPtr packet = audioQueue.pop()) {
        try {
            audio->send(packet.get());
        } catch (...) {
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

void EngineCore::updatePlaybackClock(double now) {
    const bool playing = machine.phase().is(PlaybackPhase::Kind::playing);
    // A stream starved by the byte budget (its queue empty, reading stopped because the other
    // stream's packets fill it) cannot get ready until the clock runs and the other stream is
    // consumed: waiting for it would stall forever, as in a file whose sound ends long before
    // its picture.
    const bool blocked = inputBlocked();
    const bool videoStarved = blocked && videoQueue.isEmpty();
    const bool audioStarved = blocked && audioQueue.isEmpty();
    // A decoder that showed its start-up picture but is still warming up cannot keep up with
    // a running clock yet: the clock waits for it rather than dropping the pictures after
    // the first one as late.
    const bool videoPending =
        video && (!hasVideoSinceSeek || video->isWarmingUp()) && !videoFinished && !videoStarved;
    const bool audioPending = audio && !audioFinished && !audioStarved &&
                              audioEnd - now < (isBuffering ? rebufferAudio : prerollAudio);
    if (prerolling && !videoPending && !audioPending) {
        prerolling = false;
        isBuffering = false;
        videoFloor.reset();
        audioFloor.reset();
        if (playing) {
            EngineRender::setClock(targets, userRate, now);
        }
        snapshotDirty = true;
    }
    if (!playing || prerolling) {
        return;
    }
    const bool everythingFinished = (!video || videoFinished) && (!audio || audioFinished);
    if (demuxFinished && everythingFinished) {
        if (now >= std::max(videoEnd, audioEnd) - lateTolerance) {
            EngineRender::stopClock(targets);
            machine.apply(PlaybackEvent::reachedEnd());
            snapshotDirty = true;
        }
        return;
    }
    const bool audioShort =
        audio && !audioFinished && !audioStarved && audioEnd - now < audioUnderrun;
    const bool videoShort = !audio && video && !videoFinished && videoEnd < now - videoUnderrun;
    if (audioShort || videoShort) {
        EngineRender::setClock(targets, 0, now);
        prerolling = true;
        isBuffering = true;
        snapshotDirty = true;
    }
}

} // namespace orvanto
