#pragma once
// Decodes the packets of one audio stream into interleaved 32-bit float stereo at the
// stream's own sample rate, whatever the source's sample format and channel layout.
//
// Owning thread: the engine's queue (or the single task that owns it); not thread-safe.
// The stream is borrowed from a Demuxer that must outlive the decoder.

#include "MediaPlatform/MediaSamples.h"
#include "PlaybackCore/Decode/DecodeStep.h"
#include "PlaybackCore/Foundation/CodecContext.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <cstdint>
#include <optional>

namespace orvanto {

// One buffer of decoded sound. `time` and `duration` are seconds on the file's timeline
// (container start time subtracted); `sampleBuffer.presentationTime` is `time` at the
// timescale of the sample rate.
struct DecodedAudio {
    AudioSample sampleBuffer;
    double time = 0;
    double duration = 0;
};

class AudioDecoder {
public:
    // Opens a software decoder for `stream`. `startOffset` is the container's start time in
    // seconds, subtracted from every timestamp. Throws what CodecContext throws, or
    // PlaybackError outOfMemory.
    AudioDecoder(AVStream* stream, int streamIndex, double startOffset);
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Sends one packet. True when the decoder took it; false when it must first be drained
    // (AVERROR(EAGAIN)) or has already been sent the end of stream. Any other failure throws
    // FFmpegError "Decode audio"; the decoder stays usable and takes the next packet.
    bool send(const AVPacket* packet);
    // Sends the end-of-stream signal (once) and sets sentEndOfStream().
    void sendEndOfStream();
    // The next buffer, or needsInput / endOfStream. Throws FFmpegError "Decode audio",
    // "Configure resampler" or "Start resampler", or PlaybackError outOfMemory; the decoder
    // stays usable and the next call goes on with the next frame.
    DecodeStep<DecodedAudio> receive();
    // Drops every buffered packet and frame (after a seek), clears sentEndOfStream() and the
    // predicted time, and re-initialises the resampler so that no sample from before the
    // seek comes out after it. The resampler's configuration is kept.
    void flush();

    CodecContext& codec() { return codec_; }
    const CodecContext& codec() const { return codec_; }
    int streamIndex() const { return codec_.streamIndex(); }
    double startOffset() const { return startOffset_; }

    // Set once the end-of-stream signal was sent; cleared by flush().
    bool sentEndOfStream() const { return sentEndOfStream_; }
    void setSentEndOfStream(bool sent) { sentEndOfStream_ = sent; }

    // Time predicted for the next buffer (previous time plus duration); absent before the
    // first buffer and after flush().
    std::optional<double> nextTime() const { return nextTime_; }
    // Sample rate of the last resampler set-up (0 before the first buffer).
    int outputSampleRate() const { return outputSampleRate_; }
    // How many times a resampler was built: 1 for a stream of constant rate, format and
    // channel count. For statistics and tests.
    int resamplerBuildCount() const { return resamplerBuildCount_; }

private:
    struct ResamplerKey {
        std::int32_t rate = 0;
        std::int32_t format = 0;
        std::int32_t channels = 0;
        bool operator==(const ResamplerKey&) const = default;
    };

    void configureResampler(const AVFrame* frame);
    std::optional<DecodedAudio> convert(const AVFrame* frame);

    CodecContext codec_;
    AVFramePtr frame_;
    double startOffset_;
    AVRational timeBase_;
    SwrContextPtr swr_;
    std::optional<ResamplerKey> swrKey_;
    std::optional<double> nextTime_;
    bool sentEndOfStream_ = false;
    int outputSampleRate_ = 0;
    int resamplerBuildCount_ = 0;
};

} // namespace orvanto
