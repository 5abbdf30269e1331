// Switching the decoded audio stream and the subtitles. Runs on the engine's queue.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EngineCore.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <set>

namespace orvanto {

namespace {

// The stream at `index`, or null when the index is out of range or the entry is missing.
AVStream* streamAt(const Demuxer& demuxer, int index) {
    const AVFormatContext* context = demuxer.context();
    if (index < 0 || static_cast<unsigned>(index) >= context->nb_streams) {
        return nullptr;
    }
    return context->streams[index];
}

} // namespace

void EngineCore::selectAudioStream(int streamIndex) {
    if (!demuxer) {
        return;
    }
    AVStream* stream = streamAt(*demuxer, streamIndex);
    if (!stream || (audio && audio->streamIndex() == streamIndex) || !stream->codecpar ||
        stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        return;
    }
    std::unique_ptr<AudioDecoder> replacement;
    try {
        replacement = std::make_unique<AudioDecoder>(stream, streamIndex, demuxer->startTime());
    } catch (...) {
        logFailure("opening the audio stream chosen"); // the old stream keeps playing
        ++stats.decodeErrors;
        return;
    }
    audio = std::move(replacement);
    fillStaticStats();
    updateActiveStreams();
    try {
        // Refill both pipelines so the new sound starts in step with the picture.
        performSeek(currentClock(), true);
    } catch (...) {
        logFailure("refilling after an audio switch");
    }
    publish();
}

void EngineCore::selectSubtitles(const SubtitleSelection& selection) {
    switch (selection.kind()) {
    case SubtitleSelection::Kind::embedded:
        try {
            enableEmbeddedSubtitles(selection.streamIndex());
        } catch (...) {
            logFailure("opening the subtitle stream chosen");
            return; // the selection stays as it was
        }
        try {
            // Read the new stream's cues near the current time again.
            performSeek(currentClock(), true);
        } catch (...) {
            logFailure("refilling after a subtitle switch");
        }
        break;
    case SubtitleSelection::Kind::external:
        if (!externalSubtitles) {
            return;
        }
        subtitleDecoder.reset();
        subtitleSelection = selection;
        break;
    case SubtitleSelection::Kind::off:
        subtitleDecoder.reset();
        subtitleSelection = SubtitleSelection::off();
        break;
    }
    updateActiveStreams();
    publish();
}

void EngineCore::enableEmbeddedSubtitles(int streamIndex) {
    AVStream* stream = demuxer ? streamAt(*demuxer, streamIndex) : nullptr;
    // A stream that is not a subtitle stream counts as missing: a subtitle decoder over a
    // picture or sound codec could never produce a cue.
    if (!stream || !stream->codecpar || stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
        throw PlaybackError::noPlayableStreams("subtitles");
    }
    auto decoder = std::make_unique<SubtitleDecoder>(stream, streamIndex, demuxer->startTime());
    subtitleDecoder = std::move(decoder);
    embeddedSubtitles = SubtitleTimeline();
    subtitleSelection = SubtitleSelection::embedded(streamIndex);
}

void EngineCore::loadExternalSubtitles(const MediaUrl& url,
                                       std::shared_ptr<InterruptFlag> loadInterrupt) {
    if (interrupt->isSet() || (loadInterrupt && loadInterrupt->isSet())) {
        throw PlaybackError::cancelled(); // closed, or a close is waiting behind this load
    }
    SubtitleTimeline timeline = SubtitleDecoder::loadFile(url, std::move(loadInterrupt));
    if (timeline.isEmpty()) {
        throw PlaybackError::noPlayableStreams(url.lastPathComponent());
    }
    externalSubtitles = std::move(timeline);
    subtitleDecoder.reset();
    subtitleSelection = SubtitleSelection::external(url.lastPathComponent());
    updateActiveStreams();
    publish();
}

void EngineCore::updateActiveStreams() {
    if (!demuxer) {
        return;
    }
    std::set<int> active;
    if (video) {
        active.insert(video->streamIndex());
    }
    if (audio) {
        active.insert(audio->streamIndex());
    }
    if (subtitleDecoder) {
        active.insert(subtitleDecoder->codec().streamIndex());
    }
    demuxer->setActiveStreams(active);
}

} // namespace orvanto
