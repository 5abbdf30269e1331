/*
 * Exercises the loading of whole subtitle files: each test writes or generates its input in a
 * TempFolder, loads it through SubtitleDecoder::loadFile, usually by way of the load helper, and
 * checks the cues that come back or the PlaybackError that is thrown. The small builders at the
 * top compute SRT text from numbers, so expected times and texts can be derived from a cue's
 * index. Table-driven tests name the failing case in a trace or message. Two tests run the ffmpeg
 * tool to make a Matroska file and a WAV file, so it has to be installed.
 */
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Subtitles/SubtitleDecoder.h"
#include "SubtitleTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace orvanto {

// GoogleTest finds this by argument-dependent lookup when it prints cues in a failed comparison,
// so it has to stay outside the unnamed namespace below.
void PrintTo(const SubtitleCue& cue, std::ostream* os);

namespace {

using testing_support::quoted;
using testing_support::runFFmpeg;
using testing_support::TempFolder;

// The first closing `eol` ends the text and the second makes the blank line that separates SRT
// cues, so results can simply be concatenated. `text` goes in unchanged: a caller with another
// `eol` must also use it inside a text of several lines.
std::string srtCue(int number, const std::string& from, const std::string& to,
                   const std::string& text, const std::string& eol = "\n") {
    return std::to_string(number) + eol + from + " --> " + to + eol + text + eol + eol;
}

// "HH:MM:SS,mmm" for a whole number of milliseconds.
std::string srtTime(int ms) {
    char buffer[32];
    // The modulo comes after the division, so each field carries only its own unit: 3723004 ms
    // gives 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 4 ms, written "01:02:03,004".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buffer;
}

// Uses the one-argument loadFile, the form that may read a file a second time with a legacy
// encoding. Passing std::nullopt instead, as the retry test does, gives the first pass alone.
SubtitleTimeline load(const std::filesystem::path& file) {
    return SubtitleDecoder::loadFile(MediaUrl::fromPath(file));
}

TEST(SubtitleFile, LoadsTextFormatsAndEncodings) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<SubtitleCue> expected;
    };
    // Expected times are in seconds. In events.ass the events are out of time order and must come
    // back sorted; the third one repeats the start and the cleaned text of the first, so its later
    // end of 4.5 is lost with it. The last two cases show that a file which opens but yields no
    // text gives an empty timeline, not an error.
    const Case cases[] = {
        {"utf8.srt",
         srtCue(1, "00:00:01,000", "00:00:02,000", "Caf\xC3\xA9 <i>na\xC3\xAFve</i>") +
             srtCue(2, "00:00:03,000", "00:00:04,500", "Zwei\nZeilen"),
         {{1, 2, "Caf\xC3\xA9 na\xC3\xAFve"}, {3, 4.5, "Zwei\nZeilen"}}},
        {"latin1.srt", // read again as WINDOWS-1252: every cue survives
         srtCue(1, "00:00:01,000", "00:00:02,000", "Caf\xE9") +
             srtCue(2, "00:00:03,000", "00:00:04,000", "\xC0 bient\xF4t") +
             srtCue(3, "00:00:05,000", "00:00:06,000", "plain"),
         {{1, 2, "Caf\xC3\xA9"}, {3, 4, "\xC3\x80 bient\xC3\xB4t"}, {5, 6, "plain"}}},
        {"bom-crlf.srt",
         "\xEF\xBB\xBF" + srtCue(1, "00:00:01,000", "00:00:02,000", "First  \r\n  line", "\r\n") +
             srtCue(2, "00:00:03,000", "00:00:04,000", "{\\an8}Top", "\r\n"),
         {{1, 2, "First\nline"}, {3, 4, "Top"}}},
        {"events.ass",
         "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:02.00,0:00:04.00,Default,,0,0,0,,{\\i1}a{\\i0}b\\hc\n"
         "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\an8}Hello\\Nworld, friend\n"
         "Dialogue: 0,0:00:02.00,0:00:04.50,Default,,0,0,0,,{\\i1}a{\\i0}b\\hc\n",
         {{1, 3, "Hello\nworld, friend"}, {2, 4, "ab c"}}}, // duplicate start and text dropped
        {"cues.vtt",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Bob>Hi <b>there</b>\n\n"
         "00:00:02.500 --> 00:00:03.000 align:start\nsecond\n",
         {{1, 2, "Hi there"}, {2.5, 3, "second"}}},
        {"header-only.vtt", "WEBVTT\n\n", {}},
        {"markup-only.srt", srtCue(1, "00:00:01,000", "00:00:02,000", "<i></i>"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleTimeline timeline;
        try {
            timeline = load(folder.write(c.name, c.bytes));
        } catch (const std::exception& error) {
            // FAIL returns from the whole test, so the cases after a throwing one are not run.
            FAIL() << error.what();
        }
        // Has to be an ASSERT: the loop below indexes the loaded cues by the expected count and
        // would run past their end if fewer came back.
        ASSERT_EQ(timeline.cues().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(timeline.cues()[i].start, c.expected[i].start, 1e-6);
            EXPECT_NEAR(timeline.cues()[i].end, c.expected[i].end, 1e-6);
            EXPECT_EQ(timeline.cues()[i].text, c.expected[i].text);
        }
    }
}

// A cue whose text is valid UTF-8 when `legacy` is false, Latin-1 otherwise.
std::string cueNumber(int i, bool legacy) {
    // Each cue lasts one second with a one-second gap before the next: i = 1 is cue number 2, from
    // 3 s to 4 s. The byte E9 opens a three-byte sequence in UTF-8, so the space after it makes
    // the legacy text invalid.
    return srtCue(i + 1, srtTime(i * 2000 + 1000), srtTime(i * 2000 + 2000),
                  (legacy ? "caf\xE9 " : "ok ") + std::to_string(i));
}

TEST(SubtitleFile, LegacyEncodingRetryNeedsMoreThanHalfOfThePacketsFailing) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::vector<bool> legacy; // per cue
        bool retried;
    };
    // Two of four is exactly half and must not trigger the retry, while two of three is just over
    // half and must. These rows pin the comparison as strictly greater.
    const Case cases[] = {
        {"one of two fails", {true, false}, false},
        {"two of four fail", {true, false, true, false}, false},
        {"two of three fail", {true, true, false}, true},
        {"all fail", {true, true, true, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::size_t valid = 0;
        for (std::size_t i = 0; i < c.legacy.size(); ++i) {
            bytes += cueNumber(static_cast<int>(i), c.legacy[i]);
            valid += c.legacy[i] ? 0 : 1;
        }
        const MediaUrl url = MediaUrl::fromPath(folder.write("subs.srt", bytes));

        // The single pass without an encoding signals legacy text exactly when retried.
        try {
            SubtitleDecoder::loadFile(url, std::nullopt);
            // Reached only when the call above did not throw, so it fails for the cases that
            // expect a retry; the catch block covers the opposite mistake.
            EXPECT_FALSE(c.retried) << "expected decoderUnavailable(text)";
        } catch (const PlaybackError& error) {
            EXPECT_TRUE(c.retried) << error.what();
            EXPECT_EQ(error, PlaybackError::decoderUnavailable("text"));
        }

        // Retried files keep every cue; otherwise the first pass stands and the
        // undecodable cues are lost.
        const SubtitleTimeline timeline = load(url.path());
        ASSERT_EQ(timeline.cues().size(), c.retried ? c.legacy.size() : valid);
        // `i` walks the cues written and `k` the cues loaded. They drift apart when lost cues are
        // skipped: for {true, false, true, false}, written cue 1 is loaded cue 0 and written cue 3
        // is loaded cue 1. The number at the end of each text proves which cue survived.
        for (std::size_t i = 0, k = 0; i < c.legacy.size(); ++i) {
            if (!c.retried && c.legacy[i]) {
                continue;
            }
            EXPECT_EQ(timeline.cues()[k++].text,
                      (c.legacy[i] ? "caf\xC3\xA9 " : "ok ") + std::to_string(i));
        }
    }
}

TEST(SubtitleFile, LoadsThousandsOfCues) {
    TempFolder folder;
    std::string bytes;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        bytes +=
            srtCue(i + 1, srtTime(i * 1000), srtTime(i * 1000 + 800), "Line " + std::to_string(i));
    }
    const SubtitleTimeline timeline = load(folder.write("many.srt", bytes));
    ASSERT_EQ(timeline.cues().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(timeline.text(0.5), "Line 0");
    EXPECT_EQ(timeline.text(2500.1), "Line 2500");
    EXPECT_EQ(timeline.text(2500.9), std::nullopt);
    EXPECT_EQ(timeline.text(4999.7), "Line 4999");
}

TEST(SubtitleFile, ReadsTheSubtitleStreamOfAMediaFile) {
    TempFolder folder;
    const auto srt = folder.write("in.srt", srtCue(1, "00:00:01,000", "00:00:02,000", "Inside"));
    const auto mkv = folder.path() / "movie.mkv";
    // The output holds video, audio and subtitles, so the loader has to pick out the subtitle
    // stream among others.
    ASSERT_TRUE(runFFmpeg("-f lavfi -i color=c=black:s=64x48:r=10:d=3 -f lavfi -i sine=d=3 -i " +
                          quoted(srt) + " -c:v mpeg4 -c:a pcm_s16le -c:s srt " + quoted(mkv)));
    EXPECT_EQ(load(mkv).cues(), (std::vector<SubtitleCue>{{1, 2, "Inside"}}));
}

TEST(SubtitleFile, FailuresCarryTheFileName) {
    TempFolder folder;
    const auto empty = folder.write("empty.srt", "");
    const auto wav = folder.path() / "tone.wav";
    ASSERT_TRUE(runFFmpeg("-f lavfi -i sine=d=0.5 " + quoted(wav)));

    struct Case {
        const char* name;
        MediaUrl url;
        // A predicate per case lets some rows compare the complete error and others only its kind,
        // or its kind and name.
        std::function<bool(const PlaybackError&)> matches;
    };
    const Case cases[] = {
        {"missing file", MediaUrl::fromPath(folder.path() / "absent.srt"),
         [](const PlaybackError& e) {
             return e == PlaybackError::fileNotFound("absent.srt");
         }},
        {"empty file", MediaUrl::fromPath(empty),
         [](const PlaybackError& e) {
             return e.kind() == PlaybackError::Kind::unreadable && e.name() == "empty.srt";
         }},
        {"no subtitle stream", MediaUrl::fromPath(wav),
         [](const PlaybackError& e) {
             // The WAV file is valid and opens; it fails because it holds nothing but audio.
             return e == PlaybackError::noPlayableStreams("tone.wav");
         }},
        {"remote location", MediaUrl::fromString("https://example.com/subs.srt"),
         [](const PlaybackError& e) {
             return e.kind() == PlaybackError::Kind::unsupportedLocation;
         }},
    };
    for (const auto& c : cases) {
        try {
            SubtitleDecoder::loadFile(c.url);
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const PlaybackError& error) {
            EXPECT_TRUE(c.matches(error)) << c.name << ": " << error.what();
        }
    }
}

} // namespace
} // namespace orvanto

namespace orvanto {
namespace {

TEST(SubtitleFile, RefusesOversizedFilesAndStopsWhenInterrupted) {
    TempFolder folder;
    // Larger than any subtitle file: refused by its size, before a byte is read (the file is
    // sparse, so it costs no disk).
    const auto huge = folder.path() / "huge.srt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before resize_file changes its length. The content is a valid cue, so the refusal
    // cannot be blamed on bad text.
    std::ofstream(huge) << "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n";
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(huge, SubtitleDecoder::maximumFileBytes + 1);
    try {
        load(huge);
        ADD_FAILURE() << "an oversized file was read";
    } catch (const PlaybackError& error) {
        EXPECT_EQ(error.kind(), PlaybackError::Kind::unreadable);
        EXPECT_EQ(error.name(), "huge.srt");
    }

    // A raised flag stops a load instead of returning part of the file.
    const auto small = folder.path() / "small.srt";
    std::ofstream(small) << srtCue(1, srtTime(1000), srtTime(2000), "Hello");
    auto flag = std::make_shared<InterruptFlag>();
    // Raised before the load starts, so the result does not depend on timing.
    flag->set();
    try {
        SubtitleDecoder::loadFile(MediaUrl::fromPath(small), flag);
        ADD_FAILURE() << "an interrupted load completed";
    } catch (const PlaybackError& error) {
        EXPECT_EQ(error.kind(), PlaybackError::Kind::cancelled);
    }
    EXPECT_EQ(load(small).cues().size(), 1u); // without the flag it loads
}

} // namespace
} // namespace orvanto
