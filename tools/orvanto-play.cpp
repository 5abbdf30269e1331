// orvanto-play --headless [--rate R] [--start S] [--seconds N] [--json] [--sync-probe]
//              [--seek-probe N] [--snapshot OUT.png] [--chaos SECONDS --seed N] FILE
//
// Plays FILE through the playback engine and the real render targets with a null display
// and prints what it measured (see --help). The measuring tool behind the whole-pipeline
// benchmarks in bench/playback.

#include "play/ChaosRun.h"
#include "play/PlayOptions.h"
#include "play/PlaySession.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) {
    interrupted.store(true);
}

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvanto::play;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (std::holds_alternative<HelpRequest>(parsed)) {
        std::fputs(usageText().c_str(), stdout);
        return exitPlayed;
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::fprintf(stderr, "orvanto-play: %s\n(see orvanto-play --help)\n",
                     error->message.c_str());
        return exitUsage;
    }
    installInterruptHandler();
    const auto& options = std::get<PlayOptions>(parsed);
    if (options.chaosSeconds) {
        return runChaos(options, interrupted);
    }
    return runPlaySession(options, interrupted);
}
