/*
 * The tests decode text subtitles into cues with a start, an end and clean text. One group has
 * FFmpeg write small video files with embedded subtitles, then demuxes them and decodes the
 * packets of the first subtitle stream. The other group opens a tiny SubRip file only to get a
 * stream, and feeds the decoder packets filled in by hand, which gives exact control over bytes,
 * timestamp and duration.
 */
#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"
#include "SubtitleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvanto {

// Must stay in the namespace of SubtitleCue so that GoogleTest can find it; failures then show the
// cue's times and text.
void PrintTo(const SubtitleCue& cue, std::ostream* os) {
    *os << "[" << cue.start << ", " << cue.end << ") \"" << cue.text << "\"";
}

namespace {

using testing_support::quoted;
using testing_support::runFFmpeg;
using testing_support::TempFolder;

// The markup tags and the two-line cue are there so that tag removal and line breaks are tested
// along with the times.
const char* const threeCueSRT = "1\n00:00:01,000 --> 00:00:02,500\n<i>Hello</i>, world\n\n"
                                "2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n\n"
                                "3\n00:00:04,500 --> 00:00:05,250\n<b>Last</b> one\n\n";

const std::vector<SubtitleCue> threeCues = {
    {1, 2.5, "Hello, world"}, {3, 4, "Two\nlines"}, {4.5, 5.25, "Last one"}};

void expectCuesNear(const std::vector<SubtitleCue>& actual,
                    const std::vector<SubtitleCue>& expected) {
    // A fatal check ends only this helper, not the calling test. It's needed here because the loop
    // indexes both lists by the same number.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Times are computed as doubles from container ticks, so they may differ by up to a
        // microsecond; the text must match exactly.
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-6) << "cue " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-6) << "cue " << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << "cue " << i;
    }
}

int firstSubtitleStream(const Demuxer& demuxer) {
    for (unsigned i = 0; i < demuxer.context()->nb_streams; ++i) {
        if (demuxer.context()->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Decodes every packet of the first subtitle stream the way the engine does, with the
// container's start time as offset.
std::vector<SubtitleCue> decodeEmbedded(const std::filesystem::path& file,
                                        std::string* codecName = nullptr) {
    Demuxer demuxer(MediaUrl::fromPath(file), std::make_shared<InterruptFlag>());
    const int index = firstSubtitleStream(demuxer);
    // The index is checked without a fatal assertion, which a function with a return value can't
    // use; the explicit return then keeps -1 from being used as an index.
    EXPECT_GE(index, 0);
    if (index < 0) {
        return {};
    }
    // The stream belongs to the demuxer's context, so the demuxer has to stay alive while the
    // decoder is being set up from it.
    SubtitleDecoder decoder(demuxer.context()->streams[index], index, demuxer.startTime());
    if (codecName) {
        *codecName = avcodec_get_name(decoder.codec().context()->codec_id);
    }
    std::vector<SubtitleCue> cues;
    AVPacketPtr packet = makePacket();
    // Packets of the video stream arrive here as well and are skipped by index. Every packet is
    // unreferenced before the next read, since the same packet object is filled again.
    while (av_read_frame(demuxer.context(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            SubtitleDecodeResult result = decoder.decode(packet.get());
            EXPECT_FALSE(result.failed);
            cues.insert(cues.end(), result.cues.begin(), result.cues.end());
        }
        av_packet_unref(packet.get());
    }
    return cues;
}

TEST(SubtitleDecoder, DecodesEmbeddedTextStreams) {
    TempFolder folder;
    const auto srt = folder.write("in.srt", threeCueSRT);
    // The same three cues in ASS form: override blocks such as {\an8} must vanish, \N must become
    // a line break and \h a space, so that the expected list serves both formats.
    const auto ass = folder.write(
        "in.ass",
        "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,"
        "10,0\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\an8}Hello, world\n"
        "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Two\\Nlines\n"
        "Dialogue: 0,0:00:04.50,0:00:05.25,Default,,0,0,0,,{\\b1}Last{\\b0}\\hone\n");
    // Six seconds of small black video outlast the last cue, which ends at 5.25 s.
    const std::string video = "-f lavfi -i color=c=black:s=64x48:r=10:d=6 ";

    struct Case {
        const char* file;
        std::string arguments;
        const char* codec;
    };
    const Case cases[] = {
        {"srt.mkv", video + "-i " + quoted(srt) + " -c:v mpeg4 -c:s srt", "subrip"},
        {"ass.mkv", video + "-i " + quoted(ass) + " -c:v mpeg4 -c:s ass", "ass"},
        {"mov_text.mp4", video + "-i " + quoted(srt) + " -c:v mpeg4 -c:s mov_text", "mov_text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto output = folder.path() / c.file;
        // Stops the test if FFmpeg can't write the file, as there would be nothing to decode.
        ASSERT_TRUE(runFFmpeg(c.arguments + " " + quoted(output)));
        std::string codec;
        expectCuesNear(decodeEmbedded(output, &codec), threeCues);
        EXPECT_EQ(codec, c.codec);
    }
}

// Packets made by hand for a SubRip decoder on a stream with time base 1/1000.
class HandmadePackets : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = folder.write("one.srt", "1\n00:00:00,000 --> 00:00:01,000\nx\n\n");
        demuxer =
            std::make_unique<Demuxer>(MediaUrl::fromPath(file), std::make_shared<InterruptFlag>());
        // The cases rely on timestamps in milliseconds. If this fails, GoogleTest skips the test
        // body, so no case runs with a wrong unit.
        ASSERT_EQ(demuxer->context()->streams[0]->time_base.den, 1000);
    }

    SubtitleDecodeResult decode(const std::string& text, std::int64_t pts, std::int64_t duration,
                                double startOffset = 0) {
        // Each call gets its own decoder, so no state carries over from one case to the next.
        SubtitleDecoder decoder(demuxer->context()->streams[0], 0, startOffset);
        AVPacketPtr packet = makePacket();
        // The packet holds exactly the bytes of the text, without a terminating zero.
        EXPECT_EQ(av_new_packet(packet.get(), static_cast<int>(text.size())), 0);
        std::memcpy(packet->data, text.data(), text.size());
        packet->pts = pts;
        packet->dts = pts;
        packet->duration = duration;
        return decoder.decode(packet.get());
    }

    // Declared before the demuxer and therefore destroyed after it, so the demuxer is gone before
    // the folder that holds its file.
    TempFolder folder;
    std::unique_ptr<Demuxer> demuxer;
};

TEST_F(HandmadePackets, TimesComeFromThePacketAndItsDuration) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t pts;
        std::int64_t duration;
        double startOffset;
        SubtitleDecodeResult expected;
    };
    // The start is pts/1000 minus the offset, and the end adds the duration: 2000 with offset 1.5
    // and duration 500 gives 0.5 to 1. Without a duration the cue runs from 2 to 2 + 4 = 6. An
    // empty result with failed set to false means there was nothing to show, while undecodable
    // bytes set failed to true.
    const Case cases[] = {
        {"duration gives the end", "Hello", 2000, 1500, 0, {{{2, 3.5, "Hello"}}, false}},
        {"no duration: 4 seconds", "Hello", 2000, 0, 0, {{{2, 6, "Hello"}}, false}},
        {"start offset subtracted", "<i>Hi</i>", 2000, 500, 1.5, {{{0.5, 1, "Hi"}}, false}},
        {"no timestamp: no cue", "Hello", avNoPTS, 1000, 0, {{}, false}},
        {"nothing left after clean-up: no cue", "<i></i>{\\an8}", 1000, 1000, 0, {{}, false}},
        {"invalid UTF-8 fails", "caf\xe9", 1000, 1000, 0, {{}, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.text, c.pts, c.duration, c.startOffset), c.expected) << c.name;
    }
}

TEST_F(HandmadePackets, EncodingOptionReadsLegacyText) {
    // The option makes the decoder convert the text to UTF-8 first; without it, the byte E9 made
    // the last case above fail.
    SubtitleDecoder decoder(demuxer->context()->streams[0], 0, 0,
                            {{"sub_charenc", SubtitleDecoder::fallbackEncoding}});
    AVPacketPtr packet = makePacket();
    // Byte 80 is the euro sign in Windows-1252 but a control character in ISO 8859-1, so the
    // expected text also tells these two encodings apart.
    const std::string text = "caf\xe9 \x80";
    ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(text.size())), 0);
    std::memcpy(packet->data, text.data(), text.size());
    packet->pts = 0;
    packet->duration = 1000;
    const SubtitleDecodeResult result = decoder.decode(packet.get());
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.cues.size(), 1u);
    EXPECT_EQ(result.cues[0].text, "caf\xC3\xA9 \xE2\x82\xAC"); // "café €"
}

} // namespace
} // namespace orvanto
