// The video decoder's hand-over from the main decoder, which catches up after a start or a
// seek with many frame threads, to the steady decoder, which plays on with few.

#include "PlaybackCore/Decode/VideoDecoder.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvanto {

namespace {

// Unreferences a frame when a receive step leaves, whichever way.
struct FrameRelease {
    AVFrame* frame;
    ~FrameRelease() { av_frame_unref(frame); }
};

} // namespace

int VideoDecoder::steadyThreadsForWork(int width, int height, double framesPerSecond,
                                       int mainThreads) {
    const int most = std::max(1, mainThreads);
    if (width <= 0 || height <= 0 || !(framesPerSecond > 0)) {
        return most; // unknown work: the main decoder's threads
    }
    constexpr double kReference = 1920.0 * 1080.0 * 60.0; // pixels per second of 1080p60
    const double pixelRate = static_cast<double>(width) * height * framesPerSecond;
    return std::clamp(static_cast<int>(std::ceil(pixelRate / kReference)), 1, most);
}

CodecContext& VideoDecoder::nextDecoder() {
    return handover_ && handover_->previousDrained ? current() : other();
}

bool VideoDecoder::mayHandOver(const AVPacket* packet) const {
    // Not before the main decoder has had a packet since the start or the seek: the key
    // frame a seek lands on starts the catch-up.
    const bool wanted = onSteady_ ? fellBehind_ : steadyThreads_ > 0 && !fellBehind_;
    return wanted && !handover_ && packet != nullptr && (packet->flags & AV_PKT_FLAG_KEY) != 0 &&
           packet->pts != avNoPTS && packetsSinceFlush_ > 0 && !startup_ && !warmingUp_ &&
           !skippingRepeat_ && !sentEndOfStream_ && !openFailure_;
}

bool VideoDecoder::startHandover(const AVPacket* key) {
    if (!steady_) {
        try {
            steady_ = std::make_unique<CodecContext>(
                codec_->stream(), codec_->streamIndex(), /*preferHardware=*/false,
                CodecContext::Options{{"threads", std::to_string(steadyThreads_)}});
            framePool_->install(steady_->context());
        } catch (...) {
            logCurrentException(LogCategory::decode,
                                "Steady video decoder not made; the main decoder plays on");
            steady_.reset();
            steadyThreads_ = 0;
            return false;
        }
    }
    handover_.emplace();
    handover_->keyTimestamp = key->pts;
    return true;
}

bool VideoDecoder::sendDuringHandover(const AVPacket* packet) {
    Handover& handover = *handover_;
    // The key frame and the pictures shown before it (timestamps up to the key frame's) may
    // refer to pictures only the previous decoder has; the first picture shown after it ends
    // the previous decoder's part.
    const bool upToKey =
        packet != nullptr && packet->pts != avNoPTS && packet->pts <= handover.keyTimestamp;
    if (handover.feedingPrevious && upToKey) {
        AVCodecContext* previous = current().context();
        previous->skip_frame = mayDiscard(packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        if (avcodec_send_packet(previous, packet) == AVErr::again) {
            return false; // its pictures first; the next decoder has not had this packet
        }
        // A packet it refuses is only missing from the pictures before the key frame.
    } else if (handover.feedingPrevious) {
        handover.feedingPrevious = false;
        avcodec_send_packet(current().context(), nullptr); // drained by receive()
    }
    sendToNext(packet);
    return true;
}

void VideoDecoder::sendToNext(const AVPacket* packet) {
    AVCodecContext* next = nextDecoder().context();
    next->skip_frame = mayDiscard(packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    for (;;) {
        const int status = avcodec_send_packet(next, packet);
        if (status != AVErr::again) {
            if (status < 0 && status != AVErr::eof) {
                throw FFmpegError(status, "Decode video");
            }
            return;
        }
        // Full while its pictures wait for the previous decoder's: they wait here instead.
        AVFramePtr ready = makeFrame();
        if (!ready) {
            throw PlaybackError::outOfMemory();
        }
        const int received = avcodec_receive_frame(next, ready.get());
        if (received < 0) {
            throw FFmpegError(received == AVErr::again ? status : received, "Decode video");
        }
        handover_->early.push_back(std::move(ready));
    }
}

std::optional<DecodeStep<DecodedVideoFrame>> VideoDecoder::receiveDuringHandover() {
    Handover& handover = *handover_;
    if (!handover.previousDrained) {
        AVFrame* frame = frame_.get();
        for (;;) {
            const int status = avcodec_receive_frame(current().context(), frame);
            if (status == AVErr::again && handover.feedingPrevious) {
                return DecodeStep<DecodedVideoFrame>::needsInput();
            }
            if (status == AVErr::eof || status == AVErr::again) {
                break; // (again once drained: it never took the end; nothing more comes)
            }
            if (status < 0) {
                throw FFmpegError(status, "Decode video");
            }
            FrameRelease release{frame};
            const std::int64_t timestamp = frame->best_effort_timestamp;
            if (timestamp != avNoPTS && timestamp < handover.keyTimestamp) {
                if (std::optional<DecodedVideoFrame> picture = makePicture(frame)) {
                    return DecodeStep<DecodedVideoFrame>::output(std::move(*picture));
                }
            }
            // The key frame (the next decoder gives it) or a picture of unknown time.
        }
        avcodec_flush_buffers(current().context()); // ready to take over again
        handover.previousDrained = true;
        onSteady_ = !onSteady_;
        repeatCut_ = handover.keyTimestamp;
    }
    while (!handover.early.empty()) {
        AVFramePtr early = std::move(handover.early.front());
        handover.early.pop_front();
        if (repeatsPreviousPicture(early.get())) {
            continue;
        }
        if (std::optional<DecodedVideoFrame> picture = makePicture(early.get())) {
            return DecodeStep<DecodedVideoFrame>::output(std::move(*picture));
        }
    }
    handover_.reset(); // the next decoder goes on alone
    return std::nullopt;
}

bool VideoDecoder::repeatsPreviousPicture(const AVFrame* frame) {
    if (!repeatCut_) {
        return false;
    }
    const std::int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp != avNoPTS && timestamp < *repeatCut_) {
        return true; // a leading picture the previous decoder gave (or this one cannot)
    }
    repeatCut_.reset();
    return false;
}

void VideoDecoder::resetHandover() {
    handover_.reset();
    repeatCut_.reset();
    if (steady_) {
        avcodec_flush_buffers(steady_->context());
    }
    onSteady_ = false;
}

} // namespace orvanto
