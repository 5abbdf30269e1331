#include "PlaybackCore/Decode/VideoDecoder.h"

#include "PlaybackCore/Decode/ColorTagging.h"
#include "PlaybackCore/Foundation/FFmpegCompat.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

namespace orvanto {

namespace {

// Used when a stream states no usable frame rate.
constexpr double kFallbackFrameDuration = 1.0 / 30.0;

double secondsPerTick(AVRational timeBase) {
    return timeBase.den == 0 ? 0.0 : static_cast<double>(timeBase.num) / timeBase.den;
}

// Unreferences the decoder's frame when a receive step leaves, whichever way.
struct FrameRelease {
    AVFrame* frame;
    ~FrameRelease() { av_frame_unref(frame); }
};

} // namespace

double VideoDecoder::nominalFrameDuration(AVRational averageFrameRate, AVRational baseFrameRate) {
    if (averageFrameRate.num >= 1 && averageFrameRate.den >= 1) {
        return static_cast<double>(averageFrameRate.den) / averageFrameRate.num;
    }
    if (baseFrameRate.num >= 1 && baseFrameRate.den >= 1) {
        return static_cast<double>(baseFrameRate.den) / baseFrameRate.num;
    }
    return kFallbackFrameDuration;
}

VideoDecoder::VideoDecoder(AVStream* stream, int streamIndex, double startOffset,
                           bool preferHardware)
    : framePool_(std::make_unique<DecoderFramePool>()), codec_(stream, streamIndex, preferHardware),
      frame_(makeFrame()), startOffset_(startOffset),
      nominalFrameDuration_(nominalFrameDuration(stream->avg_frame_rate, stream->r_frame_rate)),
      sampleAspectRatio_(stream->codecpar->sample_aspect_ratio), timeBase_(stream->time_base) {
    if (!frame_) {
        throw PlaybackError::outOfMemory();
    }
    framePool_->install(codec_.context());
}

bool VideoDecoder::send(const AVPacket* packet) {
    const int status = avcodec_send_packet(codec_.context(), packet);
    if (status == AVErr::again || status == AVErr::eof) {
        return false;
    }
    if (status < 0) {
        throw FFmpegError(status, "Decode video");
    }
    return true;
}

void VideoDecoder::sendEndOfStream() {
    if (sentEndOfStream_) {
        return;
    }
    sentEndOfStream_ = true;
    // A decoder already at its end answers AVERROR_EOF; receive() reports the end either way.
    avcodec_send_packet(codec_.context(), nullptr);
}

void VideoDecoder::flush() {
    avcodec_flush_buffers(codec_.context());
    sentEndOfStream_ = false;
    // The prediction belongs to the frames before the seek: a frame without a timestamp
    // after it starts the timeline afresh instead of continuing the old one.
    nextTime_.reset();
}

DecodeStep<DecodedVideoFrame> VideoDecoder::receive() {
    for (;;) {
        AVFrame* frame = frame_.get();
        const int status = avcodec_receive_frame(codec_.context(), frame);
        if (status == AVErr::again) {
            return DecodeStep<DecodedVideoFrame>::needsInput();
        }
        if (status == AVErr::eof) {
            return DecodeStep<DecodedVideoFrame>::endOfStream();
        }
        if (status < 0) {
            throw FFmpegError(status, "Decode video");
        }
        FrameRelease release{frame};

        const std::int64_t ticks = compat::frameDuration(frame);
        const double duration = ticks >= 1 ? static_cast<double>(ticks) * secondsPerTick(timeBase_)
                                           : nominalFrameDuration_;
        double time = 0;
        if (frame->best_effort_timestamp != avNoPTS) {
            time = static_cast<double>(frame->best_effort_timestamp) * secondsPerTick(timeBase_) -
                   startOffset_;
        } else if (nextTime_) {
            time = *nextTime_;
        }
        // Advanced before the picture is made, so a skipped frame still moves the prediction.
        nextTime_ = time + duration;

        if (!converter_) {
            converter_.emplace();
        }
        PixelBufferRef buffer = converter_->convert(frame);
        if (!buffer) {
            continue;
        }
        applyColorAttachments(*buffer, frame, sampleAspectRatio_);
        return DecodeStep<DecodedVideoFrame>::output(
            DecodedVideoFrame{std::move(buffer), time, duration});
    }
}

} // namespace orvanto
