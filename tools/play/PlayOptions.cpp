/*
 * Turns the argument list of orvanto-play into one of three outcomes: filled-in options, a help
 * request or a usage error with its message. A single pass over the arguments sorts them into file
 * names and options, and the first bad option ends it. Each option's text goes through strict
 * number parsers and a range check before it is stored. Checks that need the whole line, such as
 * exactly one file and no clashing modes, wait until the pass is over. Nothing is printed and no
 * file is opened here.
 */
#include "play/PlayOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace orvanto::play {

namespace {

// Accepts the text only if strtod consumes all of it, so "1.5" gives 1.5 while "5s" gives nullopt,
// because the end pointer stops at the "s".
std::optional<double> parseNumber(const std::string& text) {
    // Needed because strtod on empty text leaves the end pointer at the start, which is also the
    // end of the text; the check below would pass and yield 0.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtod reports a range error through errno but does not clear it on success, so a value left
    // by an earlier call would look like a failure.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan" without an error. The finite check keeps them from the
    // callers, whose range tests are plain comparisons that infinity, and NaN in some cases, would
    // pass.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whole-number counterpart of parseNumber, with the same rule that no character may be left over:
// "1.5" is refused at the point. Base 10 is fixed, so "010" is ten, not octal. A value too large
// for long sets errno and is refused too.
std::optional<long> parseInteger(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The parser does not read this text, so an option added to or changed in parseCommandLine needs
// its entry here edited by hand.
std::string usageText() {
    return "usage: orvanto-play --headless [options] FILE\n"
           "\n"
           "Plays FILE through the playback engine with a null display (pictures are taken\n"
           "every 4 ms and discarded; sound goes to the SDL audio device, silent but paced\n"
           "with SDL_AUDIODRIVER=dummy), then prints what it measured: media seconds played,\n"
           "CPU seconds (user+system), peak memory, frames decoded / displayed / dropped late /\n"
           "dropped by the renderer, decode errors, and the time from open to the first picture.\n"
           "FILE is a path or a file:// URL; other URLs are refused.\n"
           "\n"
           "options:\n"
           "  --headless        play without a window (the only mode there is)\n"
           "  --rate R          playback rate, 0.25 to 4 (default 1)\n"
           "  --start S         start at S seconds (precise seek)\n"
           "  --seconds N       stop after N media seconds (default: play to the end)\n"
           "  --json            print the summary as one JSON object on the last line\n"
           "  --sync-probe      measure the A/V offset on a flash-and-beep file: the sound time\n"
           "                    of each beep minus the time its flash picture was handed to the\n"
           "                    display, in device samples (positive: sound late); selects\n"
           "                    SDL's disk audio driver unless it is already selected\n"
           "  --seek-probe N    while playing, time N random precise and N random fast seeks\n"
           "                    from request to the target picture shown (median, 95th pct.)\n"
           "  --seek-seed N     seed of the seek probe's random targets (default 1)\n"
           "  --paused SECONDS  once playing, pause for SECONDS and report the CPU seconds per\n"
           "                    second spent while paused (the idle cost of an open file)\n"
           "  --snapshot OUT    seek precisely to --start, wait for the picture, write it to\n"
           "                    OUT as PNG and exit\n"
           "  --chaos SECONDS   soak: play while firing random requests at the engine (seeks,\n"
           "                    steps, rate, volume, track and subtitle switches, subtitle\n"
           "                    loads, interruptIO, close and reopen) for SECONDS; a request\n"
           "                    not done within 5 s is a hang; resident memory is sampled\n"
           "                    every second. Exit 0 without a fault, 1 with the first fault\n"
           "                    on standard error\n"
           "  --seed N          seed of the soak's random requests (default 1)\n"
           "  --hwdec           try hardware video decoding first\n"
           "  --verbose         print every single measurement on standard error\n"
           "  -h, --help        show this text\n"
           "\n"
           "Exit status: 0 when played (also after Ctrl-C, which stops cleanly), 1 when FILE\n"
           "cannot be opened (the reason is on standard error), 2 for a bad command line,\n"
           "3 when a requested measurement or snapshot could not be made.\n";
}

// Options may stand before or after the file name, and a repeated option keeps its last value. The
// result is a UsageError at the first problem met, so errors in later arguments are not reported.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    PlayOptions options;
    std::vector<std::string> files;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A copy, because the "=value" part is cut off below while the error for an unknown option
        // still quotes the argument as typed.
        std::string argument = arguments[i];
        // A lone "-" and an empty argument count as file names. After "--" everything does, which
        // is how a file named "-x.mkv" can be given.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        std::optional<std::string> inlineValue;
        // Splits at the first "=" only, so "--snapshot=a=b.png" gives the value "a=b.png". The
        // test for a leading "--" leaves single-dash arguments whole.
        if (const auto equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // Taking the next argument advances the loop index, so an option must call this, directly
        // or through the two helpers below, only once. The next argument is taken even if it
        // begins with a dash: "--start -5" reaches the range check as -5.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        auto numberValue = [&]() -> std::optional<double> {
            const auto text = value();
            return text ? parseNumber(*text) : std::nullopt;
        };
        auto integerValue = [&]() -> std::optional<long> {
            const auto text = value();
            return text ? parseInteger(*text) : std::nullopt;
        };
        // A switch given a value, as in "--json=1", fails this test and falls through to the
        // unknown-option error.
        auto flag = [&]() {
            return !inlineValue.has_value();
        };

        if (argument == "-h" || argument == "--help") {
            return HelpRequest{};
        } else if (argument == "--headless" && flag()) {
            // Always headless; accepted so command lines say what they mean.
        } else if (argument == "--json" && flag()) {
            options.json = true;
        } else if (argument == "--sync-probe" && flag()) {
            options.syncProbe = true;
        } else if (argument == "--verbose" && flag()) {
            options.verbose = true;
        } else if (argument == "--hwdec" && flag()) {
            options.preferHardwareDecoding = true;
        } else if (argument == "--rate") {
            const auto number = numberValue();
            // A missing value and an unreadable one both arrive as nullopt and share one message.
            // Zero must not pass, since the play loop divides by the rate.
            if (!number || *number <= 0) {
                return UsageError{"--rate needs a positive number"};
            }
            options.rate = *number;
        } else if (argument == "--start") {
            const auto number = numberValue();
            if (!number || *number < 0) {
                return UsageError{"--start needs a number of seconds, 0 or more"};
            }
            options.start = *number;
        } else if (argument == "--seconds") {
            const auto number = numberValue();
            if (!number || *number <= 0) {
                return UsageError{"--seconds needs a positive number of seconds"};
            }
            options.seconds = *number;
        } else if (argument == "--seek-probe") {
            const auto count = integerValue();
            // The bound keeps the cast to int lossless and the probe's loop, which runs twice the
            // count, at 20000 seeks at most.
            if (!count || *count < 1 || *count > 10000) {
                return UsageError{"--seek-probe needs a count from 1 to 10000"};
            }
            options.seekProbe = static_cast<int>(*count);
        } else if (argument == "--seek-seed") {
            const auto seed = integerValue();
            if (!seed || *seed < 0) {
                return UsageError{"--seek-seed needs a whole number, 0 or more"};
            }
            options.seekSeed = static_cast<unsigned>(*seed);
        } else if (argument == "--chaos") {
            const auto number = numberValue();
            if (!number || *number <= 0) {
                return UsageError{"--chaos needs a positive number of seconds"};
            }
            options.chaosSeconds = *number;
        } else if (argument == "--seed") {
            const auto seed = integerValue();
            // The upper limit is the largest 32-bit unsigned value, so the cast below does not
            // wrap a larger seed onto a smaller one.
            if (!seed || *seed < 0 || *seed > 4294967295L) {
                return UsageError{"--seed needs a whole number, 0 or more"};
            }
            options.seed = static_cast<unsigned>(*seed);
        } else if (argument == "--paused") {
            const auto number = numberValue();
            if (!number || *number <= 0) {
                return UsageError{"--paused needs a positive number of seconds"};
            }
            options.pausedSeconds = *number;
        } else if (argument == "--snapshot") {
            const auto path = value();
            if (!path || path->empty()) {
                return UsageError{"--snapshot needs an output file"};
            }
            options.snapshot = *path;
        } else {
            return UsageError{"unknown option " + arguments[i]};
        }
    }

    if (files.empty()) {
        return UsageError{"no file given"};
    }
    if (files.size() > 1) {
        return UsageError{"one file at a time (got " + std::to_string(files.size()) + ")"};
    }
    // Together with the three checks after it, this covers each pair among snapshot, chaos,
    // paused, sync probe and seek probe, so at most one is set in a successful result. The session
    // relies on that: it picks its mode in an if/else chain that would pass over a second one.
    // With several clashes, the first check that matches chooses the message.
    if (options.snapshot && (options.syncProbe || options.seekProbe > 0)) {
        return UsageError{"--snapshot cannot be combined with --sync-probe or --seek-probe"};
    }
    if (options.chaosSeconds && (options.snapshot || options.syncProbe || options.seekProbe > 0)) {
        return UsageError{"--chaos is a run of its own"};
    }
    if (options.pausedSeconds &&
        (options.snapshot || options.syncProbe || options.seekProbe > 0 || options.chaosSeconds)) {
        return UsageError{"--paused is a run of its own"};
    }
    if (options.syncProbe && options.seekProbe > 0) {
        return UsageError{"--sync-probe and --seek-probe are separate runs"};
    }
    options.file = files.front();
    return options;
}

} // namespace orvanto::play
