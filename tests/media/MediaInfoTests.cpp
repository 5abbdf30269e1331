/*
 * Builds media descriptions in memory and checks what the model derives from them: enum text, tag
 * identity, display size, resolution class, menu labels, filtered stream lists, the title and
 * equality. No media file is opened. The helper stream makes a bare StreamInfo, audioStream and
 * subtitleStream add the details of their kind, and tests then set extra fields such as language
 * or title. Expected labels use the same codec, channel and language wording as the formatting
 * tests, so a change of wording there is likely to show here too.
 */
#include "PlaybackCore/Media/MediaInfo.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvanto {
namespace {

// Fields not set here keep the defaults of StreamInfo, so a test has to set language, title or
// details itself when it needs them.
StreamInfo stream(int index, StreamKind kind, std::string codec) {
    StreamInfo s;
    s.index = index;
    s.kind = kind;
    s.codecName = std::move(codec);
    return s;
}

StreamInfo audioStream(int index, std::string codec, int channels) {
    StreamInfo s = stream(index, StreamKind::audio, std::move(codec));
    // The values are positional: sample rate, channel count, layout, sample format, bits per
    // sample. The layout stays empty, so "stereo" or "5.1" in a label can only come from the
    // channel count.
    s.audio = AudioDetails{48000, channels, std::nullopt, "fltp", std::nullopt};
    return s;
}

StreamInfo subtitleStream(int index, std::string codec, bool text) {
    StreamInfo s = stream(index, StreamKind::subtitle, std::move(codec));
    // A false flag is what adds "image-based" to the menu label.
    s.subtitle = SubtitleDetails{text};
    return s;
}

TEST(StreamKindAndDynamicRange, RawValuesRoundTripAndUnknownTextGivesNothing) {
    // The kinds are listed by hand, so a new enumerator is only covered once it is added here.
    for (auto kind : {StreamKind::video, StreamKind::audio, StreamKind::subtitle,
                      StreamKind::attachment, StreamKind::data, StreamKind::unknown}) {
        EXPECT_EQ(streamKindFromRawValue(rawValue(kind)), kind);
    }
    EXPECT_EQ(rawValue(StreamKind::attachment), "attachment");
    EXPECT_EQ(capitalizedName(StreamKind::subtitle), "Subtitle");
    // Raw values are matched with case, so the capitalised form meant for display does not parse
    // back.
    EXPECT_EQ(streamKindFromRawValue("Video"), std::nullopt);
    EXPECT_EQ(streamKindFromRawValue(""), std::nullopt);

    for (auto range :
         {DynamicRange::sdr, DynamicRange::hdr10, DynamicRange::hlg, DynamicRange::dolbyVision}) {
        EXPECT_EQ(dynamicRangeFromRawValue(rawValue(range)), range);
        EXPECT_EQ(isHDR(range), range != DynamicRange::sdr);
    }
    EXPECT_EQ(rawValue(DynamicRange::dolbyVision), "Dolby Vision");
    // The enumerator's spelling is not its raw text, so it gives nothing.
    EXPECT_EQ(dynamicRangeFromRawValue("hdr10"), std::nullopt);
}

TEST(MetadataTag, IsTheSameTagOnlyWhenKeyAndValueMatch) {
    // Keys compare with case here, so "Title" and "title" are different tags and only the exact
    // repeat collapses: four entries, three left. MediaInfo::title, in contrast, ignores case.
    std::unordered_set<MetadataTag> tags{
        {"title", "A"}, {"title", "A"}, {"Title", "A"}, {"title", "B"}};
    EXPECT_EQ(tags.size(), 3u);
}

TEST(VideoDetails, DisplaySizeAndResolutionClass) {
    struct Case {
        int width, height;
        double sar;
        int rotation;
        DisplaySize size;
        const char* resolutionClass;
    };
    // The pixel ratio widens the stored width before a quarter turn swaps the sides: 720×576 at
    // ratio 2 becomes 1440×576, then 576×1440. A ratio of zero or below counts as 1. The class of
    // that row is "720p", which fits the turned size without the ratio, 576×720; a height of 1440
    // would give "1440p". Width alone can be enough for 4K, as 3800×100 shows.
    const Case cases[] = {
        {1920, 1080, 1, 0, {1920, 1080}, "1080p"},
        {1080, 1920, 1, 90, {1920, 1080}, "1080p"},
        {1080, 1920, 1, 0, {1080, 1920}, "1440p"},
        {1080, 1920, 1, 270, {1920, 1080}, "1080p"},
        {1920, 1080, 1, 180, {1920, 1080}, "1080p"},
        {720, 576, 16.0 / 15.0, 0, {768, 576}, "SD"},
        {720, 480, 0, 0, {720, 480}, "SD"},
        {720, 480, -2, 0, {720, 480}, "SD"},
        {1440, 1080, 4.0 / 3.0, 0, {1920, 1080}, "1080p"},
        {720, 576, 2, 90, {576, 1440}, "720p"},
        {3840, 1600, 1, 0, {3840, 1600}, "4K"},
        {3840, 2160, 1, 0, {3840, 2160}, "4K"},
        {3800, 100, 1, 0, {3800, 100}, "4K"},
        {7680, 4320, 1, 0, {7680, 4320}, "8K"},
        {4320, 7680, 1, 90, {7680, 4320}, "8K"},
        {2560, 1440, 1, 0, {2560, 1440}, "1440p"},
        {1920, 800, 1, 0, {1920, 800}, "720p"},
        {1280, 720, 1, 0, {1280, 720}, "720p"},
        {1280, 699, 1, 0, {1280, 699}, "SD"},
        {0, 0, 1, 0, {0, 0}, "SD"},
    };
    for (const auto& c : cases) {
        VideoDetails video;
        video.width = c.width;
        video.height = c.height;
        video.sampleAspectRatio = c.sar;
        video.rotation = c.rotation;
        EXPECT_EQ(video.displaySize(), c.size)
            << c.width << "x" << c.height << " sar " << c.sar << " rot " << c.rotation;
        EXPECT_EQ(video.resolutionClass(), c.resolutionClass)
            << c.width << "x" << c.height << " rot " << c.rotation;
    }
}

TEST(StreamInfo, MenuLabel) {
    StreamInfo commentary = audioStream(1, "aac", 2);
    commentary.language = "eng";
    commentary.title = "Commentary";

    // A title that only repeats the language name is left out, which avoids "English — English".
    StreamInfo titleIsLanguage = audioStream(1, "aac", 2);
    titleIsLanguage.language = "eng";
    titleIsLanguage.title = "English";

    // An empty title counts as no title, so the label falls back to the kind and number.
    StreamInfo emptyTitle = audioStream(2, "ac3", 6);
    emptyTitle.title = "";

    StreamInfo unknownLanguage = audioStream(3, "opus", 1);
    unknownLanguage.language = "xyz";

    StreamInfo frenchForced = subtitleStream(4, "subrip", true);
    frenchForced.language = "fre";
    frenchForced.title = "Forced";

    StreamInfo onlyTitle = audioStream(5, "pcm_s16le", 4);
    onlyTitle.title = "Director";

    struct Case {
        StreamInfo stream;
        int number;
        const char* expected;
    };
    // The number passed in appears only when there is neither a language nor a usable title, and
    // it is separate from the stream index: the subtitle with index 7 and number 3 reads "Subtitle
    // 3".
    const Case cases[] = {
        {commentary, 1, "English — Commentary (AAC stereo)"},
        {titleIsLanguage, 1, "English (AAC stereo)"},
        {audioStream(2, "ac3", 6), 2, "Audio 2 (AC-3 5.1)"},
        {emptyTitle, 2, "Audio 2 (AC-3 5.1)"},
        {unknownLanguage, 1, "XYZ (Opus mono)"},
        {subtitleStream(7, "hdmv_pgs_subtitle", false), 3, "Subtitle 3 (PGS, image-based)"},
        {subtitleStream(8, "mov_text", true), 1, "Subtitle 1 (Timed Text)"},
        {frenchForced, 2, "French — Forced (SRT)"},
        {onlyTitle, 1, "Director (PCM_S16LE 4 ch)"},
        {stream(0, StreamKind::video, "h264"), 1, "Video 1 (H.264)"},
        {stream(9, StreamKind::data, "bin_data"), 4, "Data 4 (BIN_DATA)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stream.menuLabel(c.number), c.expected);
    }
}

TEST(MediaInfo, StreamListsLeaveCoverArtOutOfTheVideoStreams) {
    MediaInfo info;
    // Cover art has the video kind like a real picture track, so only isAttachedPicture keeps it
    // out of videoStreams.
    StreamInfo cover = stream(0, StreamKind::video, "mjpeg");
    cover.isAttachedPicture = true;
    cover.video = VideoDetails{};
    StreamInfo video = stream(3, StreamKind::video, "h264");
    video.video = VideoDetails{};
    info.streams = {cover, audioStream(1, "aac", 2), subtitleStream(2, "subrip", true),
                    video, audioStream(4, "ac3", 6), stream(5, StreamKind::attachment, "ttf")};

    auto ids = [](const std::vector<StreamInfo>& list) {
        std::vector<int> result;
        for (const auto& s : list) {
            result.push_back(s.id());
        }
        return result;
    };
    EXPECT_EQ(ids(info.videoStreams()), std::vector<int>({3}));
    EXPECT_EQ(ids(info.audioStreams()), std::vector<int>({1, 4}));
    EXPECT_EQ(ids(info.subtitleStreams()), std::vector<int>({2}));

    // With cover art as the only picture, the video list is empty although the stream itself stays
    // in info.streams.
    info.streams = {cover, audioStream(1, "mp3", 2)};
    EXPECT_TRUE(info.videoStreams().empty());
    EXPECT_EQ(info.streams.size(), 2u);
}

TEST(MediaInfo, TitleIsTheFirstTagNamedTitleInAnyCase) {
    MediaInfo info;
    EXPECT_EQ(info.title(), std::nullopt);
    info.metadata = {{"artist", "A"}, {"TITLE", "First"}, {"title", "Second"}};
    EXPECT_EQ(info.title(), "First");
    // The first matching key decides even when its value is empty; the search does not move on to
    // "Later".
    info.metadata = {{"Title", ""}, {"title", "Later"}};
    EXPECT_EQ(info.title(), "");
    // The whole key has to match, not just a part of it.
    info.metadata = {{"subtitle", "No"}, {"titles", "No"}};
    EXPECT_EQ(info.title(), std::nullopt);
}

TEST(MediaInfo, ComparesFieldByField) {
    MediaInfo a;
    a.fileName = "a.mkv";
    a.streams = {audioStream(0, "aac", 2)};
    MediaInfo b = a;
    EXPECT_EQ(a, b);
    b.streams[0].audio->channelLayout = "stereo";
    EXPECT_NE(a, b);
    // Undoes the first change, so the next inequality can only come from the file size. A size of
    // 0 must differ from a size that was not set.
    b = a;
    b.fileSize = 0;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace orvanto
