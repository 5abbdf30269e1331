// Statistics windows, renderer counts, snapshot publishing and diagnostics. Runs on the
// engine's queue, except the renderer-count callback, which only queues a job back.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/EngineRender.h"
#include "PlaybackCore/Engine/FrameCapture.h"
#include "PlaybackCore/Media/MediaFormatting.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace orvanto {

using namespace EnginePolicy;

// Marks the snapshot dirty only when the line or the flag changes, so repeated calls with the same
// decoder do not keep a paused pump from parking.
void EngineCore::updateDecoderLine() {
    if (!video) {
        return;
    }
    // From what the decoder recorded while its main context may still be opening; then from
    // the context that decodes now: a failed hardware set-up leaves a software pixel format,
    // and a decoder whose threads could not start was replaced by a single-threaded one.
    bool hardware = video->isHardwareAccelerated();
    if (const AVCodecContext* context = video->decodingContext()) {
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(context->pix_fmt);
        // Without a descriptor for the pixel format, the decoder's own answer stands.
        if (hardware && format) {
            hardware = (format->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0;
        }
    }
    const std::string line = videoDecoderLine(video->codecName(), hardware, video->threadCount());
    if (line != stats.videoDecoder || hardware != stats.isHardwareDecoding) {
        stats.videoDecoder = line;
        stats.isHardwareDecoding = hardware;
        snapshotDirty = true;
    }
}

void EngineCore::fillStaticStats() {
    updateDecoderLine();
    if (audio) {
        const CodecContext& codec = audio->codec();
        stats.audioDecoder = codec.codecName();
        stats.audioOutput =
            MediaFormatting::sampleRate(codec.context()->sample_rate) + " · stereo · 32-bit float";
    }
}

// The pump calls this just before it decides whether to publish, so figures from a finished window
// go out in the same step. Until the window rolls, the decoder line and renderer counts are left
// alone.
void EngineCore::updateStatsWindow() {
    if (!window.roll(monotonicNow(), stats)) {
        return;
    }
    updateDecoderLine();
    requestRendererMetrics();
    snapshotDirty = true;
}

void EngineCore::requestRendererMetrics() {
    if (!video) {
        return;
    }
    // The renderer keeps its own counts; they reach the application with the next snapshot.
    if (auto counts = EngineRender::videoFrameCounts(targets)) {
        stats.rendererFramesDisplayed = counts->displayed;
        stats.rendererFramesDropped = counts->dropped;
    }
}

// The clock is read once, so the time, subtitle text and buffer lengths in a snapshot all belong
// to the same instant.
void EngineCore::publish() {
    const double clock = currentClock();
    PlaybackSnapshot snapshot;
    snapshot.phase = machine.phase();
    if (info) {
        snapshot.duration = info->duration;
    }
    snapshot.time = clock;
    if (snapshot.duration) {
        // A clock slightly past the end is reported as the end: 60.02 s in a 60 s file gives 60. A
        // negative duration counts as 0. Subtitles and buffer lengths below still use the uncapped
        // clock.
        snapshot.time = std::min(clock, std::max(*snapshot.duration, 0.0));
    }
    // The farther lane counts: video decoded to 12 s and audio to 14 s gives 14.
    snapshot.bufferedUntil = std::max(videoLane.end(), audioLane.end());
    snapshot.rate = userRate;
    // The preroll after a seek is not reported as buffering, only a stall during playback.
    snapshot.isBuffering = inputState == InputState::rebuffering;
    if (audio) {
        snapshot.audioStream = audio->streamIndex();
    }
    snapshot.subtitle = subtitleSelection;
    switch (subtitleSelection.kind()) {
    case SubtitleSelection::Kind::embedded:
        snapshot.subtitleText = embeddedSubtitles.text(clock);
        break;
    case SubtitleSelection::Kind::external:
        if (externalSubtitles) {
            snapshot.subtitleText = externalSubtitles->text(clock);
        }
        break;
    case SubtitleSelection::Kind::off:
        break;
    }
    // Decoded time ahead of the clock: a lane ending at 12.5 s with the clock at 10 s gives 2.5. A
    // lane the clock has passed gives 0, not a negative length.
    stats.videoBufferSeconds = std::max(videoLane.end() - clock, 0.0);
    stats.audioBufferSeconds = std::max(audioLane.end() - clock, 0.0);
    stats.queuedPackets =
        static_cast<std::int64_t>(videoLane.queue.count() + audioLane.queue.count());
    stats.queuedBytes = videoLane.queue.byteCount() + audioLane.queue.byteCount();
    // The copy is taken after the buffer and queue figures above are filled in; anything set later
    // would wait for the next snapshot.
    snapshot.stats = stats;

    // Both are reset even if the snapshot turns out equal to the last one and is not sent;
    // otherwise the pump would publish again on every step.
    lastSnapshot = monotonicNow();
    snapshotDirty = false;
    if (snapshot != lastEmitted) {
        // Copied before the move below, which gives the snapshot away.
        lastEmitted = snapshot;
        snapshots->yield(std::move(snapshot));
    }
}

EngineDiagnostics EngineCore::diagnostics() const {
    EngineDiagnostics d;
    d.phase = machine.phase();
    d.clock = currentClock();
    // Also true while rebuffering, so both this and isBuffering are set then.
    d.prerolling = inputState != InputState::flowing;
    d.isBuffering = inputState == InputState::rebuffering;
    d.demuxFinished = demuxFinished;
    d.videoFinished = videoLane.finished;
    d.audioFinished = audioLane.finished;
    d.hasVideoSinceSeek = hasVideoSinceSeek;
    d.videoEnd = videoLane.end();
    d.audioEnd = audioLane.end();
    d.videoFloor = videoLane.floor;
    d.audioFloor = audioLane.floor;
    d.userRate = userRate;
    for (const auto& frame : recentFrames) {
        d.recentFrameTimes.push_back(frame.time);
    }
    d.videoQueuePackets = videoLane.queue.count();
    d.audioQueuePackets = audioLane.queue.count();
    // Without a decoder for a stream, its fields keep their defaults.
    if (video) {
        d.videoWarmingUp = video->isWarmingUp();
        d.nominalFrameDuration = video->nominalFrameDuration();
        d.videoStream = video->streamIndex();
    }
    if (audio) {
        d.audioStream = audio->streamIndex();
    }
    if (subtitleDecoder) {
        d.subtitleStream = subtitleDecoder->codec().streamIndex();
    }
    d.embeddedCueCount = embeddedSubtitles.cues().size();
    return d;
}

// The picture comes from the recently enqueued frames kept by the pump, not from the renderer. The
// result is empty when none of them is on show at the clock's time or it has no buffer.
std::optional<std::vector<std::uint8_t>> EngineCore::currentFramePNG() {
    const double t = currentClock();
    const std::optional<RecentFrame> shown = RecentFrames::displayed(recentFrames, t);
    if (!shown || !shown->buffer) {
        return std::nullopt;
    }
    // Square pixels and no rotation apply unless the decoded stream's own entry is found in the
    // media info.
    double sampleAspectRatio = 1;
    int rotation = 0;
    if (info && video) {
        for (const auto& stream : info->videoStreams()) {
            if (stream.index == video->streamIndex() && stream.video) {
                sampleAspectRatio = stream.video->sampleAspectRatio;
                rotation = stream.video->rotation;
                break;
            }
        }
    }
    // Created at the first capture and reused for later ones.
    if (!capture) {
        capture = std::make_unique<FrameCapture>();
    }
    return capture->png(*shown->buffer, sampleAspectRatio, rotation);
}

} // namespace orvanto
