#pragma once
// The soak mode of orvanto-play: plays a file while firing random requests at the real
// engine at random intervals (precise and fast seeks, steps both ways, rate, volume, audio
// and subtitle switches, external subtitle loads, interruptIO, close and reopen), with a
// watchdog and a resident-memory sampler. Runs on the main thread.

#include "play/PlayOptions.h"

#include <atomic>
#include <string>
#include <vector>

namespace orvanto::play {

// Least-squares slope of evenly spaced samples (one per `intervalSeconds`), in units per
// hour; 0 with fewer than two samples.
double slopePerHour(const std::vector<double>& samples, double intervalSeconds);

// Runs the soak for options.chaosSeconds with options.seed. Returns 0 when every request
// completed within the watchdog's limit, 1 after printing the first fault on standard
// error. Prints a summary (requests, reopenings, memory at start and end, slope after
// warm-up) on standard output.
int runChaos(const PlayOptions& options, const std::atomic<bool>& interrupted);

} // namespace orvanto::play
