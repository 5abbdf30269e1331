#pragma once
// Decodes the packets of one video stream into display-ready pixel buffers (NV12, P010 or
// BGRA, range kept, colour tags attached), each with its time and duration in seconds on
// the file's timeline (container start time subtracted).
//
// Start-up picture: a frame-threaded software decoder returns nothing until every one of its
// threads has been given a packet and has started (with eight threads, a few hundred
// milliseconds on a 1080p stream), so a freshly made decoder also decodes its first key
// frame alone on a single-threaded helper and returns that picture at once. The main decoder
// decodes the same packets; its copy of that picture is dropped, and isWarmingUp() tells the
// caller that the next pictures will come only once the main decoder has caught up.
// Opening the main decoder (starting its threads) takes tens of milliseconds too, so it
// opens on a thread of its own while the helper decodes; the first call that needs it waits.
//
// Catching up and playing on: the main decoder has the frame threads a seek's catch-up
// wants (it decodes up to a key-frame interval of pictures before one shows). Played in
// real time, fewer threads cost less CPU time for the same pictures, so at the first key
// frame after a start or a seek a software decoder hands over to a second, "steady" decoder
// with fewer threads, and a flush (a seek) gives the work back to the main decoder. The hand-
// over loses no picture: the key frame goes to both decoders, the main decoder is also given
// the pictures that show before the key frame (leading pictures, which may refer to pictures
// before it) and is then drained, and every picture before the key frame comes from the main
// decoder, the key frame and everything after it from the steady one. Should the steady
// decoder fall behind (fellBehind()), the work goes back to the main decoder the same way at
// the next key frame, for good.
//
// Owning thread: the engine's queue (or the single task that owns it); not thread-safe.
// The stream is borrowed from a Demuxer that must outlive the decoder.

#include "MediaPlatform/PixelBuffer.h"
#include "PlaybackCore/Decode/ColorTagging.h"
#include "PlaybackCore/Decode/DecodeStep.h"
#include "PlaybackCore/Decode/DecoderFramePool.h"
#include "PlaybackCore/Decode/PixelBufferConverter.h"
#include "PlaybackCore/Foundation/CodecContext.h"
#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>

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
    ~VideoDecoder();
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
    // the predicted time. The converter is kept. A start-up helper that has not been given a
    // packet yet is kept too (it then decodes the first key frame after the seek).
    void flush();
    // Frames that no other frame refers to and whose presentation ends before `target`
    // seconds (a precise seek's target) are not decoded at all: the engine would drop their
    // pictures anyway. Decided per packet from its timestamp and duration, with a frame to
    // spare; packets without a timestamp are decoded. Empty: decode every frame. Cleared by
    // flush().
    void skipUnreferencedBefore(std::optional<double> target) { skipBefore_ = target; }
    // A picture came too late to be shown: the main decoder takes the work back at the next
    // key frame and keeps it (no more hand-overs to the steady decoder).
    void fellBehind() { fellBehind_ = true; }

    // True from the start-up picture until the main decoder returns its first frame, reaches
    // its end, fails or is flushed: the decoder has shown a picture but cannot yet keep up
    // with playback.
    bool isWarmingUp() const { return warmingUp_; }

    // The decoder that decodes now: the main decoder, once it is open (waits for it; throws
    // FFmpegError "Open decoder" when it could not be opened even single-threaded), or the
    // steady decoder once it has taken over.
    CodecContext& codec();
    // Fixed when the decoder is made: safe to ask while the main decoder opens.
    int streamIndex() const { return codec_->streamIndex(); }
    bool isHardwareAccelerated() const { return codec_->isHardwareAccelerated(); }
    const std::string& codecName() const { return codec_->codecName(); }
    // Decoder threads of the decoder that decodes now.
    int threadCount() const { return onSteady_ ? steadyThreads_ : threadCount_; }
    // Threads the steady decoder plays on; 0 when the main decoder plays throughout.
    int steadyThreadCount() const { return steadyThreads_; }
    // True while the steady decoder decodes (a hand-over done, no flush since).
    bool isOnSteadyDecoder() const { return onSteady_; }
    // What decodes now, for the statistics: the main decoder's context once its opening was
    // taken up (after a fallback, the replacement's), or the steady decoder's; null while
    // the main decoder may still be opening. Its pixel format tells whether hardware
    // decoding fell back to software.
    const AVCodecContext* decodingContext() const {
        if (onSteady_) {
            return steady_->context();
        }
        return opening_.valid() ? nullptr : codec_->context();
    }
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

    // Frame threads for a software decoder of `width` × `height` pictures at `framesPerSecond`
    // with `cores` cores to run on: about one per two 1080p30 worth of pixels, at least two and
    // at most min(cores, 6). More threads than the work needs cost CPU time (each hand-over
    // between threads wakes one) and memory (each holds pictures) without playing better.
    static int threadsForWork(int width, int height, double framesPerSecond, int cores);
    // Frame threads of the steady decoder for the same work, given the main decoder's: one
    // per 1080p60 of pixels, at least one, at most `mainThreads`. (One thread decodes 4K HEVC
    // 10-bit at only 1.6 times real time on a 2020s desktop core, too little to absorb its
    // slowest pictures without a late one now and then; a 1080p stream it decodes many times
    // over.)
    static int steadyThreadsForWork(int width, int height, double framesPerSecond, int mainThreads);

    // 1 / average frame rate when both terms are at least 1, else 1 / base frame rate under
    // the same test, else 1/30 s.
    static double nominalFrameDuration(AVRational averageFrameRate, AVRational baseFrameRate);

    // Picture memory of a software decoder; for tests.
    const DecoderFramePool& framePool() const { return *framePool_; }

    // True while the start-up helper exists (made, not yet spent or dropped); for tests.
    bool hasStartupDecoder() const { return startup_ != nullptr; }

private:
    // Time, duration and picture of a decoded frame; none when it gives no picture.
    std::optional<DecodedVideoFrame> makePicture(AVFrame* frame);
    void makeStartupDecoder(AVStream* stream, int streamIndex);
    // Runs on the opening thread: opens the main decoder, or a single-threaded replacement
    // when its threads cannot be started.
    void openMainDecoder();
    // Waits for the opening thread (once) and takes its result; false when no main decoder
    // could be opened.
    bool finishOpening();
    // Gives the start-up helper its one packet (the first one the main decoder accepted).
    void primeStartupDecoder(const AVPacket* packet);
    // The start-up picture, once; the helper is dropped whatever it answers.
    std::optional<DecodedVideoFrame> receiveStartupPicture();
    // Whether the main decoder may leave out `packet`'s frame if nothing refers to it.
    bool mayDiscard(const AVPacket* packet) const;
    // A software decoder with frame threads (as made, before it opens).
    bool isFrameThreadedSoftware() const;
    // True for a main-decoder frame that repeats the start-up picture (or precedes it).
    bool repeatsStartupPicture(const AVFrame* frame);

    // Hand-overs between the main and the steady decoder (VideoDecoderHandover.cpp).
    CodecContext& current() { return onSteady_ ? *steady_ : *codec_; }
    CodecContext& other() { return onSteady_ ? *codec_ : *steady_; }
    // The decoder a running hand-over goes to.
    CodecContext& nextDecoder();
    // Whether `packet` is the key frame to hand over at.
    bool mayHandOver(const AVPacket* packet) const;
    // Starts the hand-over at `key` (makes the steady decoder the first time); false when
    // the steady decoder cannot be made, which ends hand-overs for this decoder.
    bool startHandover(const AVPacket* key);
    // send() while the hand-over runs.
    bool sendDuringHandover(const AVPacket* packet);
    // Gives `packet` (null: the end) to the decoder taking over, first taking the pictures
    // it has ready when it must be drained to take more.
    void sendToNext(const AVPacket* packet);
    // receive() while the hand-over runs: the previous decoder's last pictures, then the next
    // decoder's early ones; empty once they are all given and the next decoder goes on.
    std::optional<DecodeStep<DecodedVideoFrame>> receiveDuringHandover();
    // Whether a frame of the decoder that took over repeats a picture the previous one gave.
    bool repeatsPreviousPicture(const AVFrame* frame);
    // Back to the main decoder (a flush): the steady decoder is flushed and kept.
    void resetHandover();

    // Declared before the codec contexts: their threads allocate through the pool until the
    // contexts are freed.
    std::unique_ptr<DecoderFramePool> framePool_;
    std::unique_ptr<CodecContext> codec_;
    // While the main decoder opens in the background: the opening thread's result, read
    // only after the engine's side has waited for it.
    std::future<void> opening_;
    std::unique_ptr<CodecContext> replacement_;
    std::exception_ptr openFailure_;
    // Single-threaded helper for the first picture; absent when the main decoder is not
    // frame-threaded, and dropped after its one picture.
    std::unique_ptr<CodecContext> startup_;
    bool startupFed_ = false;
    // A start-up picture was returned and its copy from the main decoder is still to come.
    bool skippingRepeat_ = false;
    std::int64_t startupTimestamp_ = 0; // its best-effort timestamp (may be avNoPTS)
    bool warmingUp_ = false;
    std::optional<double> skipBefore_; // see skipUnreferencedBefore()
    AVFramePtr frame_;
    int threadCount_ = 1;
    double startOffset_;
    double nominalFrameDuration_;
    AVRational sampleAspectRatio_;
    AVRational timeBase_;
    // HDR light levels of the stream: first what the container states, then the latest a
    // picture carried; they tag every picture that carries none of its own.
    HdrMetadata hdr_;
    std::optional<PixelBufferConverter> converter_;
    std::optional<double> nextTime_;
    bool sentEndOfStream_ = false;

    // The steady decoder (made at the first hand-over) and its thread count; 0 threads: no
    // hand-over for this stream (hardware, not frame-threaded, or as few threads already).
    std::unique_ptr<CodecContext> steady_;
    int steadyThreads_ = 0;
    bool onSteady_ = false;
    bool fellBehind_ = false; // see fellBehind()
    // Packets the decoder took since it was made or flushed.
    std::int64_t packetsSinceFlush_ = 0;
    struct Handover {
        std::int64_t keyTimestamp = 0; // the key frame's pts: the cut between the two
        bool feedingPrevious = true;   // the previous decoder still takes leading pictures
        bool previousDrained = false;  // its last picture given: current() is the next one
        std::deque<AVFramePtr> early;  // the next decoder's frames taken before their turn
    };
    std::optional<Handover> handover_;
    // Until the decoder that took over gives its key-frame picture: the cut, before which
    // its frames repeat what the previous decoder gave.
    std::optional<std::int64_t> repeatCut_;
};

} // namespace orvanto
