#include "play/PlaySession.h"

#include "play/PlaySummary.h"
#include "play/ProcessUsage.h"
#include "play/SeekWatch.h"
#include "play/SyncProbe.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"
#include "PlaybackCore/Foundation/PlaybackError.h"

#include "MediaPlatform/NullDisplay.h"
#include "MediaPlatform/RenderTargets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <unistd.h>

namespace orvanto::play {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the tool waits for the engine before it gives up on a step.
constexpr auto kRequestTimeout = 30s;
constexpr auto kPrerollTimeout = 20s;
constexpr auto kSeekTargetTimeout = 5s;
// Playing time between two probe seeks, so each starts from steady playback.
constexpr auto kSeekSettle = 300ms;
// Poll interval while waiting for a short step (preroll, a seek's picture).
constexpr auto kPoll = 2ms;
// Poll interval while playing, shortened to end a --seconds run on time. Every wake-up is
// CPU time the player's figures are charged with, so the tool wakes rarely.
constexpr auto kPlayPoll = 50ms;
// Poll interval while measuring a paused player, and the wait after pausing before it.
constexpr auto kIdlePoll = 250ms;
constexpr auto kPauseSettle = 2s;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void printError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Waits for a request while honouring Ctrl-C; the value, or the request's error rethrown.
// On interruption the engine's blocking I/O is interrupted and the wait goes on (the
// request then finishes quickly).
template <class T>
auto await(Completion<T> completion, PlaybackEngine& engine, const std::atomic<bool>& interrupted) {
    const auto deadline = Clock::now() + kRequestTimeout;
    bool interruptSent = false;
    while (!completion.waitFor(20ms)) {
        if (interrupted.load() && !interruptSent) {
            engine.interruptIO();
            interruptSent = true;
        }
        if (Clock::now() > deadline) {
            throw std::runtime_error("the engine did not answer a request within 30 s");
        }
    }
    return completion.get();
}

// Sleeps up to `duration`, returning early on interruption.
// Sleeps in long steps (the tool's own wake-ups count against an idle player).
void idleFor(Clock::duration duration, const std::atomic<bool>& interrupted) {
    const auto until = Clock::now() + duration;
    while (!interrupted.load() && Clock::now() < until) {
        std::this_thread::sleep_for(std::min<Clock::duration>(kIdlePoll, until - Clock::now()));
    }
}

void sleepFor(Clock::duration duration, const std::atomic<bool>& interrupted) {
    const auto until = Clock::now() + duration;
    while (!interrupted.load() && Clock::now() < until) {
        std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, until - Clock::now()));
    }
}

// Chooses the disk file the sync probe reads, selecting SDL's disk driver when needed.
// Returns the file and whether it is ours to delete.
std::pair<std::string, bool> selectDiskAudio() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    if (driver && std::string(driver) == "disk" && file && *file) {
        return {file, false};
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvanto-play-XXXXXX.raw").string();
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd >= 0) {
        ::close(fd);
    }
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", pattern.c_str(), 1);
    // SDL_DISKAUDIODELAY stays as the user set it (unset: SDL paces at real time).
    return {pattern, true};
}

class Session {
public:
    Session(const PlayOptions& options, const std::atomic<bool>& interrupted)
        : options_(options), interrupted_(interrupted) {}
    ~Session() {
        if (ownsDiskFile_) {
            std::error_code ignored;
            std::filesystem::remove(diskFile_, ignored);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int run();

private:
    int open();
    int captureSnapshot();
    void play();
    void runSeekProbe();
    // --paused: pauses once playing and measures the CPU time of the paused stretch.
    void measurePaused();
    bool waitForRunningClock();
    void stopAndMeasure();
    void closeEngine();
    void tearDown();
    void takeSnapshots();
    double clock() const;

    const PlayOptions& options_;
    const std::atomic<bool>& interrupted_;

    std::string diskFile_;
    bool ownsDiskFile_ = false;
    std::unique_ptr<SyncProbe> syncProbe_;
    SeekWatch seekWatch_;
    std::atomic<std::int64_t> firstPictureNs_{0};

    RenderTargets targets_;
    std::unique_ptr<NullDisplay> display_;
    std::unique_ptr<PlaybackEngine> engine_;
    OpenedMedia opened_;
    std::int64_t openNs_ = 0;
    std::optional<PlaybackSnapshot> lastSnapshot_;
    bool streamFinished_ = false;

    // Media seconds played: finished stretches plus the current one since segmentStart_.
    double playedBefore_ = 0;
    double segmentStart_ = 0;

    std::vector<double> preciseMs_;
    std::vector<double> fastMs_;
    int seeksMissed_ = 0;
    bool seekProbeImpossible_ = false;

    bool closed_ = false;
    int deviceRate_ = 0;

    PlaySummary summary_;
    int status_ = exitPlayed;
};

double Session::clock() const {
    const double t = targets_.synchronizer->currentTime();
    return std::isfinite(t) && t > 0 ? t : 0.0;
}

void Session::takeSnapshots() {
    for (;;) {
        SnapshotStream::Take take = engine_->snapshots()->latest();
        if (take.snapshot) {
            lastSnapshot_ = std::move(take.snapshot);
        }
        streamFinished_ = take.finished;
        if (!take.snapshot || take.finished) {
            return;
        }
    }
}

int Session::run() {
    if (options_.syncProbe) {
        std::tie(diskFile_, ownsDiskFile_) = selectDiskAudio();
        syncProbe_ = std::make_unique<SyncProbe>(diskFile_);
    }
    FFmpegRuntime::configure();

    RenderTargetsOptions targetOptions;
    if (syncProbe_) {
        targetOptions.audio.observer = syncProbe_->audioObserver();
    }
    targets_ = RenderTargets::make(std::move(targetOptions));
    if (syncProbe_ && targets_.audioRenderer->driverName() != "disk") {
        const std::string warning = "the sync probe needs SDL's disk audio driver, which could "
                                    "not be opened: no A/V offset measured";
        printError("warning: " + warning);
        summary_.warnings.push_back(warning);
    }

    // Everything the run learns from the pictures handed to the display.
    auto audio = targets_.audioRenderer;
    targets_.videoRenderer->setPresentationObserver(
        [this, audio](const VideoSample& sample, double) {
            const std::int64_t now = steadyNanos();
            std::int64_t none = 0;
            firstPictureNs_.compare_exchange_strong(none, now);
            if (syncProbe_) {
                syncProbe_->pictureHandedOver(sample, audio->playingFramePosition());
            }
            seekWatch_.pictureHandedOver(sample, now);
        });
    display_ = std::make_unique<NullDisplay>(targets_.displayLayer);
    EngineConfiguration configuration;
    configuration.preferHardwareDecoding = options_.preferHardwareDecoding;
    engine_ = std::make_unique<PlaybackEngine>(targets_, configuration);

    if (const int status = open(); status != exitPlayed) {
        tearDown();
        return status;
    }
    for (const std::string& warning : opened_.warnings) {
        printError("warning: " + warning);
        summary_.warnings.push_back(warning);
    }

    if (options_.snapshot) {
        status_ = captureSnapshot();
    } else if (options_.seekProbe > 0) {
        runSeekProbe();
    } else if (options_.pausedSeconds) {
        measurePaused();
    } else {
        play();
    }
    stopAndMeasure();
    tearDown();

    if (syncProbe_) {
        // tearDown() closed the device: the disk file is complete.
        const SyncResult sync = syncProbe_->analyze(deviceRate_);
        for (const std::string& note : sync.notes) {
            printError(note);
        }
        if (options_.verbose) {
            for (const std::string& detail : sync.details) {
                printError(detail);
            }
        }
        summary_.avOffsetMeanMs = sync.meanMs;
        summary_.avOffsetMaxAbsMs = sync.maxAbsMs;
        summary_.avOffsetFlashes = static_cast<int>(sync.offsetsMs.size());
        if (!sync.meanMs) {
            status_ = exitMeasurementFailed;
        }
    }
    if (options_.seekProbe > 0) {
        summary_.seekPrecise = latencyFigures(preciseMs_);
        summary_.seekFast = latencyFigures(fastMs_);
        if (seeksMissed_ > 0) {
            printError("seek probe: " + std::to_string(seeksMissed_) +
                       " seeks never showed their target picture within 5 s (not counted)");
        }
        if (const int wrong = seekWatch_.wrongPictures(); wrong > 0) {
            printError("seek probe: " + std::to_string(wrong) +
                       " pictures shown after a seek were not its target");
        }
        if (seekProbeImpossible_ || preciseMs_.empty() || fastMs_.empty()) {
            status_ = exitMeasurementFailed;
        }
    }

    const std::string out = options_.json ? toJson(summary_) + "\n" : toText(summary_);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    return status_;
}

int Session::open() {
    const MediaUrl url = MediaUrl::fromString(options_.file);
    openNs_ = steadyNanos();
    // At 1× exactly what the player does; otherwise the rate is set before playing starts.
    const bool autoplay = !options_.snapshot && options_.rate == 1.0;
    Completion<OpenedMedia> opening = engine_->open(url, options_.start, autoplay);
    if (!options_.snapshot && !autoplay) {
        engine_->setRate(static_cast<float>(options_.rate));
        engine_->play();
    }
    try {
        opened_ = await(opening, *engine_, interrupted_);
    } catch (const PlaybackError& error) {
        printError(error.errorDescription());
        if (auto suggestion = error.recoverySuggestion()) {
            printError(*suggestion);
        }
        return exitCannotOpen;
    } catch (const std::exception& error) {
        printError(options_.file + ": " + error.what());
        return exitCannotOpen;
    }
    if (options_.verbose) {
        char line[96];
        std::snprintf(line, sizeof line, "open: completed %.1f ms after the request",
                      double(steadyNanos() - openNs_) / 1e6);
        printError(line);
    }
    segmentStart_ =
        opened_.info.duration ? std::min(options_.start, *opened_.info.duration) : options_.start;
    return exitPlayed;
}

bool Session::waitForRunningClock() {
    // Preroll is over once the engine says so; the first picture is then on screen.
    const auto deadline = Clock::now() + kPrerollTimeout;
    while (!interrupted_.load() && Clock::now() < deadline) {
        const EngineDiagnostics state = await(engine_->diagnostics(), *engine_, interrupted_);
        if (!state.prerolling || !state.phase.isActive()) {
            return !state.prerolling;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return false;
}

int Session::captureSnapshot() {
    if (!opened_.videoStream) {
        printError("snapshot: " + options_.file + " has no video to capture");
        return exitMeasurementFailed;
    }
    if (!waitForRunningClock()) {
        printError("snapshot: the picture at the start position was not ready within 20 s");
        return exitMeasurementFailed;
    }
    const auto png = await(engine_->currentFramePNG(), *engine_, interrupted_);
    if (!png) {
        printError("snapshot: no picture to capture");
        return exitMeasurementFailed;
    }
    std::ofstream out(*options_.snapshot, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()),
              static_cast<std::streamsize>(png->size()));
    out.close();
    if (!out) {
        printError("snapshot: cannot write " + *options_.snapshot);
        return exitMeasurementFailed;
    }
    return exitPlayed;
}

void Session::play() {
    for (;;) {
        if (interrupted_.load()) {
            return;
        }
        takeSnapshots();
        if (streamFinished_) {
            return;
        }
        if (lastSnapshot_ && (lastSnapshot_->phase.is(PlaybackPhase::Kind::ended) ||
                              lastSnapshot_->phase.is(PlaybackPhase::Kind::failed))) {
            return;
        }
        Clock::duration pause = kPlayPoll;
        if (options_.seconds) {
            const double left = *options_.seconds - (clock() - segmentStart_);
            if (left <= 0) {
                return;
            }
            // Media seconds left, in wall time at the playing rate (at least a millisecond).
            const auto wall = std::chrono::duration<double>(std::max(left / options_.rate, 0.001));
            pause = std::min(pause, std::chrono::duration_cast<Clock::duration>(wall));
        }
        std::this_thread::sleep_for(pause);
    }
}

void Session::measurePaused() {
    if (!waitForRunningClock()) {
        printError("paused: playback did not start within 20 s");
        status_ = exitMeasurementFailed;
        return;
    }
    await(engine_->pause(), *engine_, interrupted_);
    // Let what the pause set in motion finish (the last look-ahead, the final snapshots).
    idleFor(kPauseSettle, interrupted_);
    const double cpuBefore = processCpuSeconds();
    const auto started = Clock::now();
    idleFor(std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(*options_.pausedSeconds)),
            interrupted_);
    const double wall = std::chrono::duration<double>(Clock::now() - started).count();
    summary_.pausedCpuPerSecond = (processCpuSeconds() - cpuBefore) / std::max(wall, 1e-3);
}

void Session::runSeekProbe() {
    const std::optional<double> duration = opened_.info.duration;
    if (!opened_.videoStream || !duration || *duration < 1.0) {
        printError("seek probe: needs a video of known duration, at least 1 s long");
        seekProbeImpossible_ = true;
        return;
    }
    if (!waitForRunningClock()) {
        printError("seek probe: playback did not start within 20 s");
        seekProbeImpossible_ = true;
        return;
    }
    sleepFor(kSeekSettle, interrupted_);

    // Targets stay clear of the end (so playback goes on after the seek) and of the playing
    // position (so the old playback's pictures cannot pass for the target).
    const double last = *duration - std::min(1.0, *duration / 10);
    const double clearance = std::min(3.0, *duration / 4);
    std::mt19937 random(options_.seekSeed);
    std::uniform_real_distribution<double> position(0.0, last);

    for (int i = 0; i < 2 * options_.seekProbe && !interrupted_.load(); ++i) {
        const bool precise = i % 2 == 0;
        const double now = clock();
        double target = position(random);
        for (int attempt = 0; attempt < 100 && std::abs(target - now) < clearance; ++attempt) {
            target = position(random);
        }
        playedBefore_ += std::max(0.0, now - segmentStart_);
        seekWatch_.arm(target, precise, now);
        const std::int64_t requested = steadyNanos();
        await(engine_->seek(target, precise), *engine_, interrupted_);
        segmentStart_ = target;
        const auto shown = seekWatch_.waitForHit(kSeekTargetTimeout, interrupted_);
        if (!shown) {
            if (!interrupted_.load()) {
                ++seeksMissed_;
            }
            continue;
        }
        const double latencyMs = double(*shown - requested) / 1e6;
        (precise ? preciseMs_ : fastMs_).push_back(latencyMs);
        if (options_.verbose) {
            char line[128];
            std::snprintf(line, sizeof line, "seek probe: %s seek from %.3f s to %.3f s: %.1f ms",
                          precise ? "precise" : "fast", now, target, latencyMs);
            printError(line);
        }
        takeSnapshots();
        if (lastSnapshot_ && lastSnapshot_->phase.is(PlaybackPhase::Kind::ended)) {
            await(engine_->play(), *engine_, interrupted_);
            segmentStart_ = 0;
        }
        sleepFor(kSeekSettle, interrupted_);
    }
}

void Session::stopAndMeasure() {
    double position = clock();
    takeSnapshots();
    if (lastSnapshot_ && lastSnapshot_->duration) {
        position = std::min(position, *lastSnapshot_->duration);
    }
    summary_.mediaSeconds = playedBefore_ + std::max(0.0, position - segmentStart_);
    closeEngine();
    takeSnapshots();

    if (lastSnapshot_) {
        const PlaybackStats& stats = lastSnapshot_->stats;
        summary_.framesDecoded = stats.framesDecoded;
        summary_.framesDroppedLate = stats.framesDroppedLate;
        summary_.decodeErrors = stats.decodeErrors;
    }
    summary_.framesDisplayed = targets_.videoRenderer->framesDisplayed();
    summary_.rendererFramesDropped = targets_.videoRenderer->framesDropped();
    if (const std::int64_t first = firstPictureNs_.load(); first != 0) {
        summary_.firstPictureMs = double(first - openNs_) / 1e6;
    }
    // Before the sync probe reads its file: the analysis is no part of playing.
    summary_.cpuSeconds = processCpuSeconds();
    summary_.peakRssMb = peakResidentMegabytes();
}

void Session::closeEngine() {
    if (!engine_ || closed_) {
        return;
    }
    closed_ = true;
    try {
        await(engine_->close(), *engine_, interrupted_);
    } catch (const std::exception& error) {
        printError(std::string("close: ") + error.what());
    }
}

void Session::tearDown() {
    closeEngine();
    deviceRate_ = targets_.audioRenderer ? targets_.audioRenderer->deviceSampleRate() : 0;
    if (targets_.videoRenderer) {
        targets_.videoRenderer->setPresentationObserver(nullptr);
    }
    display_.reset();
    engine_.reset();
    // The last references to the renderers: the audio device closes here.
    targets_ = RenderTargets{};
}

} // namespace

int runPlaySession(const PlayOptions& options, const std::atomic<bool>& interrupted) {
    Session session(options, interrupted);
    try {
        return session.run();
    } catch (const std::exception& error) {
        // A request the engine never answered, or a failure of the tool itself.
        printError(std::string("orvanto-play: ") + error.what());
        return exitMeasurementFailed;
    }
}

} // namespace orvanto::play
