// Construction, opening and closing of the engine core. Runs on the engine's queue.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Engine/EngineRender.h"
#include "PlaybackCore/Engine/FrameCapture.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Foundation/SerialQueue.h"
#include "PlaybackCore/Media/MediaProbe.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <chrono>

namespace orvanto {

namespace {

// Looks the stream up by its index field, not by its position in the list. The pointer borrows
// from `info` and holds only while that object and its list stay unchanged; null when no entry has
// that index.
const StreamInfo* findStream(const MediaInfo& info, int index) {
    for (const auto& stream : info.streams) {
        if (stream.index == index) {
            return &stream;
        }
    }
    return nullptr;
}

std::string codecNameOf(const MediaInfo& info, int index) {
    const StreamInfo* stream = findStream(info, index);
    return stream ? stream->codecName : std::string("unknown");
}

// The text shown in the failed phase for an error of any type.
std::string failureMessage(const std::exception_ptr& error) {
    // Rethrowing is the way to get the type back from an exception_ptr. The two known error types
    // supply their own text; any other is logged here, because the general sentence shown to the
    // user keeps nothing of the cause.
    try {
        std::rethrow_exception(error);
    } catch (const PlaybackError& e) {
        return e.errorDescription();
    } catch (const FFmpegError& e) {
        return e.description();
    } catch (...) {
        logCurrentException(LogCategory::engine, "opening");
        return "The file couldn’t be played.";
    }
}

} // namespace

EngineCore::EngineCore(SerialQueue* queue, RenderTargets targets, EngineConfiguration configuration,
                       EngineEnvironment environment, std::shared_ptr<SnapshotStream> snapshots,
                       std::shared_ptr<InterruptFlag> interrupt)
    : queue(queue), snapshots(std::move(snapshots)), targets(std::move(targets)),
      configuration(configuration), environment(std::move(environment)),
      interrupt(std::move(interrupt)) {
    // Done in the body because monotonicNow() reads the `environment` member, which must be
    // initialised first. Both timers start from the same reading.
    window.start = monotonicNow();
    lastSnapshot = window.start;
}

EngineCore::~EngineCore() {
    teardown();
}

std::uint64_t EngineCore::monotonicNow() const {
    // A clock supplied by the environment replaces the steady clock entirely, so it has to count
    // in nanoseconds too.
    if (environment.monotonicNanos) {
        return environment.monotonicNanos();
    }
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

OpenedMedia EngineCore::open(const MediaUrl& url, double startAt, bool autoplay) {
    // Thrown outside the try block, so failOpen() does not run and a refused second open cannot
    // push the engine already in use into the failed phase.
    if (!machine.apply(PlaybackEvent::open())) {
        // This engine is already in use: refused without a snapshot.
        throw PlaybackError::cancelled();
    }
    publish();
    try {
        return openStreams(url, startAt, autoplay);
    } catch (...) {
        failOpen(std::current_exception());
        throw;
    }
}

OpenedMedia EngineCore::openStreams(const MediaUrl& url, double startAt, bool autoplay) {
    // Everything is built in locals first, so a throw before the hand-over below leaves the
    // members untouched. `opened` is declared ahead of both decoders and therefore destroyed after
    // them, as they borrow its streams.
    auto opened = std::make_unique<Demuxer>(url, interrupt);
    MediaInfo probed = MediaProbe::info(*opened);
    AVFormatContext* context = opened->context();
    // The start time has to be adopted before it is read: both decoders receive this one offset,
    // which keeps picture and sound on the same timeline.
    opened->adoptStartTime();
    const double startOffset = opened->startTime();
    std::vector<std::string> warnings;

    // Video: FFmpeg's best video stream, unless it is cover art.
    std::optional<int> videoIndex;
    const int bestVideo = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (bestVideo >= 0) {
        const StreamInfo* stream = findStream(probed, bestVideo);
        // Cover art leaves the index empty and no other video stream is looked for, so such a file
        // opens as audio only. A stream the probe does not list is still accepted.
        if (!(stream && stream->isAttachedPicture)) {
            videoIndex = bestVideo;
        }
    }

    // Audio: the first stream marked default, otherwise FFmpeg's best one (related to the
    // chosen video stream).
    std::optional<int> audioIndex;
    for (const auto& stream : probed.audioStreams()) {
        if (stream.isDefault) {
            audioIndex = stream.index;
            break;
        }
    }
    if (!audioIndex) {
        // The chosen video stream is passed as the related stream; -1 means there is none. A
        // negative result means that no audio stream was found.
        const int bestAudio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1,
                                                  videoIndex.value_or(-1), nullptr, 0);
        if (bestAudio >= 0) {
            audioIndex = bestAudio;
        }
    }

    std::unique_ptr<VideoDecoder> videoDecoder;
    if (videoIndex) {
        AVStream* stream = context->streams[*videoIndex];
        try {
            videoDecoder = std::make_unique<VideoDecoder>(stream, *videoIndex, startOffset,
                                                          configuration.preferHardwareDecoding);
        } catch (...) {
            // Logged only when hardware was preferred. Otherwise the second attempt makes the same
            // software request, and its own handler logs the failure.
            if (configuration.preferHardwareDecoding) {
                logCurrentException(LogCategory::engine, "opening the video decoder");
            }
            try {
                videoDecoder =
                    std::make_unique<VideoDecoder>(stream, *videoIndex, startOffset, false);
            } catch (...) {
                logCurrentException(LogCategory::engine, "opening the software video decoder");
                // Losing the video is not fatal yet. The warning reaches the caller only if an
                // audio decoder opens; without one, the throw below discards it.
                warnings.push_back("The video in this file (" + codecNameOf(probed, *videoIndex) +
                                   ") can’t be decoded. Playing audio only.");
            }
        }
    }

    std::unique_ptr<AudioDecoder> audioDecoder;
    if (audioIndex) {
        try {
            audioDecoder = std::make_unique<AudioDecoder>(context->streams[*audioIndex],
                                                          *audioIndex, startOffset);
        } catch (...) {
            logCurrentException(LogCategory::engine, "opening the audio decoder");
            warnings.push_back("The audio in this file (" + codecNameOf(probed, *audioIndex) +
                               ") can’t be decoded. Playing without sound.");
        }
    }

    // One working decoder is enough to play. With neither, the locals are released on the way out
    // and open() turns the error into the failed phase.
    if (!videoDecoder && !audioDecoder) {
        throw PlaybackError::noPlayableStreams(url.lastPathComponent());
    }

    // From here on the engine holds the file; a later failure leaves it in place until close.
    demuxer = std::move(opened);
    // `probed` is moved from here, so the code below must read `info`.
    info = std::move(probed);
    video = std::move(videoDecoder);
    audio = std::move(audioDecoder);

    readPacket = std::make_unique<ScratchPacket>();

    for (const auto& stream : info->subtitleStreams()) {
        // Only the first text-based stream marked default or forced is tried. The loop ends after
        // it even when enabling it failed, so no second choice is made.
        if (stream.subtitle && stream.subtitle->isTextBased &&
            (stream.isDefault || stream.isForced)) {
            try {
                enableEmbeddedSubtitles(stream.index);
            } catch (...) {
                // Subtitles are optional: the file plays without them.
                logCurrentException(LogCategory::engine, "opening the default subtitles");
            }
            break;
        }
    }

    updateActiveStreams();
    fillStaticStats();
    machine.apply(PlaybackEvent::opened());

    // Zero, negative and NaN start times all fail this test and start at zero. The seek needs the
    // demuxer and decoders already in their members, and it comes before play so that playback
    // begins at the requested position.
    if (startAt > 0) {
        performSeek(startAt, true);
    } else {
        EngineRender::setClock(targets, 0, 0);
    }
    if (autoplay) {
        machine.apply(PlaybackEvent::play());
    }
    // The pump runs as separate jobs on this same serial queue, so its first step cannot begin
    // until this request has returned.
    startPump();
    publish();

    OpenedMedia result;
    result.info = *info;
    // The indexes come from the decoders rather than from the selection above, so a stream whose
    // decoder failed to open is reported as absent.
    if (video) {
        result.videoStream = video->streamIndex();
    }
    if (audio) {
        result.audioStream = audio->streamIndex();
    }
    result.subtitle = subtitleSelection;
    result.warnings = std::move(warnings);
    return result;
}

// Releases nothing: if the failure came after the hand-over, the demuxer and decoders stay until
// close() or teardown().
void EngineCore::failOpen(const std::exception_ptr& error) {
    machine.apply(PlaybackEvent::fail(failureMessage(error)));
    publish();
}

void EngineCore::close() {
    // Raised before anything is released: the demuxer was opened with this flag, and a load of
    // external subtitles stops once it is set.
    interrupt->set();
    // Cancelled before the decoders go, so that no later pump step works on the members being
    // reset. Lanes are emptied next, then the decoders, and the demuxer last because its streams
    // are borrowed.
    cancelPump();
    EngineRender::stopClock(targets);
    EngineRender::flush(targets);
    videoLane.restart(0, std::nullopt);
    audioLane.restart(0, std::nullopt);
    video.reset();
    audio.reset();
    subtitleDecoder.reset();
    demuxer.reset();
    recentFrames.clear();
    // The closed phase must be published before the snapshot stream is finished, or its readers
    // would not receive it.
    machine.apply(PlaybackEvent::close());
    publish();
    snapshots->finish();
}

// Also runs after close(), since resetting an empty pointer does nothing. Unlike close() it leaves
// the state machine and render targets alone and publishes no last snapshot; it also frees the
// read packet and the capture helper.
void EngineCore::teardown() {
    cancelPump();
    snapshots->finish();
    // Held pictures and sound go before the decoders that made them; decoders borrow the
    // demuxer's streams: drop them before it.
    videoLane.restart(0, std::nullopt);
    audioLane.restart(0, std::nullopt);
    video.reset();
    audio.reset();
    subtitleDecoder.reset();
    readPacket.reset();
    demuxer.reset();
    recentFrames.clear();
    capture.reset();
}

} // namespace orvanto
