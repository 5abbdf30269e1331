/*
 * Pins down the layer between FFmpeg and the player: error values and their texts, the C helpers
 * for error strings and interruption, process-wide setup, and the errors shown to users. The tests
 * build values and compare results directly, without opening media. FFmpegError values serve again
 * as the cause inside PlaybackError, whose suggestion text and equality depend on that cause's
 * message. The log level belongs to the whole process, so the configure test only holds if
 * configure() has not run earlier in it.
 */
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Foundation/shim.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace orvanto;

TEST(FFmpegError, DescriptionJoinsOperationMessageAndCode) {
    // The message text comes from the error itself in the expectation below, because its wording
    // varies by platform; only the layout around it is fixed.
    FFmpegError error(AVERROR(EINVAL), "Seek");
    EXPECT_EQ(error.code, AVERROR(EINVAL));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.description(),
              "Seek failed: " + error.message + " (" + std::to_string(AVERROR(EINVAL)) + ")");
}

TEST(FFmpegError, CodeWithoutTextGetsGenericMessage) {
    // A code FFmpeg has no text for, so the constructor must fall back to the decimal number.
    const int code = -123456789;
    EXPECT_EQ(FFmpegError(code, "Open").message, "FFmpeg error -123456789");
}

TEST(FFmpegError, EqualityComparesEveryField) {
    // b differs from a only in its message and c only in its operation, so each inequality
    // isolates one field.
    auto a = FFmpegError::withMessage(-5, "Open", "one");
    auto b = FFmpegError::withMessage(-5, "Open", "two");
    auto c = FFmpegError::withMessage(-5, "Seek", "one");
    EXPECT_EQ(a, FFmpegError::withMessage(-5, "Open", "one"));
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
}

TEST(ErrorString, NullBufferOrZeroSizeIsIgnoredAndLastByteIsNul) {
    pb_error_string(AVERROR_EOF, nullptr, 10);
    char one[1] = {'x'};
    // With size 0 even a valid buffer must stay untouched, the terminating NUL included.
    pb_error_string(AVERROR_EOF, one, 0);
    EXPECT_EQ(one[0], 'x');
    char small[8];
    // "FFmpeg error -123456789" is cut to seven characters plus the NUL, which leaves "FFmpeg "
    // with its trailing space.
    pb_error_string(-123456789, small, sizeof small);
    EXPECT_EQ(small[7], '\0');
    EXPECT_STREQ(small, "FFmpeg ");
}

TEST(InterruptFlag, SetResetAndCallback) {
    InterruptFlag flag;
    EXPECT_FALSE(flag.isSet());
    // raw() supplies the opaque pointer handed to the callback. FFmpeg reads 0 as carry on and any
    // other value as abort the blocking call.
    EXPECT_EQ(pb_interrupt_callback(flag.raw()), 0);
    flag.set();
    EXPECT_TRUE(flag.isSet());
    EXPECT_NE(pb_interrupt_callback(flag.raw()), 0);
    flag.reset();
    EXPECT_FALSE(flag.isSet());
    // Without a flag the callback reports no interruption instead of dereferencing null.
    EXPECT_EQ(pb_interrupt_callback(nullptr), 0);
}

TEST(FFmpegRuntime, ConfigureFromManyThreadsSilencesLoggingOnce) {
    // Start from a level other than quiet, so that the quiet level seen after the joins can only
    // come from configure().
    av_log_set_level(AV_LOG_INFO);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] { FFmpegRuntime::configure(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(av_log_get_level(), AV_LOG_QUIET);
    // Idempotent: a later call changes nothing, even after someone else raised the level.
    av_log_set_level(AV_LOG_INFO);
    FFmpegRuntime::configure();
    EXPECT_EQ(av_log_get_level(), AV_LOG_INFO);
    // configure() has used up its single effect, so quiet must be put back by hand for tests that
    // run later in this process.
    av_log_set_level(AV_LOG_QUIET);
}

TEST(FFmpegRuntime, VersionTexts) {
    // One byte each for minor and micro, with major above them: 60, 10 and 100.
    EXPECT_EQ(FFmpegRuntime::formatVersion((60u << 16) | (10u << 8) | 100u), "60.10.100");
    auto summary = FFmpegRuntime::versionSummary();
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(summary.rfind("FFmpeg ", 0), 0u);
    EXPECT_NE(summary.find(" · libavformat "), std::string::npos);
    EXPECT_NE(summary.find(" · libavcodec "), std::string::npos);
}

TEST(AVErr, ConstantsComeFromFFmpeg) {
    EXPECT_EQ(AVErr::again, AVERROR(EAGAIN));
    EXPECT_EQ(AVErr::eof, -541478725);
    EXPECT_EQ(avNoPTS, INT64_MIN);
    EXPECT_EQ(avTimeBase, 1000000);
}

// One error with its exact texts; nullopt means that no suggestion is offered, which differs from
// an empty one.
struct ErrorTextCase {
    PlaybackError error;
    std::string description;
    std::optional<std::string> suggestion;
};

TEST(PlaybackError, TitlesAndSuggestions) {
    auto cause = FFmpegError::withMessage(-1, "Open", "Invalid data found when processing input");
    const std::vector<ErrorTextCase> cases = {
        {PlaybackError::fileNotFound("a.mkv"), "“a.mkv” couldn’t be found.",
         "It may have been moved, renamed or deleted, or its volume may be disconnected."},
        {PlaybackError::permissionDenied("a.mkv"),
         "Orvanto doesn’t have permission to read “a.mkv”.",
         "Check the file’s permissions, then open it again."},
        {PlaybackError::unsupportedLocation("https://example.invalid/a.mkv"),
         "Only files on this computer or a connected volume can be opened.", std::nullopt},
        {PlaybackError::unsupportedLocation("smb://x"),
         "Only files on this computer or a connected volume can be opened.", std::nullopt},
        {PlaybackError::unreadable("a.mkv", cause), "“a.mkv” couldn’t be opened.",
         "The file may be damaged or not a media file. (Invalid data found when processing input)"},
        {PlaybackError::unreadable("a.mkv", FFmpegError::withMessage(-1, "Open", "")),
         "“a.mkv” couldn’t be opened.", "The file may be damaged or not a media file. ()"},
        {PlaybackError::noPlayableStreams("a.mkv"),
         "“a.mkv” doesn’t contain any video or audio Orvanto can play.",
         "The file may contain only data or attachments."},
        {PlaybackError::decoderUnavailable("this codec"), "No decoder is available for this codec.",
         "This codec isn’t included in this build of Orvanto."},
        {PlaybackError::outOfMemory(), "There isn’t enough memory to open this file.",
         "Quit other apps and try again."},
        {PlaybackError::cancelled(), "Opening was cancelled.", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.recoverySuggestion(), c.suggestion) << c.description;
        // what() must carry the same text, so a handler that knows only std::exception still
        // reports the full description.
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
}

TEST(PlaybackError, EqualityIsCaseAndPayload) {
    auto cause = FFmpegError::withMessage(-1, "Open", "x");
    EXPECT_EQ(PlaybackError::fileNotFound("a"), PlaybackError::fileNotFound("a"));
    EXPECT_NE(PlaybackError::fileNotFound("a"), PlaybackError::fileNotFound("b"));
    // Same payload, different case: the name alone must not make two errors equal.
    EXPECT_NE(PlaybackError::fileNotFound("a"), PlaybackError::permissionDenied("a"));
    EXPECT_NE(PlaybackError::unreadable("a", cause),
              PlaybackError::unreadable("a", FFmpegError::withMessage(-1, "Open", "y")));
    EXPECT_EQ(PlaybackError::cancelled(), PlaybackError::cancelled());
}
