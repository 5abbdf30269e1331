// The report of small generated files of kinds whose description once went wrong: each
// case names lines the report must hold and texts it must not hold.

#include "PlaybackCore/Media/MediaInfo.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanto {
namespace {

struct ReportCase {
    const char* name;                // output file name
    const char* ffmpegArguments;     // options for the ffmpeg tool, as shell text
    std::vector<std::string> lines;  // whole lines the report holds
    std::vector<std::string> absent; // texts found nowhere in the report
};

const char* const tone = "-f lavfi -i sine=frequency=440:duration=0.5:sample_rate=48000 ";
const char* const picture = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 ";

std::vector<ReportCase> reportCases() {
    return {
        // A count without a channel order: FFmpeg words it "1 channels".
        {"mono.wav", "-ac 1 -c:a pcm_s16le", {"  Channels: 1 (mono)"}, {"channels)"}},
        {"stereo.wav", "-ac 2 -c:a pcm_s16le", {"  Channels: 2 (stereo)"}, {}},
        // A tag of several lines stays on its one report line.
        {"description.mkv",
         "-c:v ffv1 -metadata 'DESCRIPTION=First line\r\nSecond line' "
         "-metadata:s:v:0 'title=Two\nlines'",
         {"  DESCRIPTION: First line Second line", "  Title: Two lines"},
         {"\nSecond line"}},
        // A timecode track has no codec: the name is "unknown", not FFmpeg's "none".
        {"timecode.mov",
         "-c:v mjpeg -timecode 01:00:00:00",
         {"Data #1", "  Codec: Unknown codec (unknown)"},
         {"(none)"}},
    };
}

TEST(ReportOnRealFiles, LinesOfGeneratedFiles) {
    test::TempDir dir;
    for (const auto& c : reportCases()) {
        SCOPED_TRACE(c.name);
        std::string inputs = std::string(c.name).ends_with(".wav") ? tone : picture;
        auto file = test::makeMedia(dir / c.name, inputs + c.ffmpegArguments);
        ASSERT_TRUE(std::filesystem::exists(file)) << "not generated";
        std::string report = "\n" + MediaInfo::probe(MediaUrl::fromPath(file)).reportText() + "\n";
        for (const auto& line : c.lines) {
            EXPECT_NE(report.find("\n" + line + "\n"), std::string::npos)
                << "missing line \"" << line << "\" in\n"
                << report;
        }
        for (const auto& text : c.absent) {
            EXPECT_EQ(report.find(text), std::string::npos) << "unexpected \"" << text << "\" in\n"
                                                            << report;
        }
    }
}

} // namespace
} // namespace orvanto
