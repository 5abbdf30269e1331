// Subtitle decoding and loading on the generated fixture files (tests/fixtures/README.md).

#include "PlaybackCore/Foundation/Demuxer.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvanto {

void PrintTo(const SubtitleCue& cue, std::ostream* os);

namespace {

// ADD_FAILURE is used because FAIL cannot appear in a function that returns a value. After it the
// bare name is returned, so the test carries on and normally fails again when the file is opened.
// An empty variable is treated like one that is not set.
std::filesystem::path fixture(const std::string& name) {
    const char* folder = std::getenv("ORVANTO_FIXTURES");
    if (!folder || !*folder) {
        ADD_FAILURE() << "ORVANTO_FIXTURES is not set";
        return name;
    }
    return std::filesystem::path(folder) / name;
}

struct Expected {
    double start;
    double end;
    std::string text;
};

// A wrong count returns from this helper only, not from the calling test, so callers go on to
// their next case. The size check must come first because the loop indexes `actual`.
void expectCues(const std::vector<SubtitleCue>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-6) << "cue " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-6) << "cue " << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << "cue " << i;
    }
}

// These lists serve both the external files and the embedded streams, so a change to one affects
// both tests. The second and third cues here overlap from 2.0 to 2.5 on purpose;
// OverlappingCuesShowTogether relies on it.
const std::vector<Expected> srtCues = {
    {0.5, 1.5, "Hello, world."},
    {1.8, 3.0, "Second cue\non two lines"},
    {2.0, 2.5, "Overlapping cue"},
    {3.2, 4.5, "Italic and red"},
};
const std::vector<Expected> assCues = {
    {0.5, 1.5, "Bold start"},
    {1.8, 3.0, "Top line\nsecond line"},
    {3.2, 4.5, "Non breaking, with, commas"},
    {4.6, 4.9, "Karaoke"},
};
const std::vector<Expected> vttCues = {
    {0.5, 1.5, "Hello from WebVTT."},
    {1.8, 3.0, "Bold and italic"},
    {3.2, 4.5, "Voice span"},
};

TEST(SubtitleFixtures, ExternalFilesLoad) {
    struct Case {
        const char* file;
        std::vector<Expected> cues;
    };
    // Expected texts are UTF-8 whatever the encoding of the file, so the Latin-1 rows also check
    // the conversion.
    const Case cases[] = {
        {"subs.srt", srtCues},
        {"subs.ass", assCues},
        {"subs.vtt", vttCues},
        {"html-tags.srt",
         {{0.5, 1.5, "Hi there"},
          {1.6, 2.5, "bold under"},
          {2.6, 3.5, "1 < 2 and 3 <4"},
          {3.6, 4.5, "ASS tag in SRT"}}},
        {"latin1.srt",
         {{0.5, 1.5, "Caf\u00e9 cr\u00e8me"},
          {1.6, 2.5, "Gar\u00e7on, o\u00f9 est la for\u00eat ?"},
          {2.6, 3.5, "\u00c0 bient\u00f4t, No\u00ebl"},
          {3.6, 4.5, "Sch\u00f6ne Gr\u00fc\u00dfe"}}},
        // One packet in four fails as UTF-8: no retry, that line is lost.
        {"latin1-few-accents.srt",
         {{0.5, 1.5, "Plain one"}, {1.6, 2.5, "Plain two"}, {3.6, 4.5, "Plain four"}}},
        {"utf8-bom-crlf.srt",
         {{0.5, 1.5, "Caf\u00e9 cr\u00e8me"},
          {1.6, 2.5, "\u65e5\u672c\u8a9e\nsecond line"},
          {2.6, 3.5, "\u00dcn\u00efc\u00f6d\u00e9"}}},
        {"no-cues.vtt", {}},
        {"vobsub.idx", {}}, // bitmap subtitles give no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            // The temporary timeline lives until expectCues has returned, so its cues can be
            // passed on directly.
            expectCues(SubtitleDecoder::loadFile(MediaUrl::fromPath(fixture(c.file))).cues(),
                       c.cues);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(SubtitleFixtures, OverlappingCuesShowTogether) {
    const SubtitleTimeline timeline =
        SubtitleDecoder::loadFile(MediaUrl::fromPath(fixture("subs.srt")));
    // At 2.2 both the cue from 1.8 to 3.0 and the one from 2.0 to 2.5 are active and are joined by
    // a line feed, earlier start first. At 2.5 the shorter one is already gone because ends are
    // exclusive, and 1.6 lies in the gap between 1.5 and 1.8.
    EXPECT_EQ(timeline.text(2.2), "Second cue\non two lines\nOverlapping cue");
    EXPECT_EQ(timeline.text(2.5), "Second cue\non two lines");
    EXPECT_EQ(timeline.text(1.6), std::nullopt);
}

TEST(SubtitleFixtures, ManyCuesLoad) {
    const SubtitleTimeline timeline =
        SubtitleDecoder::loadFile(MediaUrl::fromPath(fixture("many-cues.srt")));
    ASSERT_EQ(timeline.cues().size(), 5000u);
    // The probes take cue n to start at 0.6 * (n - 1) seconds: cue 3000 at 1799.4, probed 0.2
    // later, and cue 5000 at 2999.4, probed at 2999.5. The two empty results fall after the end of
    // a cue.
    EXPECT_EQ(timeline.text(0.1), "Cue 1");
    EXPECT_EQ(timeline.text(0.55), std::nullopt);
    EXPECT_EQ(timeline.text(0.6 * 2999 + 0.2), "Cue 3000");
    EXPECT_EQ(timeline.text(2999.5), "Cue 5000");
    EXPECT_EQ(timeline.text(2999.9), std::nullopt);
}

TEST(SubtitleFixtures, EmptyFileCannotBeOpened) {
    try {
        SubtitleDecoder::loadFile(MediaUrl::fromPath(fixture("empty.srt")));
        ADD_FAILURE() << "no error";
    } catch (const PlaybackError& error) {
        EXPECT_EQ(error.kind(), PlaybackError::Kind::unreadable);
        EXPECT_EQ(error.name(), "empty.srt");
    }
}

// Decodes every packet of stream `index` as the engine does.
std::vector<SubtitleCue> decodeStream(const std::string& file, int index) {
    Demuxer demuxer(MediaUrl::fromPath(fixture(file)), std::make_shared<InterruptFlag>());
    EXPECT_LT(index, static_cast<int>(demuxer.context()->nb_streams));
    EXPECT_EQ(demuxer.context()->streams[index]->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
    SubtitleDecoder decoder(demuxer.context()->streams[index], index, demuxer.startTime());
    std::vector<SubtitleCue> cues;
    int packets = 0;
    AVPacketPtr packet = makePacket();
    // A negative result ends the loop both at the end of the file and on a read error.
    while (av_read_frame(demuxer.context(), packet.get()) >= 0) {
        // The file interleaves its streams, so packets of the others arrive here too and are
        // passed over.
        if (packet->stream_index == index) {
            ++packets;
            SubtitleDecodeResult result = decoder.decode(packet.get());
            // `packets` counts only this stream, so the message gives the packet's position within
            // it, starting at 1.
            EXPECT_FALSE(result.failed) << "packet " << packets;
            cues.insert(cues.end(), result.cues.begin(), result.cues.end());
        }
        // Runs for skipped packets as well: av_read_frame hands over a new reference each time,
        // and the old one would leak if it were not released.
        av_packet_unref(packet.get());
    }
    // Without this check a stream that delivered no packets would pass the dvdsub.mkv case, which
    // expects no cues.
    EXPECT_GT(packets, 0);
    return cues;
}

TEST(SubtitleFixtures, EmbeddedStreamsDecode) {
    struct Case {
        const char* file;
        int stream;
        std::vector<Expected> cues;
    };
    // MP4 timed text cannot overlap: the muxer ends the second cue where the third begins.
    std::vector<Expected> movText = srtCues;
    // Changes the copy only: the second cue becomes 1.8 to 2.0, ending where "Overlapping cue"
    // starts, and srtCues keeps its 3.0 for the other cases.
    movText[1].end = 2.0;
    const Case cases[] = {
        {"subs-srt-ass-vtt.mkv", 2, srtCues},
        {"subs-srt-ass-vtt.mkv", 3, assCues},
        {"subs-srt-ass-vtt.mkv", 4, vttCues},
        {"mov-text.mp4", 2, movText},
        {"dvdsub.mkv", 2, {}}, // bitmaps decode without error and give no text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " stream " + std::to_string(c.stream));
        try {
            // The cues are compared in packet order, with no timeline in between to sort them or
            // drop duplicates.
            expectCues(decodeStream(c.file, c.stream), c.cues);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

} // namespace
} // namespace orvanto
