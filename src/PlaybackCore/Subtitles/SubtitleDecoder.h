#pragma once
// Decodes the packets of one text subtitle stream into cues, and loads whole external
// subtitle files into a timeline. Used only on the engine's serial queue (or by the one
// request that loads a file).

#include "PlaybackCore/Foundation/CodecContext.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Subtitles/SubtitleCue.h"
#include "PlaybackCore/Subtitles/SubtitleTimeline.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

struct SubtitleDecodeResult {
    // Zero or one cue: the packet's texts joined by line feeds.
    std::vector<SubtitleCue> cues;
    // FFmpeg reported a decoding error for the packet.
    bool failed = false;

    bool operator==(const SubtitleDecodeResult&) const = default;
};

class SubtitleDecoder {
public:
    // Takes an opened decoder. `startOffset` (seconds) is subtracted from every packet time:
    // the container's start time for embedded streams, 0 for external files.
    SubtitleDecoder(std::unique_ptr<CodecContext> codec, double startOffset);
    // Opens a software decoder for `stream` (borrowed from a demuxer that must outlive this
    // object). Throws what CodecContext throws.
    SubtitleDecoder(AVStream* stream, int streamIndex, double startOffset,
                    const CodecContext::Options& options = {});
    SubtitleDecoder(const SubtitleDecoder&) = delete;
    SubtitleDecoder& operator=(const SubtitleDecoder&) = delete;

    const CodecContext& codec() const { return *codec_; }
    double startOffset() const { return startOffset_; }

    // Decodes one packet of this decoder's stream. Image rectangles contribute nothing; a
    // packet without a timestamp gives no cue.
    SubtitleDecodeResult decode(const AVPacket* packet);
    // Drops any state the decoder kept from earlier packets (after a seek).
    void flush();

    // Reads a whole subtitle file (SRT, ASS/SSA, WebVTT, anything FFmpeg reads as a subtitle
    // stream). When more than half of its packets fail to decode as UTF-8, it is read again
    // as "WINDOWS-1252". Throws PlaybackError (unreadable for a file over maximumFileBytes,
    // noPlayableStreams with the file name when it has no subtitle stream, cancelled once
    // `interrupt` is set from any thread, outOfMemory, or the demuxer's errors) or
    // FFmpegError. The result may be empty.
    static SubtitleTimeline loadFile(const MediaUrl& url,
                                     std::shared_ptr<InterruptFlag> interrupt = nullptr);
    // One reading pass with an optional "sub_charenc" encoding. Without an encoding, throws
    // decoderUnavailable("text") when more than half of the subtitle packets failed.
    static SubtitleTimeline loadFile(const MediaUrl& url,
                                     const std::optional<std::string>& encoding,
                                     std::shared_ptr<InterruptFlag> interrupt = nullptr);

    // Larger files are refused before reading: no subtitle file comes near it.
    static constexpr std::uintmax_t maximumFileBytes = 50 * 1024 * 1024;

    // Seconds a cue lasts when its packet says nothing usable about its end.
    static constexpr double fallbackCueDuration = 4;
    // The encoding of the second pass over a file that is not valid UTF-8.
    static constexpr const char* fallbackEncoding = "WINDOWS-1252";

private:
    std::unique_ptr<CodecContext> codec_;
    double startOffset_;
};

} // namespace orvanto
