// The probe's description of real files against what the ffprobe tool says of the same
// files, read through the description's own rules: rotation clockwise from the display
// matrix, "Limited"/"Full" for tv/pc, "und" as no language, the frame-rate fallback,
// chapter times relative to the container start.

#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Media/MediaInfo.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace orvanto {
namespace {

using Json = nlohmann::ordered_json;

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// ffprobe's JSON description, or nothing when ffprobe cannot open the file.
// ffprobe turns on the MPEG-TS demuxer's "scan_all_pmts" unless told otherwise; the player
// opens containers with FFmpeg's defaults, so ffprobe is asked to do the same (with it, a
// transport stream's analysis reads other packets and can report other rates).
std::optional<Json> ffprobe(const std::filesystem::path& file) {
    std::string command = "ffprobe -v quiet -scan_all_pmts 0 -of json -show_format "
                          "-show_streams -show_chapters " +
                          shellQuoted(file.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    int status = pclose(pipe);
    if (status != 0) {
        return std::nullopt;
    }
    return Json::parse(output);
}

// A member as text (ffprobe writes some numbers as strings), or nothing.
std::optional<std::string> text(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        return std::nullopt;
    }
    const Json& value = object[key];
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    return value.dump();
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    auto value = text(object, key);
    if (!value) {
        return std::nullopt;
    }
    return std::stoll(*value);
}

std::optional<double> seconds(const Json& object, const char* key) {
    auto value = text(object, key);
    if (!value) {
        return std::nullopt;
    }
    return std::stod(*value);
}

// "num/den" or "num:den" as a double; nothing when either term is below 1.
std::optional<double> ratio(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    long long num = 0;
    long long den = 0;
    char separator = 0;
    std::istringstream in(*value);
    in >> num >> separator >> den;
    if (num < 1 || den < 1) {
        return std::nullopt;
    }
    return static_cast<double>(num) / static_cast<double>(den);
}

// A name ffprobe prints for an unspecified value counts as absent.
std::optional<std::string> specified(const std::optional<std::string>& value) {
    if (!value || *value == "unknown" || *value == "unspecified" || value->empty()) {
        return std::nullopt;
    }
    return value;
}

// A tag looked up without regard to letter case (Ogg writes LANGUAGE), first match wins.
std::optional<std::string> tag(const Json& object, const std::string& key) {
    if (!object.contains("tags")) {
        return std::nullopt;
    }
    const auto lower = [](std::string text) {
        for (auto& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (const auto& [name, value] : object["tags"].items()) {
        if (lower(name) == lower(key)) {
            auto found = value.get<std::string>();
            return found.empty() ? std::nullopt : std::optional<std::string>(found);
        }
    }
    return std::nullopt;
}

const Json* sideData(const Json& stream, const std::string& type) {
    if (!stream.contains("side_data_list")) {
        return nullptr;
    }
    for (const Json& entry : stream["side_data_list"]) {
        if (text(entry, "side_data_type") == type) {
            return &entry;
        }
    }
    return nullptr;
}

void expectVideoAgrees(const Json& s, const VideoDetails& video) {
    EXPECT_EQ(integer(s, "width"), video.width);
    EXPECT_EQ(integer(s, "height"), video.height);

    // ffprobe prints the container's ratio when it has one and the codec's otherwise; the
    // description prefers the codec's. Where both are set and differ (an H.263 picture of
    // 12:11 pixels in a MOV that says 1:1) ffprobe cannot show the codec's ratio, so only a
    // difference between two valid ratios is let through.
    auto sar = ratio(text(s, "sample_aspect_ratio"));
    if (std::fabs(video.sampleAspectRatio - sar.value_or(1.0)) > 1e-9) {
        EXPECT_TRUE(sar.has_value() && video.sampleAspectRatio > 0)
            << "sample aspect ratio " << video.sampleAspectRatio << ", ffprobe "
            << text(s, "sample_aspect_ratio").value_or("none");
    }

    auto rate = ratio(text(s, "avg_frame_rate"));
    if (!rate) {
        rate = ratio(text(s, "r_frame_rate"));
    }
    ASSERT_EQ(video.frameRate.has_value(), rate.has_value());
    if (rate) {
        EXPECT_DOUBLE_EQ(*video.frameRate, *rate);
    }

    EXPECT_EQ(video.pixelFormat, specified(text(s, "pix_fmt")));
    EXPECT_EQ(video.colorPrimaries, specified(text(s, "color_primaries")));
    EXPECT_EQ(video.colorTransfer, specified(text(s, "color_transfer")));
    EXPECT_EQ(video.colorMatrix, specified(text(s, "color_space")));

    auto range = specified(text(s, "color_range"));
    std::optional<std::string> expectedRange;
    if (range) {
        expectedRange = *range == "pc" ? "Full" : "Limited";
    }
    EXPECT_EQ(video.colorRange, expectedRange);

    auto order = specified(text(s, "field_order"));
    std::optional<std::string> expectedOrder;
    if (order == "progressive") {
        expectedOrder = "Progressive";
    } else if (order == "tt" || order == "tb") {
        expectedOrder = "Interlaced (top first)";
    } else if (order == "bb" || order == "bt") {
        expectedOrder = "Interlaced (bottom first)";
    }
    EXPECT_EQ(video.fieldOrder, expectedOrder);

    int rotation = 0;
    if (const Json* matrix = sideData(s, "Display Matrix");
        matrix && matrix->contains("rotation")) {
        // ffprobe prints the counter-clockwise angle; the description is clockwise.
        double counterClockwise = (*matrix)["rotation"].get<double>();
        long clockwise = (-std::lround(counterClockwise / 90.0) * 90) % 360;
        rotation = static_cast<int>(clockwise < 0 ? clockwise + 360 : clockwise);
    }
    EXPECT_EQ(video.rotation, rotation);

    DynamicRange dynamicRange = DynamicRange::sdr;
    if (sideData(s, "DOVI configuration record")) {
        dynamicRange = DynamicRange::dolbyVision;
    } else if (text(s, "color_transfer") == "smpte2084") {
        dynamicRange = DynamicRange::hdr10;
    } else if (text(s, "color_transfer") == "arib-std-b67") {
        dynamicRange = DynamicRange::hlg;
    }
    EXPECT_EQ(video.dynamicRange, dynamicRange);
}

void expectAudioAgrees(const Json& s, const AudioDetails& audio) {
    EXPECT_EQ(integer(s, "sample_rate"), audio.sampleRate);
    EXPECT_EQ(integer(s, "channels"), audio.channels);
    // ffprobe prints no layout where FFmpeg knows only the channel count.
    EXPECT_EQ(audio.channelLayout, specified(text(s, "channel_layout")));
    EXPECT_EQ(audio.sampleFormat, specified(text(s, "sample_fmt")));
    auto bits = integer(s, "bits_per_raw_sample");
    EXPECT_EQ(audio.bitsPerSample, bits && *bits > 0 ? bits : std::nullopt);
}

void expectStreamAgrees(const Json& s, const StreamInfo& stream) {
    SCOPED_TRACE("stream " + std::to_string(stream.index));
    EXPECT_EQ(integer(s, "index"), stream.index);
    EXPECT_EQ(std::string(rawValue(stream.kind)), text(s, "codec_type").value_or("unknown"));
    EXPECT_EQ(stream.codecName, text(s, "codec_name").value_or("unknown"));
    EXPECT_EQ(stream.codecLongName, text(s, "codec_long_name").value_or("Unknown codec"));

    // ffprobe prints a profile number or "unknown" where FFmpeg has no profile name; some
    // names are digits too (ProRes "4444").
    auto profile = specified(text(s, "profile"));
    if (profile && profile->find_first_not_of("-0123456789") == std::string::npos &&
        profile != stream.profile) {
        profile.reset();
    }
    EXPECT_EQ(stream.profile, profile);

    auto bitRate = integer(s, "bit_rate");
    EXPECT_EQ(stream.bitRate, bitRate && *bitRate > 0 ? bitRate : std::nullopt);

    auto language = tag(s, "language");
    EXPECT_EQ(stream.language, language == "und" ? std::nullopt : language);
    EXPECT_EQ(stream.title, tag(s, "title"));

    const Json& disposition = s["disposition"];
    EXPECT_EQ(stream.isDefault, integer(disposition, "default") == 1);
    EXPECT_EQ(stream.isForced, integer(disposition, "forced") == 1);
    EXPECT_EQ(stream.isAttachedPicture, integer(disposition, "attached_pic") == 1);

    EXPECT_EQ(stream.video.has_value(), stream.kind == StreamKind::video);
    EXPECT_EQ(stream.audio.has_value(), stream.kind == StreamKind::audio);
    EXPECT_EQ(stream.subtitle.has_value(), stream.kind == StreamKind::subtitle);
    if (stream.video) {
        expectVideoAgrees(s, *stream.video);
    }
    if (stream.audio) {
        expectAudioAgrees(s, *stream.audio);
    }
}

void expectReportNamesEveryStream(const MediaInfo& info) {
    std::string report = info.reportText();
    std::size_t position = 0;
    for (const auto& stream : info.streams) {
        std::string block = "\n\n" + capitalizedName(stream.kind) + " #" +
                            std::to_string(stream.index) + "\n  Codec: " + stream.codecLongName +
                            " (" + stream.codecName + ")";
        auto found = report.find(block, position);
        EXPECT_NE(found, std::string::npos) << block;
        position = found == std::string::npos ? position : found + block.size();
    }
}

void expectAgreement(const std::filesystem::path& file, const std::optional<Json>& probe) {
    SCOPED_TRACE(file.string());
    if (!probe || !probe->contains("format")) {
        try {
            MediaInfo::probe(MediaUrl::fromPath(file));
            ADD_FAILURE() << "ffprobe cannot open this file, the probe described it";
        } catch (const PlaybackError& error) {
            EXPECT_EQ(error.kind(), PlaybackError::Kind::unreadable) << error.errorDescription();
        }
        return;
    }
    MediaInfo info;
    try {
        info = MediaInfo::probe(MediaUrl::fromPath(file));
    } catch (const PlaybackError& error) {
        FAIL() << "ffprobe opens this file, the probe failed: " << error.errorDescription();
    }

    const Json& format = (*probe)["format"];
    EXPECT_EQ(info.fileName, file.filename().string());
    EXPECT_EQ(info.fileSize, integer(format, "size"));
    EXPECT_EQ(
        info.containerName,
        text(format, "format_long_name").value_or(text(format, "format_name").value_or("Unknown")));
    EXPECT_EQ(info.containerShortName, text(format, "format_name").value_or("unknown"));
    auto duration = seconds(format, "duration");
    ASSERT_EQ(info.duration.has_value(), duration.has_value());
    if (duration) {
        EXPECT_NEAR(*info.duration, *duration, 1e-6);
    }
    auto bitRate = integer(format, "bit_rate");
    EXPECT_EQ(info.overallBitRate, bitRate && *bitRate > 0 ? bitRate : std::nullopt);

    // Every non-empty tag ffprobe shows is in the description, with no other keys.
    std::set<std::string> keys;
    for (const auto& tag : info.metadata) {
        keys.insert(tag.key);
    }
    std::set<std::string> probeKeys;
    if (format.contains("tags")) {
        for (const auto& [key, value] : format["tags"].items()) {
            if (value.get<std::string>().empty()) {
                continue;
            }
            probeKeys.insert(key);
            EXPECT_NE(std::find(info.metadata.begin(), info.metadata.end(),
                                MetadataTag{key, value.get<std::string>()}),
                      info.metadata.end())
                << key;
        }
    }
    EXPECT_EQ(keys, probeKeys);

    const Json& streams = (*probe)["streams"];
    ASSERT_EQ(info.streams.size(), streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        expectStreamAgrees(streams[i], info.streams[i]);
    }

    double start = seconds(format, "start_time").value_or(0.0);
    const Json& chapters = (*probe)["chapters"];
    ASSERT_EQ(info.chapters.size(), chapters.size());
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const Chapter& chapter = info.chapters[i];
        EXPECT_EQ(chapter.id, static_cast<int>(i));
        EXPECT_NEAR(chapter.start, std::max(0.0, *seconds(chapters[i], "start_time") - start),
                    1e-6);
        EXPECT_NEAR(chapter.end, std::max(0.0, *seconds(chapters[i], "end_time") - start), 1e-6);
        EXPECT_EQ(chapter.title,
                  tag(chapters[i], "title").value_or("Chapter " + std::to_string(i + 1)));
    }

    expectReportNamesEveryStream(info);
}

// ffprobe's description of every file; the tool starts slowly, so a few run at once.
std::vector<std::pair<std::filesystem::path, std::optional<Json>>>
ffprobeAll(const std::vector<std::filesystem::path>& files) {
    const std::size_t parallel = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::pair<std::filesystem::path, std::optional<Json>>> results;
    for (std::size_t first = 0; first < files.size(); first += parallel) {
        std::vector<std::future<std::optional<Json>>> running;
        for (std::size_t i = first; i < std::min(files.size(), first + parallel); ++i) {
            running.push_back(std::async(std::launch::async, ffprobe, files[i]));
        }
        for (std::size_t i = 0; i < running.size(); ++i) {
            results.emplace_back(files[first + i], running[i].get());
        }
    }
    return results;
}

// Files this test makes itself, so that it checks rotation, chapters, languages, cover art,
// interlacing, HLG and a non-zero start time whatever the shared fixtures hold.
std::vector<std::filesystem::path> makeOwnMedia(const test::TempDir& dir) {
    {
        std::ofstream srt(dir / "subs.srt");
        srt << "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:01,600 --> "
               "00:00:01,900\nWorld\n";
        std::ofstream chapters(dir / "chapters.txt");
        chapters << ";FFMETADATA1\ntitle=Chaptered\nartist=Someone\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=800\ntitle=Opening\n"
                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=800\nEND=2000\n";
    }
    const auto q = [&](const char* name) {
        return shellQuoted((dir / name).string());
    };
    std::vector<std::filesystem::path> files;
    files.push_back(test::makeMedia(
        dir / "tracks.mkv",
        "-f lavfi -i testsrc2=size=160x120:rate=24000/1001:duration=2 "
        "-f lavfi -i sine=frequency=440:duration=2 -f lavfi -i sine=frequency=660:duration=2 "
        "-i " +
            q("subs.srt") + " -i " + q("chapters.txt") +
            " -map 0 -map 1 -map 2 -map 3 -map_metadata 4 -map_chapters 4 "
            "-c:v libx264 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 "
            "-color_trc bt709 -color_range tv -c:a:0 aac -c:a:1 ac3 -ac:a:1 6 -c:s srt "
            "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fre "
            "-metadata:s:a:1 title=Commentary -metadata:s:s:0 language=ger "
            "-disposition:a:0 default -disposition:a:1 0 -disposition:s:0 forced"));
    files.push_back(
        test::makeMedia(dir / "rotated.mp4",
                        "-i " + q("tracks.mkv") + " -map 0:v -c copy -metadata:s:v:0 rotate=90"));
    files.push_back(test::makeMedia(
        dir / "interlaced.ts",
        "-f lavfi -i testsrc2=size=176x144:rate=25:duration=1 -f lavfi -i sine=duration=1 "
        "-c:v mpeg2video -flags +ildct+ilme -top 1 -c:a mp2 -output_ts_offset 10"));
    files.push_back(test::makeMedia(
        dir / "hlg.mkv",
        "-f lavfi -i testsrc2=size=128x96:rate=30:duration=1 -vf setsar=32/27 -c:v libx265 "
        "-x265-params log-level=none -pix_fmt yuv420p10le -color_primaries bt2020 "
        "-color_trc arib-std-b67 -colorspace bt2020nc -color_range pc"));
    test::makeMedia(dir / "cover.png", "-f lavfi -i testsrc2=size=64x64 -frames:v 1");
    files.push_back(test::makeMedia(dir / "cover.mp3",
                                    "-f lavfi -i sine=duration=1 -i " + q("cover.png") +
                                        " -map 0 -map 1 -c:a libmp3lame -c:v copy -id3v2_version 3 "
                                        "-disposition:v attached_pic -metadata title=Song"));
    {
        std::ofstream junk(dir / "not-media.txt");
        junk << "this is not a media file\n";
        std::ofstream empty(dir / "empty.mkv");
        // A Matroska file cut in half still opens; what is left must be described as
        // ffprobe describes it.
        std::ifstream whole(dir / "tracks.mkv", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        std::ofstream(dir / "truncated.mkv", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const char* name : {"not-media.txt", "empty.mkv", "truncated.mkv"}) {
        files.push_back(dir / name);
    }
    return files;
}

TEST(FfprobeAgreement, OwnGeneratedMedia) {
    test::TempDir dir;
    for (const auto& file : makeOwnMedia(dir)) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file << " was not generated";
        expectAgreement(file, ffprobe(file));
    }
}

// Every regular file below `folder`, sorted; empty when the folder does not exist.
std::vector<std::filesystem::path> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (folder.empty() || !std::filesystem::is_directory(folder)) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FfprobeAgreement, EveryFixture) {
    auto files = filesBelow(test::fixturesDir());
    if (files.empty()) {
        GTEST_SKIP() << "no fixtures generated";
    }
    for (const auto& [file, probe] : ffprobeAll(files)) {
        expectAgreement(file, probe);
    }
}

// Any collection of media: ORVANTO_AGREEMENT_DIR names a folder whose files are all compared
// (skipped when unset). For checking the probe against files from elsewhere by hand.
TEST(FfprobeAgreement, FolderFromEnvironment) {
    const char* folder = std::getenv("ORVANTO_AGREEMENT_DIR");
    if (folder == nullptr || folder[0] == '\0') {
        GTEST_SKIP() << "ORVANTO_AGREEMENT_DIR is not set";
    }
    auto files = filesBelow(folder);
    ASSERT_FALSE(files.empty()) << folder << " holds no files";
    for (const auto& [file, probe] : ffprobeAll(files)) {
        expectAgreement(file, probe);
    }
}

} // namespace
} // namespace orvanto
