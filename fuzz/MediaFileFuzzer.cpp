// Fuzz target: a whole media file held in memory is opened and probed through the real
// demuxer, described (the report text included), and its chosen picture and sound streams
// are decoded for a few seconds into pixel buffers and float sound, with the engine's
// timestamp rule applied to what comes out. Any crash, leak or undefined behaviour in our
// handling of what FFmpeg returns is a finding.

#include "PlaybackCore/Decode/AudioDecoder.h"
#include "PlaybackCore/Decode/VideoDecoder.h"
#include "PlaybackCore/Engine/EnginePolicy.h"
#include "PlaybackCore/Engine/TimelineGuard.h"
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Media/MediaProbe.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

using namespace orvanto;

// Enough to reach the decoders' handling of several frames while keeping each run short.
constexpr int packetLimit = 400;
constexpr double decodeSeconds = 3.0;
// Pictures larger than this are not decoded: the fuzzer would spend its time in allocation.
constexpr int maximumPixels = 4096 * 2304;

struct Streams {
    std::unique_ptr<VideoDecoder> video;
    std::unique_ptr<AudioDecoder> audio;
    TimelineGuard<int> videoTimeline;
    TimelineGuard<int> audioTimeline;
};

void openDecoders(Demuxer& demuxer, const MediaInfo& info, Streams& streams) {
    AVFormatContext* context = demuxer.context();
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters* parameters = context->streams[video]->codecpar;
        if (static_cast<std::int64_t>(parameters->width) * parameters->height <= maximumPixels) {
            try {
                streams.video = std::make_unique<VideoDecoder>(context->streams[video], video,
                                                               demuxer.startTime(), false);
            } catch (...) {
            }
        }
    }
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        try {
            streams.audio =
                std::make_unique<AudioDecoder>(context->streams[audio], audio, demuxer.startTime());
        } catch (...) {
        }
    }
    (void)info;
}

// Drains one decoder's ready output; false once it is past the decoding window.
template <class Decoder, class Output>
bool drain(Decoder& decoder, TimelineGuard<int>& timeline, std::optional<double> duration) {
    for (int i = 0; i < 64; ++i) {
        try {
            auto step = decoder.receive();
            if (!step.isOutput()) {
                return true;
            }
            Output& output = step.value();
            timeline.admit(0, output.time, output.time + output.duration, duration);
            if (output.time > decodeSeconds) {
                return false;
            }
        } catch (...) {
            // A decode or conversion failure: the decoder goes on with the next frame.
        }
    }
    return true;
}

void decode(Demuxer& demuxer, const MediaInfo& info, Streams& streams) {
    AVPacketPtr packet = makePacket();
    if (!packet) {
        return;
    }
    bool videoGoing = streams.video != nullptr;
    bool audioGoing = streams.audio != nullptr;
    for (int i = 0; i < packetLimit && (videoGoing || audioGoing); ++i) {
        const int status = demuxer.readPacket(packet.get());
        if (status < 0) {
            break;
        }
        try {
            if (videoGoing && packet->stream_index == streams.video->streamIndex()) {
                streams.video->send(packet.get());
                videoGoing = drain<VideoDecoder, DecodedVideoFrame>(
                    *streams.video, streams.videoTimeline, info.duration);
            } else if (audioGoing && packet->stream_index == streams.audio->streamIndex()) {
                streams.audio->send(packet.get());
                audioGoing = drain<AudioDecoder, DecodedAudio>(
                    *streams.audio, streams.audioTimeline, info.duration);
            }
        } catch (...) {
        }
        av_packet_unref(packet.get());
    }
    try {
        if (videoGoing) {
            streams.video->sendEndOfStream();
            drain<VideoDecoder, DecodedVideoFrame>(*streams.video, streams.videoTimeline,
                                                   info.duration);
        }
        if (audioGoing) {
            streams.audio->sendEndOfStream();
            drain<AudioDecoder, DecodedAudio>(*streams.audio, streams.audioTimeline, info.duration);
        }
    } catch (...) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<Demuxer> demuxer;
    try {
        demuxer = std::make_unique<Demuxer>(std::span<const std::uint8_t>(data, size),
                                            MediaUrl::fromPath("/fuzz/input"), nullptr);
    } catch (...) {
        return 0;
    }
    try {
        demuxer->adoptStartTime();
        const MediaInfo info = MediaProbe::info(*demuxer);
        (void)info.reportText();
        Streams streams;
        openDecoders(*demuxer, info, streams);
        decode(*demuxer, info, streams);
    } catch (...) {
    }
    return 0;
}
