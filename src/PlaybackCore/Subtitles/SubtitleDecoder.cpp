/*
 * Turns subtitle packets into timed plain-text cues and reads whole subtitle files into a
 * timeline. decode() handles one packet: it works out start and end in seconds, then joins the
 * text of the packet's rectangles. The two-argument loadFile() checks the size and runs a reading
 * pass without an encoding; that pass counts failed packets and throws a particular error when too
 * many fail, which starts a second pass with the fallback encoding. Both passes share one
 * interrupt flag, so setting it cancels either.
 */
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Subtitles/SubtitleText.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace orvanto {
namespace {

// End display time FFmpeg uses for "until the next subtitle".
constexpr std::uint32_t unknownEndDisplayTime = 0xFFFFFFFF;

// Frees a decoded subtitle when it goes out of scope.
struct SubtitleGuard {
    // Borrowed: the guard frees what FFmpeg allocated inside the struct, while the struct itself
    // belongs to the caller.
    AVSubtitle* subtitle;
    ~SubtitleGuard() { avsubtitle_free(subtitle); }
};

// Returns an empty string for a null or empty text and for bitmaps, which decode() then skips.
std::string rectangleText(const AVSubtitleRect& rect) {
    switch (rect.type) {
    case SUBTITLE_TEXT:
        if (rect.text && *rect.text) {
            return SubtitleText::plainTextFromASSText(rect.text);
        }
        return {};
    case SUBTITLE_ASS:
        if (rect.ass && *rect.ass) {
            return SubtitleText::plainTextFromASSEvent(rect.ass);
        }
        return {};
    default: // bitmaps
        return {};
    }
}

} // namespace

SubtitleDecoder::SubtitleDecoder(std::unique_ptr<CodecContext> codec, double startOffset)
    : codec_(std::move(codec)), startOffset_(startOffset) {}

SubtitleDecoder::SubtitleDecoder(AVStream* stream, int streamIndex, double startOffset,
                                 const CodecContext::Options& options)
    : SubtitleDecoder(std::make_unique<CodecContext>(stream, streamIndex, false, options),
                      startOffset) {}

SubtitleDecodeResult SubtitleDecoder::decode(const AVPacket* packet) {
    AVSubtitle subtitle{};
    int gotSubtitle = 0;
    // FFmpeg 5.1 declares the packet non-const but does not change it.
    const int result = avcodec_decode_subtitle2(codec_->context(), &subtitle, &gotSubtitle,
                                                const_cast<AVPacket*>(packet));
    // Only this path sets the failed flag, which loadFile() counts; packets that merely give no
    // cue do not count as failures.
    if (result < 0) {
        return {{}, true};
    }
    if (!gotSubtitle) {
        return {};
    }
    SubtitleGuard guard{&subtitle};
    // Without a timestamp the cue has no place on the timeline.
    if (packet->pts == avNoPTS) {
        return {};
    }

    const double tb = secondsPerTick(codec_->stream()->time_base);
    // With a time base of 1/1000, pts 5000 and a start offset of 1, base is 4 s. Display times are
    // milliseconds relative to it, so a start display time of 500 gives 4.5 s.
    const double base = tb * static_cast<double>(packet->pts) - startOffset_;
    const double start = base + subtitle.start_display_time / 1000.0;
    double end;
    // Equal or reversed display times, including both zero, say nothing about the end. The
    // packet's duration is then counted from base, not from start: base 4 with 2000 ticks of
    // 1/1000 ends at 6.
    if (subtitle.start_display_time >= subtitle.end_display_time ||
        subtitle.end_display_time == unknownEndDisplayTime) {
        end = packet->duration >= 1 ? base + tb * static_cast<double>(packet->duration)
                                    : start + fallbackCueDuration;
    } else {
        end = base + subtitle.end_display_time / 1000.0;
    }

    std::string text;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        if (!subtitle.rects[i]) {
            continue;
        }
        std::string part = rectangleText(*subtitle.rects[i]);
        if (part.empty()) {
            continue;
        }
        // Separates only non-empty parts, so a skipped rectangle leaves no blank line.
        if (!text.empty()) {
            text += '\n';
        }
        text += part;
    }
    if (text.empty()) {
        return {};
    }
    // A late display start can pass the packet's end: start 7 with end 6 becomes 7 to 11. Written
    // as a negation so that a NaN also takes the fallback.
    if (!(end > start)) {
        end = start + fallbackCueDuration;
    }
    return {{SubtitleCue{start, end, std::move(text)}}, false};
}

void SubtitleDecoder::flush() {
    avcodec_flush_buffers(codec_->context());
}

SubtitleTimeline SubtitleDecoder::loadFile(const MediaUrl& url,
                                           std::shared_ptr<InterruptFlag> interrupt) {
    // Created here so that both passes below receive the same flag.
    if (!interrupt) {
        interrupt = std::make_shared<InterruptFlag>();
    }
    // A subtitle file is text: anything this large is another kind of file (a video picked
    // by mistake) and reading it would keep the engine busy for minutes.
    if (url.isFile()) {
        // The error_code overload does not throw; if the size cannot be read, the check is skipped
        // and opening the file decides.
        std::error_code error;
        const auto size = std::filesystem::file_size(url.path(), error);
        if (!error && size > maximumFileBytes) {
            throw PlaybackError::unreadable(url.lastPathComponent(),
                                            FFmpegError(AVERROR(EFBIG), "Open"));
        }
    }
    try {
        return loadFile(url, std::nullopt, interrupt);
    } catch (const PlaybackError& error) {
        // The name "text" is the signal from the pass without an encoding; every other error goes
        // on to the caller.
        if (error.kind() == PlaybackError::Kind::decoderUnavailable && error.name() == "text") {
            return loadFile(url, std::string(fallbackEncoding), interrupt);
        }
        throw;
    }
}

SubtitleTimeline SubtitleDecoder::loadFile(const MediaUrl& url,
                                           const std::optional<std::string>& encoding,
                                           std::shared_ptr<InterruptFlag> interrupt) {
    if (!interrupt) {
        interrupt = std::make_shared<InterruptFlag>();
    }
    Demuxer demuxer(url, interrupt);
    AVFormatContext* format = demuxer.context();

    const int index = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index < 0 || static_cast<unsigned>(index) >= format->nb_streams ||
        !format->streams[index]) {
        throw PlaybackError::noPlayableStreams(url.lastPathComponent());
    }

    CodecContext::Options options;
    // Left unset on the first pass, where text that is not valid UTF-8 shows up as failed packets.
    if (encoding) {
        options["sub_charenc"] = *encoding;
    }
    // Declared after the demuxer and so destroyed before it, as the borrowed stream requires.
    SubtitleDecoder decoder(format->streams[index], index, 0, options);

    AVPacketPtr packet = makePacket();
    if (!packet) {
        throw PlaybackError::outOfMemory();
    }

    SubtitleTimeline timeline;
    std::int64_t packetsRead = 0;
    std::int64_t packetsFailed = 0;
    // A negative result ends the loop, whether at the end of the file or on an error.
    while (av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            ++packetsRead;
            SubtitleDecodeResult result = decoder.decode(packet.get());
            if (result.failed) {
                ++packetsFailed;
            }
            for (auto& cue : result.cues) {
                timeline.insert(std::move(cue));
            }
        }
        // Releases the packet's data before the next read, also for packets of other streams.
        av_packet_unref(packet.get());
        if (interrupt->isSet()) {
            break;
        }
    }
    // Tested again because an interrupted read can end the loop without passing the check inside
    // it.
    if (interrupt->isSet()) {
        throw PlaybackError::cancelled(); // what was read so far is not the whole file
    }

    // Of 10 packets, 5 failures are accepted and 6 are not (10 < 12). A pass with an encoding
    // skips this test, so there is no third pass.
    if (!encoding && packetsRead > 0 && packetsRead < 2 * packetsFailed) {
        throw PlaybackError::decoderUnavailable("text");
    }
    return timeline;
}

} // namespace orvanto
