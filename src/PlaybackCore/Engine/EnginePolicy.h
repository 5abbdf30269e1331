#pragma once
// The engine's tuning constants and the small pure rules built on them: look-ahead limits,
// clamping of requested values, and the output size of a frame capture. Pure functions,
// any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace orvanto::EnginePolicy {

// Read-ahead: reading stops when a decoder's queue holds this many packets…
inline constexpr std::size_t videoPacketLimit = 24;
inline constexpr std::size_t audioPacketLimit = 48;
// …or when both queues together hold more than this many bytes (64 MiB or more).
inline constexpr std::int64_t queuedBytesLimit = 67108863;
// More consecutive read failures than this are treated as the end of input (a damaged or
// vanished file must not keep the pump retrying forever).
inline constexpr int maxConsecutiveReadErrors = 32;
// Sound is decoded until the latest buffer ends this far ahead of the clock, seconds.
inline constexpr double audioLookAhead = 1.0;
// Pictures kept for stepping and capture (about two seconds at 24 fps).
inline constexpr std::size_t recentFramesLimit = 48;

// Preroll waits for this much sound ahead of the clock, seconds; after an underrun for more,
// so that playback does not stall again at once.
inline constexpr double prerollAudio = 0.2;
inline constexpr double rebufferAudio = 0.5;
// Underrun: sound ends less than this ahead of the clock, seconds…
inline constexpr double audioUnderrun = 0.03;
// …or, without sound, the newest picture ended more than this before the clock.
inline constexpr double videoUnderrun = 0.25;
// A picture ending more than this before the clock while playing is dropped as late, and
// the end is reached within this of the last media end, seconds.
inline constexpr double lateTolerance = 0.02;
// Slack when comparing picture times with the clock (90 kHz rounding), seconds.
inline constexpr double timeEpsilon = 0.0005;

// Damaged timestamps: a decoded picture or sound starting more than this after the end of
// what its stream has handed over so far, seconds…
inline constexpr double implausibleJump = 10.0;
// …and, when the file's duration is known, more than this beyond it, is damage: counted and
// discarded. Left in place it would stop decoding (the look-ahead counts from the latest
// end) and the end of the file would never be reached.
inline constexpr double beyondDurationSlack = 1.0;

// Pump sleeps between steps that did no work, milliseconds.
inline constexpr int pumpDelayPlayingMs = 4;
inline constexpr int pumpDelayIdleMs = 16;
inline constexpr int pumpDelayClosedMs = 50;
// Publish at least this often while something changes, nanoseconds (about 100 ms).
inline constexpr std::uint64_t publishIntervalNanos = 99'999'999;
// A statistics window closes once it is longer than this, nanoseconds (just over 1 s).
inline constexpr std::uint64_t statsWindowNanos = 999'999'999;
// Bit-rate history: one value per window, one minute.
inline constexpr std::size_t bitRateHistoryLimit = 60;

// Rate limits.
inline constexpr float minimumRate = 0.25f;
inline constexpr float maximumRate = 4.0f;

// Timescale of picture times handed to the synchroniser and the video renderer.
inline constexpr std::int32_t videoTimescale = 90000;

// How far ahead of the clock pictures are decoded: ten nominal frame durations, at least
// 0.15 s (enough for two frames at 60 fps and scheduling jitter) and at most 0.35 s (a
// seek reacts fast and few pixel buffers stay queued).
double pictureLookAhead(double nominalFrameDuration);

// A seek target on the file's timeline: non-finite → 0, then at least 0, then at most the
// duration when known (a negative duration counts as 0).
double clampSeekTarget(double target, std::optional<double> duration);

// Whether a decoded item starting at `start` is a damaged timestamp, given the end of what
// its stream has handed over so far and the file's duration.
bool isImplausibleStart(double start, double streamEnd, std::optional<double> duration);

// The statistics' video decoder line: "h264 · VA-API (hardware)" or "h264 · software, 4
// threads" (1 thread: "software, 1 thread").
std::string videoDecoderLine(const std::string& codecName, bool hardware, int threads);

// A requested rate: 0.25 or less → 0.25, above 4 → 4 (NaN → 1).
float clampRate(float rate);

// A requested volume: 0 … 1 (NaN → 0).
float clampVolume(float volume);

// A clock reading: negative or non-finite → 0.
double clampClock(double seconds);

// Pixel size of a captured picture of `width` × `height` pixels: the width scaled by the
// sample aspect ratio when it is above 0 and not 1 (rounded up to whole pixels), then
// width and height swapped for a quarter turn (rotation 90 or 270, clockwise degrees).
std::pair<int, int> captureSize(int width, int height, double sampleAspectRatio, int rotation);

} // namespace orvanto::EnginePolicy
