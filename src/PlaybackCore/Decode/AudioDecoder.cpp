/*
 * Turns the packets of one audio stream into interleaved float stereo buffers stamped with a start
 * time and duration. A caller alternates send() and receive(); a received frame that has samples
 * goes through convert(), which lets configureResampler() keep or rebuild the resampler, converts
 * the samples and stamps the result. The resampler with its key, and the predicted start of the
 * next buffer, carry over from frame to frame, so flush() has to run after a seek.
 */
#include "PlaybackCore/Decode/AudioDecoder.h"

#include "PlaybackCore/Decode/FrameTime.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include <algorithm>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace orvanto {

namespace {

// Releases an AVChannelLayout's allocation (custom-order layouts) on every path.
struct ChannelLayoutGuard {
    // Zero-initialised, so the destructor has a valid layout to release even when nothing was
    // filled in.
    AVChannelLayout layout{};
    ChannelLayoutGuard() = default;
    // A copy would share the channel map pointer of a custom layout, and both destructors would
    // free it.
    ChannelLayoutGuard(const ChannelLayoutGuard&) = delete;
    ChannelLayoutGuard& operator=(const ChannelLayoutGuard&) = delete;
    ~ChannelLayoutGuard() { av_channel_layout_uninit(&layout); }
};

} // namespace

AudioDecoder::AudioDecoder(AVStream* stream, int streamIndex, double startOffset)
    : codec_(stream, streamIndex, /*preferHardware=*/false), frame_(makeFrame()),
      startOffset_(startOffset), timeBase_(stream->time_base) {
    if (!frame_) {
        throw PlaybackError::outOfMemory();
    }
}

bool AudioDecoder::send(const AVPacket* packet) {
    const int status = avcodec_send_packet(codec_.context(), packet);
    // The packet was not consumed in either case. After EAGAIN the caller has to keep it and send
    // it again once receive() has drained some frames.
    if (status == AVErr::again || status == AVErr::eof) {
        return false;
    }
    if (status < 0) {
        throw FFmpegError(status, "Decode audio");
    }
    return true;
}

void AudioDecoder::sendEndOfStream() {
    if (sentEndOfStream_) {
        return;
    }
    sentEndOfStream_ = true;
    // Draining cannot fail in a way the caller could act on: a decoder already at its end
    // answers AVERROR_EOF, and receive() reports the end either way.
    avcodec_send_packet(codec_.context(), nullptr);
}

void AudioDecoder::flush() {
    // This also takes the decoder out of its draining state, so packets are accepted again after
    // an end of stream.
    avcodec_flush_buffers(codec_.context());
    sentEndOfStream_ = false;
    // The prediction continues the old position and would mislead the timing of the first buffer
    // after a seek.
    nextTime_.reset();
    if (swr_) {
        // Re-initialising drops whatever the resampler still holds from before the seek; the
        // context keeps its configuration, so this cannot fail for lack of settings. Should
        // it fail anyway, the next buffer builds a fresh resampler.
        if (swr_init(swr_.get()) < 0) {
            swr_.reset();
            swrKey_.reset();
        }
    }
}

DecodeStep<DecodedAudio> AudioDecoder::receive() {
    for (;;) {
        AVFrame* frame = frame_.get();
        const int status = avcodec_receive_frame(codec_.context(), frame);
        if (status == AVErr::again) {
            return DecodeStep<DecodedAudio>::needsInput();
        }
        if (status == AVErr::eof) {
            return DecodeStep<DecodedAudio>::endOfStream();
        }
        if (status < 0) {
            throw FFmpegError(status, "Decode audio");
        }
        // Frames without samples carry no sound, and convert() divides by the sample rate, so a
        // rate of zero must not get through.
        if (frame->nb_samples < 1 || frame->sample_rate < 1) {
            av_frame_unref(frame);
            continue;
        }
        std::optional<DecodedAudio> decoded;
        // The frame object is reused, so its data is released on the throwing path too.
        try {
            decoded = convert(frame);
        } catch (...) {
            av_frame_unref(frame);
            throw;
        }
        av_frame_unref(frame);
        // A frame that yields no samples is not reported. The loop asks the decoder again, since
        // it may already hold further frames.
        if (decoded) {
            return DecodeStep<DecodedAudio>::output(std::move(*decoded));
        }
    }
}

// Leaves swr_ matching the frame's rate, format and channel count, or throws. An unchanged key
// keeps the resampler together with the samples it holds.
void AudioDecoder::configureResampler(const AVFrame* frame) {
    const ResamplerKey key{frame->sample_rate, frame->format, frame->ch_layout.nb_channels};
    if (swr_ && swrKey_ == key) {
        return;
    }
    // Dropped before the rebuild, so after a throw below swr_ is empty and the next frame tries
    // again, whatever swrKey_ still says.
    swr_.reset();

    ChannelLayoutGuard input;
    // An unspecified order gives only a channel count, so the default layout for that count is
    // assumed: 2 becomes stereo, and 0 is raised to 1, which is mono.
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0) {
        const int status = av_channel_layout_copy(&input.layout, &frame->ch_layout);
        if (status < 0) {
            throw FFmpegError(status, "Configure resampler");
        }
    } else {
        av_channel_layout_default(&input.layout, std::max(frame->ch_layout.nb_channels, 1));
    }
    ChannelLayoutGuard output;
    av_channel_layout_default(&output.layout, AudioSample::kChannels);

    SwrContext* swr = nullptr;
    // Input and output rates are the same, so only sample format and channel mix change. The
    // packed float format is what makes the output interleaved in a single plane.
    int status = swr_alloc_set_opts2(&swr, &output.layout, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                                     &input.layout, static_cast<AVSampleFormat>(frame->format),
                                     frame->sample_rate, 0, nullptr);
    SwrContextPtr owned(swr);
    if (status < 0 || !owned) {
        throw FFmpegError(status < 0 ? status : AVERROR(ENOMEM), "Configure resampler");
    }
    status = swr_init(owned.get());
    if (status < 0) {
        throw FFmpegError(status, "Start resampler");
    }
    // Resampler, key and rate are stored together, only once initialisation has succeeded.
    swr_ = std::move(owned);
    swrKey_ = key;
    outputSampleRate_ = frame->sample_rate;
    ++resamplerBuildCount_;
}

std::optional<DecodedAudio> AudioDecoder::convert(const AVFrame* frame) {
    configureResampler(frame);
    if (!swr_) {
        return std::nullopt;
    }
    // An upper bound in samples per channel, which includes what the resampler still holds from
    // earlier input.
    const int capacity = swr_get_out_samples(swr_.get(), frame->nb_samples);
    if (capacity <= 0) {
        return std::nullopt;
    }

    // The sample block is the one allocation per buffer: the resampler writes straight
    // into it, and shrinking it to the produced count keeps the same storage.
    AudioSample sample;
    try {
        // Counts per channel become floats here: a capacity of 1024 needs 2048 for stereo. The
        // cast comes first so the product is not computed in int.
        sample.samples.resize(static_cast<std::size_t>(capacity) * AudioSample::kChannels);
    } catch (const std::bad_alloc&) {
        throw PlaybackError::outOfMemory();
    }
    auto* out = reinterpret_cast<std::uint8_t*>(sample.samples.data());
    // extended_data is used because planar audio with more than eight channels has more planes
    // than frame->data can point to.
    const int produced =
        swr_convert(swr_.get(), &out, capacity,
                    const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (produced <= 0) {
        return std::nullopt;
    }
    sample.samples.resize(static_cast<std::size_t>(produced) * AudioSample::kChannels);

    const int rate = frame->sample_rate;
    // The prediction from the previous buffer goes in, and the one for the next comes out. With
    // 1024 samples produced at 48000 Hz, a buffer at 2.0 s lasts about 0.0213 s and predicts
    // 2.0213 s. The duration uses the produced count, so it matches the sound handed out.
    const double time = frameStartTime(*frame, timeBase_, startOffset_, nextTime_);
    const double duration = static_cast<double>(produced) / rate;
    nextTime_ = time + duration;

    sample.sampleRate = rate;
    sample.presentationTime = MediaTime::fromSeconds(time, rate);
    return DecodedAudio{std::move(sample), time, duration};
}

} // namespace orvanto
