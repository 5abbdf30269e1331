// The orvanto-info tool as a user runs it: its standard output, standard error and exit
// status for good files, bad files and locations it must refuse.

#include "PlaybackCore/Media/MediaInfo.h"
#include "support/TestMedia.h"

#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanto {
namespace {

// Both the existence check in SetUp and the runs in runTool take the path from here, so the binary
// that is checked is the one that is run.
std::filesystem::path toolPath() {
    return test::toolPath("orvanto-info");
}
using test::quoted;
using test::readFile;

using test::ToolRun;

// Runs the tool with `arguments`, optionally behind `prefix` (e.g. a user switch).
ToolRun runTool(const test::TempDir& scratch, const std::vector<std::string>& arguments,
                const std::string& prefix = {}) {
    return test::runTool(scratch.path(), toolPath(), arguments, prefix);
}

// GoogleTest builds a new fixture object for each test, so both directories are constructed afresh
// and files made by one test are not left for the next.
class OrvantoInfoTool : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing binary gives
        // this one message rather than a row of wrong exit statuses.
        ASSERT_TRUE(std::filesystem::exists(toolPath()))
            << toolPath() << " is missing: build the orvanto-info target";
    }

    // Media next to the scratch files, world-readable so an unprivileged user reaches it.
    std::filesystem::path clip(const std::string& name) {
        auto path = media_ / name;
        // A video is generated only on the first request for a name. Later calls in the same test
        // get the same path back.
        if (!std::filesystem::exists(path)) {
            test::makeSmallVideo(path);
        }
        return path;
    }

    test::TempDir scratch_;
    test::TempDir media_;
};

const std::string notFoundSuggestion =
    "It may have been moved, renamed or deleted, or its volume may be disconnected.";
// The closing "(" is also a marker: BadInputGetsItsErrorAndNothingElse sees it and compares only
// the start of the message, because the detail that follows is not fixed here.
const std::string damagedPrefix = "The file may be damaged or not a media file. (";

// The expected reports come from probing the same files in this process, so the test pins how the
// tool frames reports, not their wording.
TEST_F(OrvantoInfoTool, PrintsEachReportWithOneEmptyLineBetween) {
    auto first = clip("first.mkv");
    auto second = clip("my clip.mkv");
    std::string firstReport = MediaInfo::probe(MediaUrl::fromPath(first)).reportText();
    std::string secondReport = MediaInfo::probe(MediaUrl::fromPath(second)).reportText();

    ToolRun single = runTool(scratch_, {first.string()});
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.out, firstReport + "\n");
    EXPECT_EQ(single.err, "");

    // A file:// argument is percent-decoded into a path.
    std::string url = "file://" + (media_.path() / "my%20clip.mkv").string();
    ToolRun both = runTool(scratch_, {first.string(), url});
    EXPECT_EQ(both.status, 0);
    // A report has no newline at its end. The first "\n" closes its last line, the second makes
    // the empty line, and only one follows the last report.
    EXPECT_EQ(both.out, firstReport + "\n\n" + secondReport + "\n");
    EXPECT_NE(both.out.find("  File: my clip.mkv\n"), std::string::npos);
    EXPECT_EQ(both.err, "");
}

TEST_F(OrvantoInfoTool, ReportsAFailureAndStillDescribesTheOtherFiles) {
    auto first = clip("first.mkv");
    auto missing = media_ / "gone.mkv";
    // The missing file stands between two good ones, which shows that the run goes on after a
    // failure and that the failed file adds no extra empty line to the output. The repeated file
    // is reported twice.
    ToolRun run = runTool(scratch_, {first.string(), missing.string(), first.string()});
    EXPECT_EQ(run.status, 1);
    std::string report = MediaInfo::probe(MediaUrl::fromPath(first)).reportText();
    EXPECT_EQ(run.out, report + "\n\n" + report + "\n");
    EXPECT_EQ(run.err, "“gone.mkv” couldn’t be found.\n" + notFoundSuggestion + "\n");
}

TEST_F(OrvantoInfoTool, BadInputGetsItsErrorAndNothingElse) {
    auto folder = media_ / "folder.mkv";
    std::filesystem::create_directory(folder);
    auto text = media_ / "notes.mkv";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the tool reads it.
    std::ofstream(text) << "plain text, not media\n";
    auto empty = media_ / "empty.mp4";
    std::ofstream(empty).flush();
    // An MP4 cut before its index: nothing describes the samples any more.
    auto truncated = media_ / "truncated.mp4";
    auto whole =
        test::makeMedia(media_ / "whole.mp4", "-f lavfi -i testsrc=duration=1:size=64x48:rate=10 "
                                              "-c:v libx264");
    {
        std::string bytes = readFile(whole);
        // A file of 2000 bytes or fewer would be copied whole and would still open, so the cut has
        // to be a real one. The enclosing block closes the output stream before the cases run.
        ASSERT_GT(bytes.size(), 2000u);
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 2000);
    }

    struct Case {
        std::string argument;
        std::string description;
        std::string suggestionPrefix; // the whole suggestion unless it ends with "("
    };
    const Case cases[] = {
        {(media_ / "nothere.mkv").string(), "“nothere.mkv” couldn’t be found.", notFoundSuggestion},
        {"file://" + (media_ / "nothere%20either.mkv").string(),
         "“nothere either.mkv” couldn’t be found.", notFoundSuggestion},
        {folder.string(), "“folder.mkv” couldn’t be opened.", damagedPrefix},
        {text.string(), "“notes.mkv” couldn’t be opened.", damagedPrefix},
        {empty.string(), "“empty.mp4” couldn’t be opened.", damagedPrefix},
        {truncated.string(), "“truncated.mp4” couldn’t be opened.", damagedPrefix},
        // Were the network touched, these would fail as unreadable, not be refused.
        {"https://example.invalid/clip.mp4",
         "Only files on this computer or a connected volume can be opened.", ""},
        {"http://127.0.0.1:9/clip.mkv",
         "Only files on this computer or a connected volume can be opened.", ""},
        {"rtsp://camera.invalid/stream",
         "Only files on this computer or a connected volume can be opened.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        ToolRun run = runTool(scratch_, {c.argument});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The suggestion picks the check: empty means the description stands alone, a final "("
        // means a prefix match, and anything else is compared in full.
        if (c.suggestionPrefix.empty()) {
            EXPECT_EQ(run.err, c.description + "\n");
        } else if (c.suggestionPrefix.back() == '(') {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means "begins with".
            EXPECT_EQ(run.err.rfind(c.description + "\n" + c.suggestionPrefix, 0), 0u) << run.err;
            EXPECT_EQ(run.err.substr(run.err.size() - 2), ")\n") << run.err;
            // Two newlines, one for the description and one for the suggestion, mean the detail in
            // parentheses stays on a single line.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        } else {
            EXPECT_EQ(run.err, c.description + "\n" + c.suggestionPrefix + "\n");
        }
    }
}

TEST_F(OrvantoInfoTool, UnreadableFileIsAPermissionError) {
    auto secret = clip("secret.mkv");
    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    // The folder must let other users through, so that the refusal comes from the file's own mode
    // and not from its directory.
    ASSERT_EQ(chmod(media_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(scratch_.path().c_str(), 0777), 0);
    // The superuser reads every file: run the tool as an unprivileged user instead.
    std::string prefix;
    if (geteuid() == 0) {
        // Without setpriv a root run could not show the error, so the test is skipped rather than
        // failed.
        if (!test::run("command -v setpriv")) {
            GTEST_SKIP() << "running as root without setpriv";
        }
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ToolRun run = runTool(scratch_, {secret.string()}, prefix);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Orvanto doesn’t have permission to read “secret.mkv”.\n"
                       "Check the file’s permissions, then open it again.\n");
}

// Status 2 sets wrong usage apart from status 1, which the other tests expect when a file fails.
// The usage line goes to standard error, leaving standard output empty.
TEST_F(OrvantoInfoTool, WithoutArgumentsPrintsUsage) {
    ToolRun run = runTool(scratch_, {});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: orvanto-info FILE…\n");
}

} // namespace
} // namespace orvanto
