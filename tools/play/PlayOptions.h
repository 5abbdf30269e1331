#pragma once
// Command line of orvanto-play: what to play and which measurements to take.

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvanto::play {

struct PlayOptions {
    std::string file;
    // Playback rate handed to the engine (which clamps it to 0.25 … 4).
    double rate = 1.0;
    // Start position, media seconds.
    double start = 0.0;
    // Stop after this many media seconds have played; absent: play to the end.
    std::optional<double> seconds;
    bool json = false;
    bool syncProbe = false;
    // Number of precise and of fast seeks to time; 0: no seek probe.
    int seekProbe = 0;
    // Seed of the seek probe's random targets (repeatable runs).
    unsigned seekSeed = 1;
    // Idle cost: once playing, pause and stay paused for this many seconds (wall clock),
    // measuring the CPU time spent meanwhile.
    std::optional<double> pausedSeconds;
    // Write the picture at `start` as PNG here and exit.
    std::optional<std::string> snapshot;
    bool preferHardwareDecoding = false;
    // Print each measurement (every flash, every seek) on standard error.
    bool verbose = false;
    // Soak: fire random requests at the engine for this many seconds (wall clock).
    std::optional<double> chaosSeconds;
    // Seed of the soak's random requests (repeatable runs).
    unsigned seed = 1;
};

struct HelpRequest {};

struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<PlayOptions, HelpRequest, UsageError>;

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string usageText();

} // namespace orvanto::play
