// The probe on hand-built FFmpeg contexts: every fallback and edge the generated files
// cannot reach (null entries, chapters before the start, side data, odd enum values).

#include "PlaybackCore/Media/MediaProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
}

namespace orvanto {
namespace {

// Adds side data to a stream. FFmpeg 6.1 moved stream side data onto the codec
// parameters; this is the one place the tests meet that difference.
std::uint8_t* addSideData(AVStream* stream, AVPacketSideDataType type, std::size_t size) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    // The new entry belongs to the stream's codec parameters and is freed with them, so callers
    // may write through the returned pointer but must not free it. This helper does not fill in
    // the bytes.
    AVPacketSideData* entry = av_packet_side_data_new(
        &stream->codecpar->coded_side_data, &stream->codecpar->nb_coded_side_data, type, size, 0);
    return entry ? entry->data : nullptr;
#else
    return av_stream_new_side_data(stream, type, size);
#endif
}

void addDisplayMatrix(AVStream* stream, double counterClockwise) {
    // A display matrix is nine 32-bit values, 36 bytes in all.
    auto* matrix = reinterpret_cast<std::int32_t*>(
        addSideData(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    // A fatal assertion needs a function returning void, and it leaves only this helper; the
    // calling test carries on.
    ASSERT_NE(matrix, nullptr);
    // av_display_rotation_set takes the clockwise angle.
    av_display_rotation_set(matrix, -counterClockwise);
}

// A format context with nothing opened, freed with the fixture.
class FormatContext {
public:
    FormatContext() : context_(avformat_alloc_context()) {}
    ~FormatContext() {
        // One test points iformat at a registered demuxer without opening it. The context does not
        // own that demuxer, so the pointer is dropped and the free call sees a context without an
        // input format.
        context_->iformat = nullptr;
        avformat_free_context(context_);
    }
    // A copy would hold the same pointer and free the context twice.
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;

    AVFormatContext* get() const { return context_; }
    AVFormatContext* operator->() const { return context_; }

    // The context owns the stream, so the returned pointer is valid until the fixture is
    // destroyed. Streams are appended, and the order of calls therefore fixes the indexes that
    // tests check later.
    AVStream* addStream(AVMediaType type, AVCodecID codec) {
        AVStream* stream = avformat_new_stream(context_, nullptr);
        stream->codecpar->codec_type = type;
        stream->codecpar->codec_id = codec;
        return stream;
    }

    void addChapter(AVRational timeBase, std::int64_t start, std::int64_t end, const char* title) {
        // The context frees its chapters with FFmpeg's own allocator, so they must come from it
        // too. Zeroed memory also leaves metadata null, which av_dict_set needs to start a new
        // dictionary.
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        chapter->time_base = timeBase;
        chapter->start = start;
        chapter->end = end;
        // A null title adds no tag at all, while an empty string adds a tag with an empty value.
        // The chapter test uses both, since each must lead to the fallback title.
        if (title) {
            av_dict_set(&chapter->metadata, "title", title, 0);
        }
        // Grows the array and raises the count together. The count is unsigned in the context but
        // the function takes an int pointer, hence the cast.
        av_dynarray_add(&context_->chapters, reinterpret_cast<int*>(&context_->nb_chapters),
                        chapter);
    }

private:
    AVFormatContext* context_;
};

// Nothing exists at this path, so a probe can take the name and path from it but finds no file
// size.
const MediaUrl somewhere = MediaUrl::fromPath("/nonexistent/folder/clip.mkv");

TEST(MediaProbe, ContainerFallbacksAndAbsentValues) {
    FormatContext context;
    // AV_NOPTS_VALUE is a large negative number that stands for "unknown"; taken as a real
    // duration it would give nonsense. With iformat still null, the container names must come from
    // the fallbacks.
    context->duration = AV_NOPTS_VALUE;
    context->bit_rate = 0;
    MediaInfo info = MediaProbe::info(context.get(), somewhere);
    EXPECT_EQ(info.fileName, "clip.mkv");
    EXPECT_EQ(info.filePath, "/nonexistent/folder/clip.mkv");
    EXPECT_EQ(info.fileSize, std::nullopt);
    EXPECT_EQ(info.containerName, "Unknown");
    EXPECT_EQ(info.containerShortName, "unknown");
    EXPECT_EQ(info.duration, std::nullopt);
    EXPECT_EQ(info.overallBitRate, std::nullopt);
    EXPECT_TRUE(info.streams.empty());
    EXPECT_TRUE(info.chapters.empty());
    EXPECT_TRUE(info.metadata.empty());

    // Zero and negative values count as unknown too, not as real measurements.
    context->duration = 0;
    context->bit_rate = -5;
    info = MediaProbe::info(context.get(), somewhere);
    EXPECT_EQ(info.duration, std::nullopt);
    EXPECT_EQ(info.overallBitRate, std::nullopt);

    // The smallest positive values must get through. Container duration is in microseconds, so 1
    // becomes 1e-6 seconds.
    context->duration = 1;
    context->bit_rate = 1;
    // Looks up a registered demuxer without opening a file, enough for the probe to read its
    // names. The short name is FFmpeg's own comma-separated list; the other is a friendlier text.
    context->iformat = av_find_input_format("matroska");
    ASSERT_NE(context->iformat, nullptr);
    info = MediaProbe::info(context.get(), somewhere);
    EXPECT_EQ(info.duration, 1e-6);
    EXPECT_EQ(info.overallBitRate, 1);
    EXPECT_EQ(info.containerName, "Matroska / WebM");
    EXPECT_EQ(info.containerShortName, "matroska,webm");
}

TEST(MediaProbe, NullStreamEntryKeepsTheOtherIndexes) {
    FormatContext context;
    context.addStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC);
    AVStream* missing = context.addStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3);
    context.addStream(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_SUBRIP);
    // Makes a hole in the middle of the array, so a stream follows the gap and its index can be
    // checked.
    context->streams[1] = nullptr;
    MediaInfo info = MediaProbe::info(context.get(), somewhere);
    // Put back before the fixture frees the context, which could not otherwise reach this stream
    // and would leak it. It also has to happen before the fatal assertion below, which may leave
    // the test early.
    context->streams[1] = missing;

    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_EQ(info.streams[0].index, 0);
    EXPECT_EQ(info.streams[0].codecName, "aac");
    // The null entry is skipped but not renumbered: the second result keeps index 2, so a position
    // in info.streams is not always the stream index.
    EXPECT_EQ(info.streams[1].index, 2);
    EXPECT_EQ(info.streams[1].codecName, "subrip");
}

TEST(MediaProbe, ChaptersAreShiftedByTheContainerStartAndNumberedFromOne) {
    FormatContext context;
    context->start_time = 1400000; // 1.4 s
    // In milliseconds, 1000 to 5000 is 1.0 s to 5.0 s. Less the 1.4 s start, the beginning would
    // be -0.4 and is held at 0, and the end is 3.6.
    context.addChapter({1, 1000}, 1000, 5000, nullptr);
    context.addChapter({1, 1000}, 5000, 9400, "Middle");
    context.addChapter({1, 1000}, 9400, 12000, "");
    context.addChapter({1, 0}, 7, 9, nullptr);
    MediaInfo info = MediaProbe::info(context.get(), somewhere);
    ASSERT_EQ(info.chapters.size(), 4u);
    // Chapter equality compares doubles exactly, so the expected end is written as the same
    // subtraction; a literal 3.6 might differ in the last bit.
    EXPECT_EQ(info.chapters[0], (Chapter{0, "Chapter 1", 0.0, 5.0 - 1.4}));
    EXPECT_EQ(info.chapters[1].title, "Middle");
    EXPECT_DOUBLE_EQ(info.chapters[1].start, 5.0 - 1.4);
    EXPECT_DOUBLE_EQ(info.chapters[1].end, 8.0);
    // Ids count from 0 and fallback titles from 1, both by position, so a named chapter in between
    // still uses up its number.
    EXPECT_EQ(info.chapters[2].title, "Chapter 3");
    EXPECT_EQ(info.chapters[2].id, 2);
    // A zero time-base denominator makes every time 0.
    EXPECT_EQ(info.chapters[3], (Chapter{3, "Chapter 4", 0.0, 0.0}));

    // With no known start time nothing is subtracted, and the first chapter begins at its own 1.0
    // s.
    context->start_time = AV_NOPTS_VALUE;
    info = MediaProbe::info(context.get(), somewhere);
    EXPECT_DOUBLE_EQ(info.chapters[0].start, 1.0);
}

TEST(MediaProbe, TagsKeepOrderAndDuplicatesAndSkipEmptyValues) {
    AVDictionary* dictionary = nullptr;
    av_dict_set(&dictionary, "title", "Clip", 0);
    av_dict_set(&dictionary, "comment", "", 0);
    av_dict_set(&dictionary, "ARTIST", "A", 0);
    // av_dict_set ignores case when it looks for an existing key, so without AV_DICT_MULTIKEY this
    // would replace "ARTIST" instead of adding a second entry.
    av_dict_set(&dictionary, "artist", "B", AV_DICT_MULTIKEY);
    // The byte E9 alone is not valid UTF-8. It must come out as the replacement character U+FFFD,
    // with the rest of the value kept.
    av_dict_set(&dictionary, "broken", "caf\xE9", 0);

    EXPECT_EQ(MediaProbe::tags(dictionary),
              (std::vector<MetadataTag>{
                  {"title", "Clip"}, {"ARTIST", "A"}, {"artist", "B"}, {"broken", "caf\uFFFD"}}));
    // Lookup ignores case and takes the first match, so "ARTIST" wins over the later "artist".
    EXPECT_EQ(MediaProbe::tag("artist", dictionary), "A");
    EXPECT_EQ(MediaProbe::tag("Title", dictionary), "Clip");
    // An empty value gives the same result as a missing key, so callers have one case to handle.
    EXPECT_EQ(MediaProbe::tag("comment", dictionary), std::nullopt);
    EXPECT_EQ(MediaProbe::tag("missing", dictionary), std::nullopt);
    // FFmpeg represents an empty dictionary as a null pointer, so null is ordinary input here.
    EXPECT_TRUE(MediaProbe::tags(nullptr).empty());
    EXPECT_EQ(MediaProbe::tag("title", nullptr), std::nullopt);
    av_dict_free(&dictionary);
}

TEST(MediaProbe, StreamFieldsFlagsAndLanguage) {
    FormatContext context;
    AVStream* audio = context.addStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AC3);
    // The key is upper case on purpose: the language must be found whatever the case of the key.
    av_dict_set(&audio->metadata, "LANGUAGE", "fre", 0);
    av_dict_set(&audio->metadata, "title", "Commentaire", 0);
    audio->disposition = AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED;
    audio->codecpar->bit_rate = 384000;
    audio->codecpar->sample_rate = 48000;
    audio->codecpar->format = AV_SAMPLE_FMT_FLTP;
    // FFmpeg's default layout for six channels is the one it names "5.1", with back speakers; the
    // side variant has another name.
    av_channel_layout_default(&audio->codecpar->ch_layout, 6);

    AVStream* undetermined = context.addStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC);
    // "und" is the ISO 639 code for an undetermined language, so it is reported as no language.
    // Only this lower-case spelling is dropped: the "UND" set further down is kept as it stands.
    av_dict_set(&undetermined->metadata, "language", "und", 0);
    av_dict_set(&undetermined->metadata, "title", "", 0);
    undetermined->codecpar->bit_rate = -1;
    undetermined->codecpar->profile = FF_PROFILE_AAC_LOW;
    // -1 is AV_SAMPLE_FMT_NONE, for which there is no format name to report.
    undetermined->codecpar->format = -1;
    undetermined->codecpar->bits_per_raw_sample = 24;

    AVStream* upperUnd = context.addStream(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_HDMV_PGS_SUBTITLE);
    av_dict_set(&upperUnd->metadata, "language", "UND", 0);

    AVStream* text = context.addStream(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_SUBRIP);
    AVStream* noCodec = context.addStream(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_NONE);
    AVStream* cover = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MJPEG);
    cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    context.addStream(AVMEDIA_TYPE_ATTACHMENT, AV_CODEC_ID_TTF);
    context.addStream(AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA);
    context.addStream(AVMEDIA_TYPE_UNKNOWN, AV_CODEC_ID_NONE);
    (void)text;
    (void)noCodec;

    MediaInfo info = MediaProbe::info(context.get(), somewhere);
    // All nine streams are kept, even those with an unknown type or no codec, so the positions
    // below match the order in which they were added.
    ASSERT_EQ(info.streams.size(), 9u);
    const auto& ac3 = info.streams[0];
    EXPECT_EQ(ac3.kind, StreamKind::audio);
    EXPECT_EQ(ac3.codecName, "ac3");
    EXPECT_EQ(ac3.codecLongName, "ATSC A/52A (AC-3)");
    EXPECT_EQ(ac3.language, "fre");
    EXPECT_EQ(ac3.title, "Commentaire");
    EXPECT_EQ(ac3.bitRate, 384000);
    EXPECT_TRUE(ac3.isDefault);
    EXPECT_TRUE(ac3.isForced);
    EXPECT_FALSE(ac3.isAttachedPicture);
    EXPECT_EQ(ac3.audio, (AudioDetails{48000, 6, "5.1", "fltp", std::nullopt}));
    EXPECT_FALSE(ac3.video || ac3.subtitle);

    const auto& aac = info.streams[1];
    EXPECT_EQ(aac.language, std::nullopt);
    EXPECT_EQ(aac.title, std::nullopt);
    EXPECT_EQ(aac.bitRate, std::nullopt);
    EXPECT_EQ(aac.profile, "LC");
    EXPECT_EQ(aac.audio->sampleFormat, std::nullopt);
    EXPECT_EQ(aac.audio->bitsPerSample, 24);
    EXPECT_FALSE(aac.isDefault || aac.isForced);

    EXPECT_EQ(info.streams[2].language, "UND");
    EXPECT_EQ(info.streams[2].subtitle, SubtitleDetails{false});
    EXPECT_EQ(info.streams[3].subtitle, SubtitleDetails{true});
    // Without a codec nothing shows that the subtitle is text, so it is reported as not text, and
    // both codec names use their fallbacks.
    EXPECT_EQ(info.streams[4].subtitle, SubtitleDetails{false});
    EXPECT_EQ(info.streams[4].codecLongName, "Unknown codec");
    EXPECT_EQ(info.streams[4].codecName, "unknown");

    EXPECT_TRUE(info.streams[5].isAttachedPicture);
    // Cover art still gets video details; only the filtered list leaves it out.
    EXPECT_TRUE(info.streams[5].video.has_value());
    EXPECT_TRUE(info.videoStreams().empty());

    EXPECT_EQ(info.streams[6].kind, StreamKind::attachment);
    EXPECT_EQ(info.streams[6].codecName, "ttf");
    EXPECT_EQ(info.streams[7].kind, StreamKind::data);
    EXPECT_EQ(info.streams[8].kind, StreamKind::unknown);
    // Attachment, data and unknown streams carry no details of any kind, so readers must test the
    // optional parts before using them.
    for (int i = 6; i < 9; ++i) {
        EXPECT_FALSE(info.streams[i].video || info.streams[i].audio || info.streams[i].subtitle);
    }
}

TEST(MediaProbe, ChannelLayoutDescription) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, 2);
    EXPECT_EQ(MediaProbe::describe(layout), "stereo");
    // This mask uses side speakers, hence the "(side)" in the name, unlike the default layout for
    // six channels.
    av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_5POINT1);
    EXPECT_EQ(MediaProbe::describe(layout), "5.1(side)");
    // Resets the layout to zeros, so the fields set by hand below start from a clean state.
    av_channel_layout_uninit(&layout);
    // Only a count, no order: FFmpeg's "3 channels" / "1 channels" describes no layout.
    for (int channels : {1, 3}) {
        layout.order = AV_CHANNEL_ORDER_UNSPEC;
        layout.nb_channels = channels;
        EXPECT_EQ(MediaProbe::describe(layout), std::nullopt) << channels;
    }
}

TEST(MediaProbe, VideoDetailsFromCodecParameters) {
    FormatContext context;
    AVStream* stream = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_HEVC);
    AVCodecParameters* p = stream->codecpar;
    p->width = 3840;
    p->height = 2160;
    p->format = AV_PIX_FMT_YUV420P10LE;
    p->color_primaries = AVCOL_PRI_BT2020;
    p->color_trc = AVCOL_TRC_SMPTE2084;
    p->color_space = AVCOL_SPC_BT2020_NCL;
    p->color_range = AVCOL_RANGE_MPEG;
    p->field_order = AV_FIELD_PROGRESSIVE;
    // A zero numerator means the ratio is unknown, so the stream's own 4:3 must be used. Likewise
    // the average frame rate of 0/0 gives way to r_frame_rate.
    p->sample_aspect_ratio = {0, 1};
    stream->sample_aspect_ratio = {4, 3};
    stream->avg_frame_rate = {0, 0};
    stream->r_frame_rate = {24000, 1001};

    VideoDetails video = MediaProbe::videoDetails(stream);
    EXPECT_EQ(video.width, 3840);
    EXPECT_EQ(video.height, 2160);
    EXPECT_DOUBLE_EQ(video.sampleAspectRatio, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(*video.frameRate, 24000.0 / 1001.0);
    EXPECT_EQ(video.pixelFormat, "yuv420p10le");
    // No raw sample depth is set on this stream, so the 10 comes from the pixel format.
    EXPECT_EQ(video.bitDepth, 10);
    EXPECT_EQ(video.colorPrimaries, "bt2020");
    EXPECT_EQ(video.colorTransfer, "smpte2084");
    EXPECT_EQ(video.colorMatrix, "bt2020nc");
    EXPECT_EQ(video.colorRange, "Limited");
    EXPECT_EQ(video.dynamicRange, DynamicRange::hdr10);
    EXPECT_EQ(video.rotation, 0);
    EXPECT_EQ(video.fieldOrder, "Progressive");

    // Codec-parameter ratio first; unusable ratios and rates fall back, then disappear.
    p->sample_aspect_ratio = {32, 27};
    stream->avg_frame_rate = {25, 1};
    EXPECT_DOUBLE_EQ(MediaProbe::videoDetails(stream).sampleAspectRatio, 32.0 / 27.0);
    EXPECT_DOUBLE_EQ(*MediaProbe::videoDetails(stream).frameRate, 25.0);
    // Each ratio and rate is now unusable in its own way: zero denominator, zero numerator or
    // negative value. The pixel ratio ends at 1.0, since a size calculation needs a factor, while
    // the frame rate is left empty.
    p->sample_aspect_ratio = {1, 0};
    stream->sample_aspect_ratio = {0, 1};
    stream->avg_frame_rate = {25, 0};
    stream->r_frame_rate = {-1, 1};
    video = MediaProbe::videoDetails(stream);
    EXPECT_EQ(video.sampleAspectRatio, 1.0);
    EXPECT_EQ(video.frameRate, std::nullopt);

    // Unspecified values must become empty, not text such as "unknown". The transfer stays set
    // because ARIB STD-B67 is the HLG curve, which shows that the dynamic range is found without
    // primaries or matrix.
    p->format = AV_PIX_FMT_NONE;
    p->color_primaries = AVCOL_PRI_UNSPECIFIED;
    p->color_trc = AVCOL_TRC_ARIB_STD_B67;
    p->color_space = AVCOL_SPC_UNSPECIFIED;
    p->color_range = AVCOL_RANGE_UNSPECIFIED;
    p->field_order = AV_FIELD_UNKNOWN;
    video = MediaProbe::videoDetails(stream);
    EXPECT_EQ(video.pixelFormat, std::nullopt);
    EXPECT_EQ(video.bitDepth, std::nullopt);
    EXPECT_EQ(video.colorPrimaries, std::nullopt);
    EXPECT_EQ(video.colorTransfer, "arib-std-b67");
    EXPECT_EQ(video.colorMatrix, std::nullopt);
    EXPECT_EQ(video.colorRange, std::nullopt);
    EXPECT_EQ(video.dynamicRange, DynamicRange::hlg);
    EXPECT_EQ(video.fieldOrder, std::nullopt);

    // With neither a transfer nor side data to go by, the dynamic range is SDR.
    p->color_trc = AVCOL_TRC_UNSPECIFIED;
    EXPECT_EQ(MediaProbe::videoDetails(stream).colorTransfer, std::nullopt);
    EXPECT_EQ(MediaProbe::videoDetails(stream).dynamicRange, DynamicRange::sdr);
}

TEST(MediaProbe, ColorRangeNames) {
    FormatContext context;
    AVStream* stream = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
    struct Case {
        int range;
        std::optional<std::string> expected;
    };
    // The value 3 lies outside the named ranges and still reads as "Limited"; among these values
    // only 0 gives nothing. The rows hold plain integers so that such a value can be passed
    // through the cast.
    const Case cases[] = {{0, std::nullopt}, {1, "Limited"}, {2, "Full"}, {3, "Limited"}};
    for (const auto& c : cases) {
        stream->codecpar->color_range = static_cast<AVColorRange>(c.range);
        EXPECT_EQ(MediaProbe::videoDetails(stream).colorRange, c.expected) << c.range;
    }
}

TEST(MediaProbe, DolbyVisionConfigurationWinsOverPQ) {
    FormatContext context;
    AVStream* stream = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_HEVC);
    stream->codecpar->color_trc = AVCOL_TRC_SMPTE2084;
    // Shows first that the PQ transfer alone gives HDR10, so the later change can only come from
    // the side data.
    EXPECT_EQ(MediaProbe::videoDetails(stream).dynamicRange, DynamicRange::hdr10);
    // The eight bytes are not filled in, so the presence of the entry is what decides, not its
    // contents.
    ASSERT_NE(addSideData(stream, AV_PKT_DATA_DOVI_CONF, 8), nullptr);
    EXPECT_EQ(MediaProbe::videoDetails(stream).dynamicRange, DynamicRange::dolbyVision);
}

TEST(MediaProbe, RotationIsClockwiseFromTheCounterClockwiseMatrix) {
    struct Case {
        double counterClockwise;
        int clockwise;
    };
    // Angles snap to the nearest quarter turn. 134 counter-clockwise is 226 clockwise, just past
    // the midpoint 225, so it becomes 270; 136 is 224 clockwise and becomes 180. Results stay
    // within 0 to 270, so -180 and 180 agree.
    const Case cases[] = {{0, 0},    {90, 270},  {-90, 90},  {180, 180}, {-180, 180}, {270, 90},
                          {89, 270}, {134, 270}, {136, 180}, {-44, 0},   {-46, 90}};
    for (const auto& c : cases) {
        std::int32_t matrix[9];
        av_display_rotation_set(matrix, -c.counterClockwise);
        EXPECT_EQ(MediaProbe::rotation(reinterpret_cast<std::uint8_t*>(matrix), sizeof matrix),
                  c.clockwise)
            << c.counterClockwise;
    }

    std::int32_t matrix[9];
    // This matrix is a real quarter turn that would give 270 at full length, so a 0 below can only
    // come from the size or pointer check.
    av_display_rotation_set(matrix, -90);
    const auto* bytes = reinterpret_cast<std::uint8_t*>(matrix);
    EXPECT_EQ(MediaProbe::rotation(bytes, 35), 0) << "shorter than nine values";
    EXPECT_EQ(MediaProbe::rotation(nullptr, 36), 0);
    // With no scale to divide by, FFmpeg's own angle function returns NaN for such a matrix, and
    // that must not be converted to an integer.
    std::int32_t zeros[9] = {};
    EXPECT_EQ(MediaProbe::rotation(reinterpret_cast<std::uint8_t*>(zeros), 36), 0)
        << "a degenerate matrix has no finite angle";
}

TEST(MediaProbe, RotationReadsTheStreamDisplayMatrix) {
    FormatContext context;
    AVStream* plain = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
    AVStream* turned = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
    AVStream* shortMatrix = context.addStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
    addDisplayMatrix(turned, 90);
    // 32 bytes hold only eight of the nine values. The entry exists but cannot be read as a
    // matrix, so it must count as no rotation.
    ASSERT_NE(addSideData(shortMatrix, AV_PKT_DATA_DISPLAYMATRIX, 32), nullptr);
    EXPECT_EQ(MediaProbe::rotation(plain), 0);
    EXPECT_EQ(MediaProbe::rotation(turned), 270);
    // The same angle must arrive through videoDetails, which the display size relies on to swap
    // width and height.
    EXPECT_EQ(MediaProbe::videoDetails(turned).rotation, 270);
    EXPECT_EQ(MediaProbe::rotation(shortMatrix), 0);
}

TEST(MediaProbe, FieldOrderNames) {
    struct Case {
        int value;
        std::optional<std::string> expected;
    };
    // Values 2 to 5 are grouped by the field that is coded first, not the one displayed first: 4
    // is coded top first but displayed bottom first, and 5 is the reverse. Values outside the
    // enum, such as 6 and -1, give no name.
    const Case cases[] = {{0, std::nullopt},
                          {1, "Progressive"},
                          {2, "Interlaced (top first)"},
                          {4, "Interlaced (top first)"},
                          {3, "Interlaced (bottom first)"},
                          {5, "Interlaced (bottom first)"},
                          {6, std::nullopt},
                          {-1, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(MediaProbe::fieldOrderName(c.value), c.expected) << c.value;
    }
}

} // namespace
} // namespace orvanto
