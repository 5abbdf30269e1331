// The orvanto-play tool as a benchmark script runs it: exit status, standard error and the
// summary on standard output, on the generated fixtures.

#include "support/TestMedia.h"

#include "support/ToolProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orvanto {
namespace {

using nlohmann::json;

std::filesystem::path toolPath() {
    return test::toolPath("orvanto-play");
}
using test::quoted;
using test::readFile;

struct ToolRun : test::ToolRun {
    // The summary: the JSON object on the last line of standard output.
    json summary() const {
        std::string text = out;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const auto start = text.rfind('\n');
        return json::parse(start == std::string::npos ? text : text.substr(start + 1));
    }
};

// Sound at SDL's disk driver speed (far faster than real time) into nowhere.
const std::vector<std::string> kFastAudio = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null",
                                             "SDL_DISKAUDIODELAY=0"};

ToolRun runTool(const test::TempDir& scratch, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
    std::string prefix = "env ";
    for (const auto& assignment : environment) {
        prefix += quoted(assignment) + " ";
    }
    return ToolRun{test::runTool(scratch.path(), toolPath(), arguments, prefix)};
}

// Width and height from a PNG file's header; {0, 0} when it is no PNG.
std::pair<int, int> pngSize(const std::filesystem::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return {0, 0};
    }
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

class OrvantoPlayTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(toolPath()))
            << toolPath() << " is missing: build the orvanto-play target";
    }

    std::filesystem::path fixture(const std::string& name) {
        const auto path = test::fixture(name);
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "fixture " << path << " is missing (ORVANTO_FIXTURES)";
        }
        return path;
    }

    test::TempDir scratch_;
};

TEST_F(OrvantoPlayTool, PlaysAFileToTheEndAndReportsSaneFigures) {
    // Given as a file:// URL, which names the same file.
    const auto clip = fixture("h264-aac.mp4");
    const ToolRun run =
        runTool(scratch_, {"--headless", "--json", "file://" + clip.string()}, kFastAudio);
    ASSERT_EQ(run.status, 0) << run.err;
    const json summary = run.summary();

    EXPECT_NEAR(summary.at("media_seconds").get<double>(), 3.0, 0.1);
    const auto decoded = summary.at("frames_decoded").get<std::int64_t>();
    EXPECT_GE(decoded, 85); // 90 pictures in 3 s at 30 fps
    EXPECT_LE(decoded, 90);
    const auto displayed = summary.at("frames_displayed").get<std::int64_t>();
    EXPECT_GT(displayed, 0);
    // Every decoded picture is shown, overtaken in the renderer or dropped late, at most once.
    EXPECT_LE(displayed + summary.at("renderer_frames_dropped").get<std::int64_t>() +
                  summary.at("frames_dropped_late").get<std::int64_t>(),
              decoded);
    EXPECT_EQ(summary.at("decode_errors").get<std::int64_t>(), 0);
    EXPECT_GT(summary.at("cpu_seconds").get<double>(), 0.0);
    EXPECT_GT(summary.at("peak_rss_mb").get<double>(), 10.0);
    EXPECT_GT(summary.at("first_picture_ms").get<double>(), 0.0);
    EXPECT_TRUE(summary.at("warnings").is_array());
    // Not measured in this run, so absent.
    for (const char* key : {"av_offset_mean_ms", "av_offset_max_abs_ms", "seek_precise_median_ms",
                            "seek_fast_p95_ms"}) {
        EXPECT_FALSE(summary.contains(key)) << key;
    }
}

TEST_F(OrvantoPlayTool, StopsAfterTheRequestedMediaSecondsAndPrintsText) {
    const ToolRun run = runTool(scratch_, {"--headless", "--start", "1", "--seconds", "1", "--rate",
                                           "2", fixture("gop2s-10s.mp4").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The text form: one "name  value" line per figure.
    const auto at = run.out.find("media seconds played");
    ASSERT_NE(at, std::string::npos) << run.out;
    const double played = std::stod(run.out.substr(at + std::strlen("media seconds played")));
    // It stops once a media second has played: a little later on a busy machine, but far
    // from the end of the ten-second file.
    EXPECT_GE(played, 1.0);
    EXPECT_LT(played, 5.0);
    EXPECT_NE(run.out.find("frames decoded"), std::string::npos);
    EXPECT_NE(run.out.find("first picture"), std::string::npos);
}

TEST_F(OrvantoPlayTool, RefusesWhatItCannotOpenWithTheErrorTexts) {
    struct Case {
        std::string location;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {(scratch_ / "missing.mp4").string(),
         {"“missing.mp4” couldn’t be found.",
          "It may have been moved, renamed or deleted, or its volume may be disconnected."}},
        {"https://example.com/clip.mp4",
         {"Only files on this computer or a connected volume can be opened."}},
        {fixture("not-media.txt").string(),
         {"“not-media.txt” couldn’t be opened.", "The file may be damaged or not a media file. ("}},
        {fixture("data-only.ts").string(),
         {"“data-only.ts” doesn’t contain any video or audio Orvanto can play."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const ToolRun run = runTool(scratch_, {"--headless", "--json", c.location});
        EXPECT_EQ(run.status, 1);
        for (const std::string& text : c.texts) {
            EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        }
        EXPECT_EQ(run.out, "");
    }

    // The sync probe's temporary sound file goes away on this path too.
    test::TempDir temp;
    const ToolRun probe =
        runTool(scratch_, {"--headless", "--sync-probe", (scratch_ / "missing.mkv").string()},
                {"TMPDIR=" + temp.path().string()});
    EXPECT_EQ(probe.status, 1);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST_F(OrvantoPlayTool, RejectsBadCommandLinesBeforePlaying) {
    const std::vector<std::string> cases[] = {
        {"--headless"},
        {"--headless", "a.mp4", "b.mp4"},
        {"--headless", "--frobnicate", "a.mp4"},
        {"--headless", "--rate", "fast", "a.mp4"},
        {"--headless", "--rate", "0", "a.mp4"},
        {"--headless", "--seconds", "-1", "a.mp4"},
        {"--headless", "--seek-probe", "0", "a.mp4"},
        {"--headless", "--start"},
        {"--headless", "--snapshot", "x.png", "--sync-probe", "a.mp4"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        const ToolRun run = runTool(scratch_, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("orvanto-play: "), std::string::npos) << run.err;
    }
    const ToolRun help = runTool(scratch_, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: orvanto-play", 0), 0u) << help.out;
}

TEST_F(OrvantoPlayTool, SnapshotWritesThePictureAtTheStartAsShown) {
    struct Case {
        const char* file;
        int width;
        int height;
    };
    // Sample aspect ratio and display rotation are applied.
    const Case cases[] = {
        {"anamorphic-720x576.mp4", 1024, 576},
        {"rotate-90.mp4", 240, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto png = scratch_ / (std::string(c.file) + ".png");
        const ToolRun run = runTool(scratch_, {"--headless", "--start", "1.5", "--snapshot",
                                               png.string(), fixture(c.file).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(pngSize(png), std::make_pair(c.width, c.height));
    }

    // Nothing to capture in a file without video.
    const auto none = scratch_ / "none.png";
    const ToolRun audioOnly = runTool(
        scratch_, {"--headless", "--snapshot", none.string(), fixture("sine-440.wav").string()});
    EXPECT_EQ(audioOnly.status, 3);
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(OrvantoPlayTool, SyncProbeMeasuresFlashAgainstBeepOnTheDeviceTimeline) {
    // The same file with its sound 80 ms late: the probe must see it, with the sign the
    // summary promises (positive when sound is late).
    const auto late =
        test::makeMedia(scratch_ / "sound-late.mkv",
                        "-i '" + fixture("flash-beep.mkv").string() + "' -itsoffset 0.08 -i '" +
                            fixture("flash-beep.mkv").string() + "' -map 0:v -map 1:a -c copy");
    struct Case {
        std::filesystem::path file;
        double expectedMs;
    };
    const Case cases[] = {{fixture("flash-beep.mkv"), 0.0}, {late, 80.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // The tool switches to the disk driver itself, in a temporary file it removes again;
        // SDL paces it at about real time, so the null display sees every flash.
        test::TempDir temp;
        const ToolRun run = runTool(
            scratch_, {"--headless", "--json", "--sync-probe", "--seconds", "5.5", c.file.string()},
            {"TMPDIR=" + temp.path().string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const json summary = run.summary();
        ASSERT_TRUE(summary.contains("av_offset_mean_ms")) << run.err;
        const double mean = summary.at("av_offset_mean_ms").get<double>();
        EXPECT_NEAR(mean, c.expectedMs, 15.0) << run.err;
        EXPECT_GE(summary.at("av_offset_max_abs_ms").get<double>(), std::abs(mean));
        EXPECT_NE(run.err.find("flashes paired with their beeps"), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    }
}

TEST_F(OrvantoPlayTool, SeekProbeTimesPreciseAndFastSeeks) {
    const ToolRun run = runTool(
        scratch_, {"--headless", "--json", "--seek-probe", "3", fixture("gop2s-10s.mp4").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const json summary = run.summary();
    for (const char* kind : {"precise", "fast"}) {
        SCOPED_TRACE(kind);
        const std::string prefix = std::string("seek_") + kind;
        const double median = summary.at(prefix + "_median_ms").get<double>();
        EXPECT_GT(median, 0.0);
        EXPECT_GE(summary.at(prefix + "_p95_ms").get<double>(), median);
    }
    EXPECT_EQ(run.err.find("were not its target"), std::string::npos) << run.err;
}

TEST_F(OrvantoPlayTool, InterruptStopsPlaybackAndStillPrintsTheSummary) {
    const auto out = scratch_ / "stdout.txt";
    const auto err = scratch_ / "stderr.txt";
    // exec, so the signal reaches the tool itself rather than the shell; --verbose tells
    // when the file is open.
    const std::string command = "exec " + quoted(toolPath().string()) +
                                " --headless --json --verbose " +
                                quoted(fixture("flash-beep.mkv").string()) + " >" +
                                quoted(out.string()) + " 2>" + quoted(err.string());
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(err).find("open: completed") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGINT);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(raw), 0) << readFile(err);
    ToolRun run;
    run.out = readFile(out);
    const json summary = run.summary();
    EXPECT_LT(summary.at("media_seconds").get<double>(), 9.0); // a 10 s file, stopped early
    EXPECT_GT(summary.at("frames_decoded").get<std::int64_t>(), 0);
}

} // namespace
} // namespace orvanto

namespace orvanto {
namespace {

TEST_F(OrvantoPlayTool, UndamagedFilesReportNoDecodeErrors) {
    // A recording without a duration whose timestamps jump 20 s forward is not damaged.
    for (const char* name : {"h264-aac.mp4", "jump-20s-piped.mkv"}) {
        SCOPED_TRACE(name);
        const ToolRun run =
            runTool(scratch_, {"--headless", "--json", fixture(name).string()}, kFastAudio);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.summary().at("decode_errors").get<std::int64_t>(), 0);
        EXPECT_GT(run.summary().at("frames_decoded").get<std::int64_t>(), 50);
    }
}

TEST_F(OrvantoPlayTool, ChaosSoakRunsASeedAndReportsMemory) {
    // Seeds that once found faults stay here as regression runs.
    for (const char* seed : {"1", "7"}) {
        SCOPED_TRACE(seed);
        const ToolRun run = runTool(scratch_,
                                    {"--headless", "--chaos", "4", "--seed", seed,
                                     fixture("subs-srt-ass-vtt.mkv").string()},
                                    kFastAudio);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("no fault"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("MB/h"), std::string::npos) << run.out;
    }
    const ToolRun usage = runTool(scratch_, {"--chaos", "0", fixture("h264-aac.mp4").string()});
    EXPECT_EQ(usage.status, 2);
}

} // namespace
} // namespace orvanto
