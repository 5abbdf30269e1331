/*
 * Pins the exact text that reportText builds from MediaInfo values filled in by hand, so no media
 * file is opened or probed. Each test sets fields, calls reportText and compares the whole string,
 * which makes line order, indentation, empty lines between blocks and left-out lines all part of
 * the check. The first test covers a typical film, the next an almost empty file, and the others
 * optional fields and stored texts with line breaks. A change to the report's wording or order
 * therefore has to be made in these strings too.
 */
#include "PlaybackCore/Media/MediaInfo.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

// Some values are set although the expected report has no line for them: the path, the short
// container name, the default and forced flags, the field order, the square sample aspect ratio
// and the audio bit depth of 24. They check that such values stay out of the text.
MediaInfo exampleClip() {
    MediaInfo info;
    info.fileName = "clip.mkv";
    info.filePath = "/videos/clip.mkv";
    // Sizes use decimal units: 1,200,000,000 bytes read as 1.20 GB, where binary units would give
    // 1.12.
    info.fileSize = 1200000000;
    info.containerName = "Matroska / WebM";
    info.containerShortName = "matroska,webm";
    // 5530.4 s is 1 h (3600), 32 min (1920) and 10.4 s, printed as 1:32:10 without the fraction.
    info.duration = 5530.4;
    info.overallBitRate = 1800000;
    info.metadata = {{"title", "My Clip"}};

    StreamInfo video;
    video.index = 0;
    video.kind = StreamKind::video;
    video.codecName = "h264";
    video.codecLongName = "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10";
    video.profile = "High";
    // The dynamic range is not set here, and the report still prints its line, as SDR.
    VideoDetails details;
    details.width = 1920;
    details.height = 1080;
    // The quotient is 23.97602…, which the report shows with three decimals as 23.976.
    details.frameRate = 24000.0 / 1001.0;
    details.pixelFormat = "yuv420p";
    details.bitDepth = 8;
    details.colorPrimaries = "bt709";
    details.colorTransfer = "bt709";
    details.colorMatrix = "bt709";
    details.colorRange = "Limited";
    details.fieldOrder = "Progressive";
    details.sampleAspectRatio = 1;
    video.video = details;

    StreamInfo audio;
    audio.index = 1;
    audio.kind = StreamKind::audio;
    audio.codecName = "ac3";
    audio.codecLongName = "ATSC A/52A (AC-3)";
    audio.language = "eng";
    audio.isDefault = true;
    audio.audio = AudioDetails{48000, 6, "5.1(side)", "fltp", 24};

    StreamInfo subtitle;
    subtitle.index = 2;
    subtitle.kind = StreamKind::subtitle;
    subtitle.codecName = "subrip";
    subtitle.codecLongName = "SubRip subtitle";
    subtitle.language = "eng";
    subtitle.isForced = true;
    subtitle.subtitle = SubtitleDetails{true};

    info.streams = {video, audio, subtitle};
    return info;
}

TEST(ReportText, ListsContainerAndStreamsInFixedOrder) {
    // The text ends without a newline, so whoever prints a report has to add one.
    const std::string expected = "General\n"
                                 "  File: clip.mkv\n"
                                 "  Container: Matroska / WebM\n"
                                 "  Size: 1.20 GB\n"
                                 "  Duration: 1:32:10\n"
                                 "  Overall bit rate: 1.8 Mb/s\n"
                                 "  title: My Clip\n"
                                 "\n"
                                 "Video #0\n"
                                 "  Codec: H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (h264)\n"
                                 "  Profile: High\n"
                                 "  Resolution: 1920 × 1080\n"
                                 "  Frame rate: 23.976 fps\n"
                                 "  Pixel format: yuv420p\n"
                                 "  Bit depth: 8-bit\n"
                                 "  Dynamic range: SDR\n"
                                 "  Color primaries: bt709\n"
                                 "  Transfer: bt709\n"
                                 "  Matrix: bt709\n"
                                 "  Range: Limited\n"
                                 "\n"
                                 "Audio #1\n"
                                 "  Codec: ATSC A/52A (AC-3) (ac3)\n"
                                 "  Language: eng\n"
                                 "  Sample rate: 48 kHz\n"
                                 "  Channels: 6 (5.1(side))\n"
                                 "  Sample format: fltp\n"
                                 "\n"
                                 "Subtitle #2\n"
                                 "  Codec: SubRip subtitle (subrip)\n"
                                 "  Language: eng\n"
                                 "  Type: Text";
    EXPECT_EQ(exampleClip().reportText(), expected);
}

TEST(ReportText, EmptyFileHasOnlyTheGeneralBlock) {
    MediaInfo info;
    info.fileName = "empty.bin";
    info.containerName = "Unknown";
    // Size, duration and bit rate are unset at this point, and each leaves out its line instead of
    // printing a zero or a placeholder.
    EXPECT_EQ(info.reportText(), "General\n  File: empty.bin\n  Container: Unknown");

    info.fileSize = 512;
    // A duration below one second is still a known duration, so its line appears as 0:00.
    info.duration = 0.4;
    EXPECT_EQ(info.reportText(), "General\n  File: empty.bin\n  Container: Unknown\n"
                                 "  Size: 512 bytes\n  Duration: 0:00");
}

TEST(ReportText, OptionalLinesAndStreamVariants) {
    MediaInfo info;
    info.fileName = "x.mp4";
    info.containerName = "QuickTime / MOV";
    // The tag with an empty value gets no line. Keys that differ only in case are separate tags,
    // and both are printed in the order given.
    info.metadata = {{"comment", ""}, {"ARTIST", "Someone"}, {"artist", "Someone"}};

    StreamInfo video;
    video.index = 0;
    video.kind = StreamKind::video;
    video.codecName = "hevc";
    video.codecLongName = "H.265 / HEVC (High Efficiency Video Coding)";
    // An empty title counts as no title: the video block has no Title line, while the audio
    // stream's "Mix" gets one.
    video.title = "";
    video.bitRate = 640;
    VideoDetails details;
    // Width and height are printed as stored, 1080 × 1920. The rotation of 270 has its own line
    // and does not swap them.
    details.width = 1080;
    details.height = 1920;
    details.dynamicRange = DynamicRange::hdr10;
    details.rotation = 270;
    video.video = details;

    StreamInfo audio;
    audio.index = 1;
    audio.kind = StreamKind::audio;
    audio.codecName = "pcm_s16le";
    audio.codecLongName = "PCM signed 16-bit little-endian";
    audio.title = "Mix";
    // With no layout name, the report words the count itself: 8 channels become "8 (7.1)". The
    // missing sample format drops its line, and 44100 Hz reads as 44.1 kHz.
    audio.audio = AudioDetails{44100, 8, std::nullopt, std::nullopt, 16};

    StreamInfo pictures;
    // Index 2 is skipped on purpose of the check: the headings read #3 and #4, so they follow the
    // stored index and not the position in the list.
    pictures.index = 3;
    pictures.kind = StreamKind::subtitle;
    pictures.codecName = "hdmv_pgs_subtitle";
    pictures.codecLongName = "HDMV Presentation Graphic Stream subtitles";
    pictures.subtitle = SubtitleDetails{false};

    StreamInfo font;
    font.index = 4;
    // An attachment carries no video, audio or subtitle details, so its block is only the heading
    // and the codec.
    font.kind = StreamKind::attachment;
    font.codecName = "ttf";
    font.codecLongName = "TrueType font";

    info.streams = {video, audio, pictures, font};
    // Only the start and the title are printed, not the end. 3723.5 s is 1 h, 2 min and 3.5 s, cut
    // to 1:02:03, so the half second is dropped, not rounded up. Minutes are padded to two digits
    // once there are hours.
    info.chapters = {{0, "Opening", 0, 62}, {1, "Finale", 3723.5, 3800}};

    const std::string expected = "General\n"
                                 "  File: x.mp4\n"
                                 "  Container: QuickTime / MOV\n"
                                 "  ARTIST: Someone\n"
                                 "  artist: Someone\n"
                                 "\n"
                                 "Video #0\n"
                                 "  Codec: H.265 / HEVC (High Efficiency Video Coding) (hevc)\n"
                                 "  Bit rate: 640 b/s\n"
                                 "  Resolution: 1080 × 1920\n"
                                 "  Dynamic range: HDR10\n"
                                 "  Rotation: 270°\n"
                                 "\n"
                                 "Audio #1\n"
                                 "  Codec: PCM signed 16-bit little-endian (pcm_s16le)\n"
                                 "  Title: Mix\n"
                                 "  Sample rate: 44.1 kHz\n"
                                 "  Channels: 8 (7.1)\n"
                                 "\n"
                                 "Subtitle #3\n"
                                 "  Codec: HDMV Presentation Graphic Stream subtitles "
                                 "(hdmv_pgs_subtitle)\n"
                                 "  Type: Image-based\n"
                                 "\n"
                                 "Attachment #4\n"
                                 "  Codec: TrueType font (ttf)\n"
                                 "\n"
                                 "Chapters\n"
                                 "  0:00 Opening\n"
                                 "  1:02:03 Finale";
    EXPECT_EQ(info.reportText(), expected);
}

// Stored texts of several lines (a description tag, a damaged header) stay on their own
// report line: each run of line breaks reads as one space, breaks at the ends are dropped.
TEST(ReportText, StoredTextsWithLineBreaksStayOnOneLine) {
    MediaInfo info;
    info.fileName = "a\nb.mkv";
    info.containerName = "Matroska / WebM";
    // Four break characters in a row give one space, and the break at the end gives none. The
    // comment tag is empty once its break is dropped, so it loses its line. The lyrics use a
    // Unicode line separator, a vertical tab and a next-line character, which count as breaks too.
    // Their literal is split before "four" because the f would otherwise be read as another hex
    // digit of the escape. Keys are treated like values.
    info.metadata = {{"DESCRIPTION", "First line\r\n\r\nSecond line\n"},
                     {"comment", "\n"},
                     {"lyrics", "one\xE2\x80\xA8two\x0Bthree\xC2\x85"
                                "four"},
                     {"key\nsplit", "value"}};
    StreamInfo audio;
    audio.index = 0;
    audio.kind = StreamKind::audio;
    audio.codecName = "aac";
    audio.codecLongName = "AAC (Advanced Audio Coding)";
    audio.title = "Director\nCommentary";
    audio.audio = AudioDetails{48000, 2, "stereo", "fltp", std::nullopt};
    info.streams = {audio};
    // A lone carriage return counts as a break as well, and chapter titles get the same treatment
    // as tags, stream titles and the file name.
    info.chapters = {{0, "Part\rOne", 0, 1}};

    EXPECT_EQ(info.reportText(), "General\n"
                                 "  File: a b.mkv\n"
                                 "  Container: Matroska / WebM\n"
                                 "  DESCRIPTION: First line Second line\n"
                                 "  lyrics: one two three four\n"
                                 "  key split: value\n"
                                 "\n"
                                 "Audio #0\n"
                                 "  Codec: AAC (Advanced Audio Coding) (aac)\n"
                                 "  Title: Director Commentary\n"
                                 "  Sample rate: 48 kHz\n"
                                 "  Channels: 2 (stereo)\n"
                                 "  Sample format: fltp\n"
                                 "\n"
                                 "Chapters\n"
                                 "  0:00 Part One");
}

} // namespace
} // namespace orvanto
