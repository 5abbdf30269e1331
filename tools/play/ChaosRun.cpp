/*
 * Puts one playback engine at a time under a stream of random requests until the time is up, a
 * signal arrives or a first fault is found. Each round in run() pauses, samples memory, checks
 * earlier requests for hangs and then fires one more action, without waiting for the ordinary
 * ones. Opening, closing and destroying the engine are waited for, with the same 5 s limit. The
 * draws come from one seeded generator, and a fault is printed with its seed. At the end the
 * memory samples give a growth rate, and a fault decides the exit status.
 */
#include "play/ChaosRun.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/MediaUrl.h"

#include "MediaPlatform/NullDisplay.h"
#include "MediaPlatform/RenderTargets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>

namespace orvanto::play {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request that has not completed after this long is a hang.
constexpr auto kWatchdogLimit = 5s;
// The warm-up count and the slope in run() both take one sample as one second, so they must change
// along with this value.
constexpr auto kSampleInterval = 1s;
// Samples before this are warm-up (pools, caches and the allocator settle), seconds.
constexpr double kWarmUpSeconds = 30;
// Longest pause between two requests.
constexpr int kMaxGapMs = 250;

// The second field of statm counts resident pages: 25600 pages of 4096 bytes give 100 MB. An
// unreadable file gives 0.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Subtitle files next to FILE (the fixtures folder has several), plus FILE itself: loading a
// media file as subtitles exercises the refusal path.
std::vector<std::filesystem::path> subtitleCandidates(const std::filesystem::path& file) {
    // FILE is in the list from the start, so it is never empty and fireOne() can pick an index up
    // to size() - 1.
    std::vector<std::filesystem::path> found{file};
    std::error_code error;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing,
    // and FILE remains the only candidate.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const auto extension = entry.path().extension();
        if (extension == ".srt" || extension == ".ass" || extension == ".vtt") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end()); // the same order on every run of a seed
    return found;
}

// Holds the state of one run. Between rounds without a fault, engine_ and opened_ are both set; a
// failed open or close always records a fault, which ends the loop. The options and the interrupt
// flag are held by reference and must outlive the object.
class ChaosRun {
public:
    ChaosRun(const PlayOptions& options, const std::atomic<bool>& interrupted)
        : options_(options), interrupted_(interrupted), random_(options.seed),
          url_(MediaUrl::fromString(options.file)) {}

    int run();

private:
    // Completions differ in their result type, so each is wrapped in a function that only tells
    // whether it is ready, and one list can hold them all.
    struct Pending {
        std::string what;
        Clock::time_point issued;
        std::function<bool()> ready;
    };

    // Records a request and returns at once, so several can be under way together; checkPending()
    // looks at it in later rounds.
    template <class T>
    void track(std::string what, Completion<T> completion) {
        ++requests_;
        pending_.push_back({std::move(what), Clock::now(), [completion] {
                                return completion.isReady();
                            }});
    }
    // Waits (up to the watchdog limit) for one request; false on a hang.
    template <class T>
    bool finish(const std::string& what, Completion<T> completion) {
        // Waited requests count too: a reopening adds three, for close, destruction and open.
        ++requests_;
        if (!completion.waitFor(kWatchdogLimit)) {
            fault("hang: " + what + " did not complete within 5 s");
            return false;
        }
        return true;
    }
    // Only the first fault is printed, as later ones may just follow from it. The flag is never
    // cleared: it ends the loop, skips the final close and makes the process exit with 1.
    void fault(const std::string& text) {
        if (!faulted_) {
            faulted_ = true;
            std::fprintf(stderr, "orvanto-play: chaos seed %u: %s\n", options_.seed, text.c_str());
        }
    }

    bool openEngine();
    bool closeEngine();
    void fireOne();
    void checkPending();
    void sampleMemory();
    int uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    double uniformReal(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }

    const PlayOptions& options_;
    const std::atomic<bool>& interrupted_;
    // Every choice draws from this one generator, so adding, removing or moving a draw changes all
    // that follows for a given seed.
    std::mt19937 random_;
    MediaUrl url_;
    std::vector<std::filesystem::path> subtitles_;
    // Declared before the display and the engine, which are built on it, so it is destroyed after
    // them.
    RenderTargets targets_;
    std::unique_ptr<NullDisplay> display_;
    std::unique_ptr<PlaybackEngine> engine_;
    std::optional<OpenedMedia> opened_;
    std::vector<Pending> pending_;
    std::vector<double> memory_;
    Clock::time_point nextSample_;
    long requests_ = 0;
    long reopenings_ = 0;
    bool faulted_ = false;
};

bool ChaosRun::openEngine() {
    engine_ = std::make_unique<PlaybackEngine>(targets_, EngineConfiguration{});
    // About half of the opens pass 0, the others a random value up to 5.
    auto opening = engine_->open(url_, uniformReal(0, 1) < 0.5 ? 0 : uniformReal(0, 5), true);
    if (!finish("open", opening)) {
        return false;
    }
    // A completed open may still have failed, so the result is examined before get() takes the
    // media from it.
    const auto result = opening.peek();
    if (!result || !result->ok()) {
        fault("the file could not be opened");
        return false;
    }
    opened_ = opening.get();
    return true;
}

bool ChaosRun::closeEngine() {
    if (!engine_) {
        return true;
    }
    auto closing = engine_->close();
    if (!finish("close", closing)) {
        return false;
    }
    // Destruction waits for the requests still queued; the watchdog covers it too.
    auto engine = std::make_shared<std::unique_ptr<PlaybackEngine>>(std::move(engine_));
    // The engine is destroyed on a thread of its own so that the wait can be limited. The shared
    // pointer keeps the engine with that thread if the wait gives up. The thread may then still be
    // using targets_, which stays valid because run() ends a faulted process without destructors.
    Promise<void> destroyed;
    Completion<void> done = destroyed.completion();
    std::thread([engine, destroyed]() mutable {
        destroyed.fulfil([&] { engine->reset(); });
    }).detach();
    if (!finish("engine destruction", done)) {
        return false;
    }
    // What was tracked for the old engine is forgotten, so none of it is measured against the
    // limit after a reopening.
    pending_.clear();
    opened_.reset();
    return true;
}

// Needs an open engine and its media, which run() checks. Sixteen equally likely values choose the
// action: the two kinds of seek have two each, a chance of 1 in 8, and the others 1 in 16.
void ChaosRun::fireOne() {
    PlaybackEngine& engine = *engine_;
    // The seek range falls back to 10 s for a file without a known duration.
    const double duration = opened_->info.duration.value_or(10.0);
    switch (uniform(0, 15)) {
    case 0:
    case 1:
        // Reaches one second past both ends: for a 10 s file the target lies between -1 and 11.
        // The fast seek below stays inside the file.
        track("precise seek", engine.seek(uniformReal(-1, duration + 1), true));
        break;
    case 2:
    case 3:
        track("fast seek", engine.seek(uniformReal(0, duration), false));
        break;
    case 4:
        // The step is queued right behind the pause without waiting for it, and both are tracked
        // separately.
        track("pause", engine.pause());
        track("step forward", engine.stepFrame(true));
        break;
    case 5:
        track("step backward", engine.stepFrame(false));
        break;
    case 6: {
        static const float rates[] = {0.25f, 0.5f, 1.0f, 1.25f, 2.0f, 4.0f};
        track("rate", engine.setRate(rates[uniform(0, 5)]));
        break;
    }
    case 7:
        track("volume",
              engine.setVolume(static_cast<float>(uniformReal(0, 1)), uniform(0, 3) == 0));
        break;
    case 8: {
        const auto audio = opened_->info.audioStreams();
        // Without audio streams an arbitrary index from -1 to 5 is requested, so selecting a
        // stream that is not audio is tried too.
        const int index =
            audio.empty() ? uniform(-1, 5) : audio[uniform(0, int(audio.size()) - 1)].index;
        track("audio switch", engine.selectAudioStream(index));
        break;
    }
    case 9: {
        const auto subtitles = opened_->info.subtitleStreams();
        const int choice = uniform(0, 2);
        // With subtitle streams present, off, embedded and external are equally likely. Without
        // any, the answer is off whatever was drawn.
        if (choice == 0 || subtitles.empty()) {
            track("subtitles off", engine.selectSubtitles(SubtitleSelection::off()));
        } else if (choice == 1) {
            const int index = subtitles[uniform(0, int(subtitles.size()) - 1)].index;
            track("embedded subtitles", engine.selectSubtitles(SubtitleSelection::embedded(index)));
        } else {
            track("external subtitles", engine.selectSubtitles(SubtitleSelection::external("x")));
        }
        break;
    }
    case 10: {
        const auto& file = subtitles_[uniform(0, int(subtitles_.size()) - 1)];
        track("subtitle load", engine.loadExternalSubtitles(MediaUrl::fromPath(file)));
        break;
    }
    case 11:
        track("play/pause", engine.togglePlayPause());
        break;
    case 12:
        track("frame capture", engine.currentFramePNG());
        break;
    case 13:
        track("diagnostics", engine.diagnostics());
        break;
    // Acts in a quarter of its turns, 1 round in 64, and the plain reopening below in a third, 1
    // in 48. Together that is about one reopening in 27 rounds; the other turns send nothing.
    // After closeEngine() the local reference no longer names a live engine and must not be used.
    case 14:
        // Interrupted I/O stays interrupted: the file reads to its end, so reopen soon.
        if (uniform(0, 3) == 0) {
            engine.interruptIO();
            if (closeEngine()) {
                ++reopenings_;
                openEngine();
            }
        }
        break;
    case 15:
        if (uniform(0, 2) == 0 && closeEngine()) {
            ++reopenings_;
            openEngine();
        }
        break;
    }
}

void ChaosRun::checkPending() {
    const auto now = Clock::now();
    for (const Pending& pending : pending_) {
        // Judged by the state at the time of the check: a request that took 5.1 s passes if it is
        // ready when the next check comes. The first hang found ends the run, so the rest are not
        // examined.
        if (!pending.ready() && now - pending.issued > kWatchdogLimit) {
            fault("hang: " + pending.what + " did not complete within 5 s");
            return;
        }
    }
    std::erase_if(pending_, [](const Pending& pending) { return pending.ready(); });
}

void ChaosRun::sampleMemory() {
    const auto now = Clock::now();
    // Catches up after a long wait, so that a sample's index still matches its second. With the
    // next sample due at 4 s and the time at 6.2 s, three samples are added, for 4, 5 and 6 s, and
    // the next is due at 7 s.
    while (now >= nextSample_) {
        memory_.push_back(residentMegabytes());
        nextSample_ += kSampleInterval;
    }
}

// Gives 0 for a run without a fault, including one stopped by a signal, and does not return after
// a fault. The render targets must exist before the display and the engine that use them.
int ChaosRun::run() {
    FFmpegRuntime::configure();
    subtitles_ = subtitleCandidates(url_.isFile() ? url_.path() : std::filesystem::path());
    targets_ = RenderTargets::make();
    display_ = std::make_unique<NullDisplay>(targets_.displayLayer);
    const auto start = Clock::now();
    // Needs chaosSeconds to be set; it is dereferenced without a check, and main() comes here only
    // when it is.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(*options_.chaosSeconds));
    nextSample_ = start;
    if (openEngine()) {
        // The flag is read once per round, so a signal takes effect after the current pause and
        // action, and the report is still printed.
        while (!faulted_ && !interrupted_.load() && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, kMaxGapMs)));
            sampleMemory();
            checkPending();
            if (!faulted_ && engine_ && opened_) {
                fireOne();
            } else if (!engine_ && !faulted_) {
                openEngine();
            }
        }
    }
    // This last close can itself record a fault, so the report and the exit status are worked out
    // after it.
    if (!faulted_) {
        closeEngine();
    }
    display_.reset();

    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t warmUp = static_cast<std::size_t>(kWarmUpSeconds);
    // Drops the first 30 samples. A run of 20 s has fewer than that; the minimum then keeps the
    // range valid, settled is empty and the slope is printed as 0.
    const std::vector<double> settled(
        memory_.begin() + static_cast<std::ptrdiff_t>(std::min(warmUp, memory_.size())),
        memory_.end());
    std::printf("chaos: seed %u, %.0f s, %ld requests, %ld reopenings, %s\n", options_.seed,
                elapsed, requests_, reopenings_, faulted_ ? "FAULT" : "no fault");
    if (!memory_.empty()) {
        std::printf("chaos: resident memory %.1f MB at start, %.1f MB at the end, peak %.1f MB, "
                    "slope after %.0f s warm-up %.1f MB/h\n",
                    memory_.front(), memory_.back(),
                    *std::max_element(memory_.begin(), memory_.end()), kWarmUpSeconds,
                    slopePerHour(settled, 1.0));
    }
    // Needed before _exit(), which does not flush the stdio buffers and would lose the report.
    std::fflush(stdout);
    if (faulted_) {
        // A hung engine cannot be torn down: leave without running destructors.
        std::fflush(stderr);
        _exit(1);
    }
    return 0;
}

} // namespace

// Fits a straight line by least squares, with the sample's index as x, and scales its slope from
// one interval to an hour. For 100, 101 and 102 taken 1 s apart, covariance and variance are both
// 2, so the slope is 1 per sample or 3600 per hour; at 2 s apart it is 1800.
double slopePerHour(const std::vector<double>& samples, double intervalSeconds) {
    const std::size_t n = samples.size();
    // A line needs two points; from two samples on the variance is above zero, so the division is
    // defined.
    if (n < 2) {
        return 0;
    }
    double meanX = 0;
    double meanY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanX += static_cast<double>(i);
        meanY += samples[i];
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    double covariance = 0;
    double variance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(i) - meanX;
        covariance += dx * (samples[i] - meanY);
        variance += dx * dx;
    }
    return covariance / variance * (3600.0 / intervalSeconds);
}

// Returns only when the run had no fault; otherwise the process has already ended with status 1.
int runChaos(const PlayOptions& options, const std::atomic<bool>& interrupted) {
    ChaosRun run(options, interrupted);
    return run.run();
}

} // namespace orvanto::play
