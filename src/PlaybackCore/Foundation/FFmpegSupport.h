#pragma once
// The floor under every FFmpeg call: the error value a failed call becomes, the
// process-wide library set-up, the cancellation flag for blocking I/O and the few
// FFmpeg constants the library compares against.

#include "PlaybackCore/Foundation/FFmpegError.h"
#include "PlaybackCore/Foundation/InterruptFlag.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace orvanto {

namespace FFmpegRuntime {
// Sets FFmpeg's log level to quiet, once per process; thread-safe and idempotent.
void configure();
// "FFmpeg <version> · libavformat a.b.c · libavcodec a.b.c"
std::string versionSummary();
// major.minor.micro of a packed FFmpeg version integer.
std::string formatVersion(unsigned packed);
} // namespace FFmpegRuntime

namespace AVErr {
inline const int again = AVERROR(EAGAIN);
inline const int eof = AVERROR_EOF;
} // namespace AVErr

inline constexpr std::int64_t avNoPTS = AV_NOPTS_VALUE;
inline constexpr std::int64_t avTimeBase = AV_TIME_BASE;

// Seconds per tick of `timeBase`; 0 for a zero denominator (a time base never stated).
inline double secondsPerTick(AVRational timeBase) {
    return timeBase.den == 0 ? 0.0 : static_cast<double>(timeBase.num) / timeBase.den;
}

} // namespace orvanto
