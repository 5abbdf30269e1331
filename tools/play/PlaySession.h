#pragma once
// One orvanto-play run: makes the render targets, a null display and an engine, opens the
// file, plays or captures as the options say, takes the measurements and prints the
// summary. Owns every object of the run; runs on the main thread.

#include "play/PlayOptions.h"

#include <atomic>

namespace orvanto::play {

// Exit statuses of the tool.
enum ExitStatus : int {
    exitPlayed = 0,
    exitCannotOpen = 1,
    exitUsage = 2,
    exitMeasurementFailed = 3,
};

// Runs the whole session; returns the exit status. `interrupted` is set (from a signal
// handler) to stop playback cleanly: the summary of what was played is still printed.
int runPlaySession(const PlayOptions& options, const std::atomic<bool>& interrupted);

} // namespace orvanto::play
