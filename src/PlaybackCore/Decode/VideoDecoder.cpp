#include "PlaybackCore/Decode/VideoDecoder.h"

#include "PlaybackCore/Decode/ColorTagging.h"
#include "PlaybackCore/Decode/FrameTime.h"
#include "PlaybackCore/Foundation/FFmpegCompat.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/Log.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvanto {

namespace {

// Used when a stream states no usable frame rate.
constexpr double kFallbackFrameDuration = 1.0 / 30.0;

// Unreferences the decoder's frame when a receive step leaves, whichever way.
struct FrameRelease {
    AVFrame* frame;
    ~FrameRelease() { av_frame_unref(frame); }
};

} // namespace

int VideoDecoder::threadsForWork(int width, int height, double framesPerSecond, int cores) {
    // Each frame thread costs CPU time of its own (its own context to keep in step, its own
    // tables through the caches, a wake-up per picture) and holds a picture (25 MB at 4K
    // 10-bit), so a stream gets about as many as its pixel rate needs: one per two 1080p30 of
    // pixels, at least two (a precise seek decodes up to a key-frame interval of pictures
    // before it shows one), at most six or the cores. Measured on 4K HEVC 10-bit played in
    // real time with eight cores: one thread decodes at 1.6 times real time; two cost about
    // 7 % less CPU time than four (and four 7 % less than nine), and a precise seek takes a
    // median 355 ms with two against 270 ms with four.
    const int most = std::clamp(cores, 1, 6);
    if (width <= 0 || height <= 0 || !(framesPerSecond > 0)) {
        return most; // unknown work: as many as may help
    }
    constexpr double kReference = 1920.0 * 1080.0 * 30.0; // pixels per second of 1080p30
    constexpr double kThreadsPerReference = 0.5;
    const double pixelRate = static_cast<double>(width) * height * framesPerSecond;
    const int wanted = static_cast<int>(std::ceil(kThreadsPerReference * pixelRate / kReference));
    return std::clamp(wanted, std::min(2, most), most);
}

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
    : framePool_(std::make_unique<DecoderFramePool>()),
      codec_(std::make_unique<CodecContext>(stream, streamIndex, preferHardware,
                                            CodecContext::Options{},
                                            CodecContext::Opening::deferred)),
      frame_(makeFrame()), startOffset_(startOffset),
      nominalFrameDuration_(nominalFrameDuration(stream->avg_frame_rate, stream->r_frame_rate)),
      sampleAspectRatio_(stream->codecpar->sample_aspect_ratio), timeBase_(stream->time_base),
      hdr_(streamHdrMetadata(stream)) {
    if (!frame_) {
        throw PlaybackError::outOfMemory();
    }
    framePool_->install(codec_->context());
    if (AVCodecContext* context = codec_->context(); context->thread_count > 1) {
        context->thread_count = threadsForWork(stream->codecpar->width, stream->codecpar->height,
                                               1.0 / nominalFrameDuration_, context->thread_count);
    }
    if (isFrameThreadedSoftware()) {
        const int mainThreads = codec_->context()->thread_count;
        const int steady = steadyThreadsForWork(stream->codecpar->width, stream->codecpar->height,
                                                1.0 / nominalFrameDuration_, mainThreads);
        steadyThreads_ = steady < mainThreads ? steady : 0;
    }
    makeStartupDecoder(stream, streamIndex);
    if (startup_) {
        // The frame threads start while the helper decodes the first picture. Until the
        // first send() nothing else touches the main decoder's context.
        threadCount_ = codec_->context()->thread_count;
        try {
            opening_ = std::async(std::launch::async, [this] { openMainDecoder(); });
            return;
        } catch (const std::system_error&) {
            // No thread to spare: open it here.
        }
    }
    codec_->open();
    threadCount_ = codec_->context()->thread_count;
}

VideoDecoder::~VideoDecoder() {
    if (opening_.valid()) {
        opening_.wait(); // the opening thread uses this decoder's members
    }
}

bool VideoDecoder::isFrameThreadedSoftware() const {
    const AVCodecContext* context = codec_->context();
    return !codec_->isHardwareAccelerated() && context->thread_count > 1 && context->codec &&
           (context->codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) &&
           (context->thread_type & FF_THREAD_FRAME);
}

void VideoDecoder::makeStartupDecoder(AVStream* stream, int streamIndex) {
    // Only a frame-threaded software decoder is slow to give its first picture.
    if (!isFrameThreadedSoftware()) {
        return;
    }
    try {
        startup_ = std::make_unique<CodecContext>(stream, streamIndex, /*preferHardware=*/false,
                                                  CodecContext::Options{{"threads", "1"}});
        framePool_->install(startup_->context());
    } catch (...) {
        logCurrentException(LogCategory::decode, "Start-up picture helper not made; the "
                                                 "decoder shows its first picture alone");
        startup_.reset(); // an optimisation only: the main decoder carries on alone
    }
}

void VideoDecoder::openMainDecoder() {
    try {
        codec_->open();
    } catch (...) {
        // Usually no threads could be started: the helper showed the codec opens alone.
        logCurrentException(LogCategory::decode,
                            "Threaded video decoder did not open; trying a single thread");
        try {
            replacement_ = std::make_unique<CodecContext>(codec_->stream(), codec_->streamIndex(),
                                                          /*preferHardware=*/false,
                                                          CodecContext::Options{{"threads", "1"}});
            framePool_->install(replacement_->context());
        } catch (...) {
            logCurrentException(LogCategory::decode, "Single-threaded video decoder did not open");
            openFailure_ = std::current_exception();
        }
    }
}

bool VideoDecoder::finishOpening() {
    if (opening_.valid()) {
        opening_.get();
        if (replacement_) {
            codec_ = std::move(replacement_);
            threadCount_ = 1;
            steadyThreads_ = 0; // as few threads already
        }
    }
    return !openFailure_;
}

CodecContext& VideoDecoder::codec() {
    if (!finishOpening()) {
        std::rethrow_exception(openFailure_);
    }
    return current();
}

bool VideoDecoder::send(const AVPacket* packet) {
    const bool firstPacket = opening_.valid();
    if (firstPacket && startup_ && !startupFed_) {
        // The helper decodes its picture while the main decoder's threads are starting.
        primeStartupDecoder(packet);
    }
    if (!finishOpening()) {
        startup_.reset();
        std::rethrow_exception(openFailure_); // each packet fails: the stream plays no picture
    }
    if (handover_ || (mayHandOver(packet) && startHandover(packet))) {
        const bool taken = sendDuringHandover(packet);
        packetsSinceFlush_ += taken ? 1 : 0;
        return taken;
    }
    // Frame-threaded decoders take this field with each packet they are given.
    AVCodecContext* context = current().context();
    context->skip_frame = mayDiscard(packet) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    const int status = avcodec_send_packet(context, packet);
    if (startup_ && !startupFed_) {
        if (status >= 0) {
            primeStartupDecoder(packet);
        } else {
            startup_.reset(); // both must see the same packets
        }
    }
    if (status == AVErr::again || status == AVErr::eof) {
        return false;
    }
    if (status < 0) {
        if (firstPacket) {
            startup_.reset(); // its picture came from a packet the main decoder refused
        }
        throw FFmpegError(status, "Decode video");
    }
    ++packetsSinceFlush_;
    return true;
}

bool VideoDecoder::mayDiscard(const AVPacket* packet) const {
    if (!skipBefore_ || !packet || packet->pts == avNoPTS) {
        return false;
    }
    const double tick = secondsPerTick(timeBase_);
    const double start = static_cast<double>(packet->pts) * tick - startOffset_;
    const double duration =
        std::max(packet->duration > 0 ? static_cast<double>(packet->duration) * tick : 0.0,
                 nominalFrameDuration_);
    return start + duration < *skipBefore_ - nominalFrameDuration_;
}

void VideoDecoder::primeStartupDecoder(const AVPacket* packet) {
    // Only a key frame decodes on its own. Draining right after it makes the helper return
    // the picture now instead of holding it back for reordering.
    if (!packet || !(packet->flags & AV_PKT_FLAG_KEY) ||
        avcodec_send_packet(startup_->context(), packet) < 0 ||
        avcodec_send_packet(startup_->context(), nullptr) < 0) {
        startup_.reset();
        return;
    }
    startupFed_ = true;
}

void VideoDecoder::sendEndOfStream() {
    if (sentEndOfStream_) {
        return;
    }
    sentEndOfStream_ = true;
    if (startup_ && !startupFed_) {
        startup_.reset();
    }
    if (!finishOpening()) {
        return; // receive() reports the end
    }
    if (handover_) {
        if (handover_->feedingPrevious) {
            handover_->feedingPrevious = false;
            avcodec_send_packet(current().context(), nullptr);
        }
        try {
            sendToNext(nullptr);
        } catch (...) {
            logCurrentException(LogCategory::decode, "Video decoder taking over not drained");
        }
        return;
    }
    // A decoder already at its end answers AVERROR_EOF; receive() reports the end either way.
    avcodec_send_packet(current().context(), nullptr);
}

void VideoDecoder::flush() {
    resetHandover(); // the main decoder catches up after the seek
    packetsSinceFlush_ = 0;
    if (!opening_.valid() && !openFailure_) {
        avcodec_flush_buffers(codec_->context()); // (still opening: it has had nothing yet)
    }
    sentEndOfStream_ = false;
    // The prediction belongs to the frames before the seek: a frame without a timestamp
    // after it starts the timeline afresh instead of continuing the old one.
    nextTime_.reset();
    if (startupFed_) {
        startup_.reset();
    }
    skippingRepeat_ = false;
    warmingUp_ = false;
    skipBefore_.reset();
}

std::optional<DecodedVideoFrame> VideoDecoder::receiveStartupPicture() {
    AVFrame* frame = frame_.get();
    const int status = avcodec_receive_frame(startup_->context(), frame);
    startup_.reset(); // one picture at most; the main decoder does the rest
    if (status < 0) {
        return std::nullopt; // nothing came of it: the main decoder's copy will show
    }
    FrameRelease release{frame};
    const std::optional<double> predicted = nextTime_;
    std::optional<DecodedVideoFrame> picture;
    try {
        picture = makePicture(frame);
    } catch (...) {
        logCurrentException(LogCategory::decode, "Start-up picture dropped; the decoder's own "
                                                 "copy follows");
        picture.reset(); // the main decoder's copy reports the failure, if it recurs
    }
    if (!picture) {
        nextTime_ = predicted;
        return std::nullopt;
    }
    startupTimestamp_ = frame->best_effort_timestamp;
    skippingRepeat_ = true;
    warmingUp_ = true;
    return picture;
}

bool VideoDecoder::repeatsStartupPicture(const AVFrame* frame) {
    if (!skippingRepeat_) {
        return false;
    }
    const std::int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp != avNoPTS && startupTimestamp_ != avNoPTS) {
        if (timestamp <= startupTimestamp_) {
            return true; // the same picture, or one before it that the helper never saw
        }
        skippingRepeat_ = false;
        return false;
    }
    // Without timestamps the main decoder's first picture is the start-up picture.
    skippingRepeat_ = false;
    return true;
}

std::optional<DecodedVideoFrame> VideoDecoder::makePicture(AVFrame* frame) {
    const std::int64_t ticks = compat::frameDuration(frame);
    const double duration =
        ticks >= 1 ? static_cast<double>(ticks) * secondsPerTick(timeBase_) : nominalFrameDuration_;
    const double time = frameStartTime(*frame, timeBase_, startOffset_, nextTime_);
    // Advanced before the picture is made, so a skipped frame still moves the prediction.
    nextTime_ = time + duration;

    if (!converter_) {
        converter_.emplace();
    }
    PixelBufferRef buffer = converter_->convert(frame);
    if (!buffer) {
        return std::nullopt;
    }
    ColorAttachments tags = colorAttachments(frame, sampleAspectRatio_);
    if (tags.masteringDisplay) {
        hdr_.masteringDisplay = tags.masteringDisplay;
    } else {
        tags.masteringDisplay = hdr_.masteringDisplay;
    }
    if (tags.contentLightLevel) {
        hdr_.contentLightLevel = tags.contentLightLevel;
    } else {
        tags.contentLightLevel = hdr_.contentLightLevel;
    }
    buffer->setAttachments(tags);
    return DecodedVideoFrame{std::move(buffer), time, duration};
}

DecodeStep<DecodedVideoFrame> VideoDecoder::receive() {
    if (opening_.valid()) {
        return DecodeStep<DecodedVideoFrame>::needsInput(); // no packet has been sent yet
    }
    if (startup_ && startupFed_) {
        if (std::optional<DecodedVideoFrame> picture = receiveStartupPicture()) {
            return DecodeStep<DecodedVideoFrame>::output(std::move(*picture));
        }
    }
    if (openFailure_) {
        return sentEndOfStream_ ? DecodeStep<DecodedVideoFrame>::endOfStream()
                                : DecodeStep<DecodedVideoFrame>::needsInput();
    }
    if (handover_) {
        if (std::optional<DecodeStep<DecodedVideoFrame>> step = receiveDuringHandover()) {
            return std::move(*step);
        }
    }
    for (;;) {
        AVFrame* frame = frame_.get();
        const int status = avcodec_receive_frame(current().context(), frame);
        if (status == AVErr::again) {
            return DecodeStep<DecodedVideoFrame>::needsInput();
        }
        warmingUp_ = false; // the main decoder has answered: it keeps up from here on
        if (status == AVErr::eof) {
            skippingRepeat_ = false;
            return DecodeStep<DecodedVideoFrame>::endOfStream();
        }
        if (status < 0) {
            throw FFmpegError(status, "Decode video");
        }
        FrameRelease release{frame};
        if (repeatsStartupPicture(frame) || repeatsPreviousPicture(frame)) {
            continue;
        }
        if (std::optional<DecodedVideoFrame> picture = makePicture(frame)) {
            return DecodeStep<DecodedVideoFrame>::output(std::move(*picture));
        }
    }
}

} // namespace orvanto
