#pragma once
// Decodes the packets of one video stream into display-ready pixel buffers (NV12, P010 or
// BGRA, range kept, colour tags attached), each with its time and duration in seconds on
// the file's timeline (container start time subtracted).
//
// Owning thread: the engine's queue (or the single task that owns it); not thread-safe.
// The stream is borrowed from a Demuxer that must outlive the decoder.

#include "MediaPlatform/PixelBuffer.h"
#include "PlaybackCore/Decode/DecodeStep.h"
#include "PlaybackCore/Decode/DecoderFramePool.h"
#include "PlaybackCore/Decode/PixelBufferConverter.h"
#include "PlaybackCore/Foundation/CodecContext.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <memory>
#include <optional>

namespace orvanto {

// One decoded picture; `time` and `duration` in seconds.
struct DecodedVideoFrame {
    PixelBufferRef pixelBuffer;
    double time = 0;
    double duration = 0;
};

class VideoDecoder {
public:
    // Opens a decoder for `stream` (with a hardware device when `preferHardware` and one is
    // available). `startOffset` is the container's start time in seconds, subtracted from
    // every timestamp. Throws what CodecContext throws, or PlaybackError outOfMemory.
    VideoDecoder(AVStream* stream, int streamIndex, double startOffset, bool preferHardware);
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Sends one packet. True when the decoder took it; false when it must first be drained
    // (AVERROR(EAGAIN)) or has already been sent the end of stream. Any other failure throws
    // FFmpegError "Decode video"; the decoder stays usable and takes the next packet.
    bool send(const AVPacket* packet);
    // Sends the end-of-stream signal (once) and sets sentEndOfStream().
    void sendEndOfStream();
    // The next picture, or needsInput / endOfStream. Throws FFmpegError "Decode video", or
    // PlaybackError decoderUnavailable("this pixel format") / outOfMemory from conversion;
    // the decoder stays usable and the next call goes on with the next frame. Frames that
    // give no picture (zero size, undescribed pixel format) are skipped.
    DecodeStep<DecodedVideoFrame> receive();
    // Drops every buffered packet and frame (after a seek), clears sentEndOfStream() and
    // the predicted time. The converter is kept.
    void flush();

    CodecContext& codec() { return codec_; }
    const CodecContext& codec() const { return codec_; }
    int streamIndex() const { return codec_.streamIndex(); }
    bool isHardwareAccelerated() const { return codec_.isHardwareAccelerated(); }
    double startOffset() const { return startOffset_; }
    // Seconds per frame for frames that carry no duration.
    double nominalFrameDuration() const { return nominalFrameDuration_; }
    // The stream's sample aspect ratio; used for frames without their own.
    AVRational sampleAspectRatio() const { return sampleAspectRatio_; }

    // Set once the end-of-stream signal was sent; cleared by flush().
    bool sentEndOfStream() const { return sentEndOfStream_; }
    void setSentEndOfStream(bool sent) { sentEndOfStream_ = sent; }
    // Time predicted for the next frame (previous time plus duration); absent before the
    // first frame and after flush().
    std::optional<double> nextTime() const { return nextTime_; }
    // The converter, once the first picture was made.
    const PixelBufferConverter* converter() const { return converter_ ? &*converter_ : nullptr; }

    // 1 / average frame rate when both terms are at least 1, else 1 / base frame rate under
    // the same test, else 1/30 s.
    static double nominalFrameDuration(AVRational averageFrameRate, AVRational baseFrameRate);

    // Picture memory of a software decoder; for tests.
    const DecoderFramePool& framePool() const { return *framePool_; }

private:
    // Declared before the codec context: its threads allocate through the pool until the
    // context is freed.
    std::unique_ptr<DecoderFramePool> framePool_;
    CodecContext codec_;
    AVFramePtr frame_;
    double startOffset_;
    double nominalFrameDuration_;
    AVRational sampleAspectRatio_;
    AVRational timeBase_;
    std::optional<PixelBufferConverter> converter_;
    std::optional<double> nextTime_;
    bool sentEndOfStream_ = false;
};

} // namespace orvanto
