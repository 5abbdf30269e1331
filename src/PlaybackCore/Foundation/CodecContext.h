#pragma once
// An opened decoder for one stream, in software or with a hardware device attached.
// Borrows the stream from a Demuxer that must outlive it.

#include "PlaybackCore/Foundation/FFmpegPtr.h"

#include <map>
#include <string>

namespace orvanto {

class CodecContext {
public:
    using Options = std::map<std::string, std::string>;

    enum class Opening {
        now,      // the constructor opens the decoder
        deferred, // open() does, possibly on another thread
    };

    // Throws PlaybackError noPlayableStreams / decoderUnavailable / outOfMemory, or
    // FFmpegError "Configure decoder" / "Open decoder". With preferHardware, a hardware
    // device (VA-API on Linux) is tried first and silently skipped when unavailable.
    CodecContext(AVStream* stream, int streamIndex, bool preferHardware,
                 const Options& options = {}, Opening opening = Opening::now);

    // Opens a context made with Opening::deferred; does nothing when it is open already.
    // Opening a frame-threaded decoder starts its threads, which takes a while: it may run
    // on another thread provided nothing else touches the context meanwhile. Throws
    // FFmpegError "Open decoder".
    void open();
    CodecContext(const CodecContext&) = delete;
    CodecContext& operator=(const CodecContext&) = delete;

    AVCodecContext* context() const { return context_.get(); }
    AVStream* stream() const { return stream_; }
    int streamIndex() const { return streamIndex_; }
    bool isHardwareAccelerated() const { return isHardwareAccelerated_; }
    // The codec's short name, or "unknown".
    const std::string& codecName() const { return codecName_; }

    // Software decoder threads for a machine with `activeCores` cores: clamped to 1…8.
    static int softwareThreadCount(int activeCores);
    // The number of processor cores this process may run on.
    static int activeProcessorCount();

private:
    AVCodecContextPtr context_;
    AVStream* stream_;
    int streamIndex_;
    bool isHardwareAccelerated_ = false;
    bool isOpen_ = false;
    std::string codecName_;
    Options options_; // kept for a deferred open
};

} // namespace orvanto
