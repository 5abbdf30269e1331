/*
 * Reads the system's running totals for the whole process, so the cost of an interval is the
 * difference between two CPU readings.
 */
#include "play/ProcessUsage.h"

#include <sys/resource.h>

namespace orvanto::play {

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        // 2 s and 500000 µs give 2.5.
        return t.tv_sec + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

} // namespace orvanto::play
