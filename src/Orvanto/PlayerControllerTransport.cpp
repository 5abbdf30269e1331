// Transport, scrubbing, frame stepping, rate, volume and tracks. Every engine request runs
// in its own job; the caller never waits for it and sees the effect in a later snapshot.

#include "Orvanto/PlayerController.h"

#include "Orvanto/CompletionAwaiter.h"
#include "Orvanto/ControllerJobs.h"
#include "Orvanto/ControllerLog.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace orvanto {

namespace {

// Previous restarts the file instead of going back once playback is past this, seconds.
constexpr double previousRestartThreshold = 3;
// changeRate skips rates this close to the current one.
constexpr float rateTolerance = 0.001f;
// changeVolume first rounds the volume to this grid.
constexpr double volumeGrid = 20; // steps per unit: 1/20 = 0.05

} // namespace

QCoro::Task<>
PlayerController::runEngineRequest(std::shared_ptr<PlaybackEngine> engine,
                                   std::function<Completion<void>(PlaybackEngine&)> request) {
    JobScope job(this);
    try {
        co_await request(*engine);
    } catch (...) {
        // Transport requests do not fail; a closed engine simply ignores them.
        logFailure("an engine request");
    }
}

Completion<void> PlayerController::sendSeek(PlaybackEngine& engine, double position, bool precise) {
    if (options_.traceSeek) {
        options_.traceSeek(position, precise);
    }
    emit seeked(position);
    return engine.seek(position, precise);
}

void PlayerController::togglePlayPause() {
    if (engine_) {
        runEngineRequest(engine_, [](PlaybackEngine& e) { return e.togglePlayPause(); });
    }
}

void PlayerController::seek(double to) {
    if (engine_) {
        runEngineRequest(engine_, [this, to](PlaybackEngine& e) { return sendSeek(e, to, true); });
    }
}

void PlayerController::skip(double by) {
    const double length = duration();
    if (!engine_ || !(length > 0)) {
        return;
    }
    const double target = std::min(std::max(snapshot_.time + by, 0.0), length);
    runEngineRequest(engine_,
                     [this, target](PlaybackEngine& e) { return sendSeek(e, target, true); });
    const bool back = by < 0;
    showToast(back ? QStringLiteral("gobackward") : QStringLiteral("goforward"),
              (back ? QStringLiteral("\u2212") : QStringLiteral("+")) +
                  toQString(MediaFormatting::timecode(std::abs(by), false)));
}

void PlayerController::previous(StartState start) {
    if (!(snapshot_.time > previousRestartThreshold) && currentIndex_ && *currentIndex_ > 0) {
        play(*currentIndex_ - 1, start);
        return;
    }
    seek(0);
}

// --- Scrubbing: at most one imprecise seek in flight, the newest position wins -----------------

void PlayerController::scrub(double to) {
    setScrubTime(to);
    pendingScrub_ = to;
    if (!scrubTask_ && engine_) {
        // The task starts running at once; scrubTask_ is set before its first wait ends.
        scrubTask_ = std::make_shared<QCoro::Task<>>(scrubLoop(engine_, scrubEpoch_));
        if (scrubTask_->isReady()) {
            // Every seek was answered at once: nothing is in flight.
            scrubTask_.reset();
        }
    }
}

QCoro::Task<> PlayerController::scrubLoop(std::shared_ptr<PlaybackEngine> engine, int epoch) {
    JobScope job(this);
    while (job && scrubEpoch_ == epoch && pendingScrub_) {
        const double position = *std::exchange(pendingScrub_, std::nullopt);
        try {
            co_await sendSeek(*engine, position, false);
        } catch (...) {
            logFailure("a scrubbing seek");
        }
    }
    if (job && scrubEpoch_ == epoch) {
        // Ends this job's turn: a later drag starts a new one.
        ++scrubEpoch_;
        scrubTask_.reset();
    }
}

void PlayerController::endScrub(double at) {
    pendingScrub_.reset();
    if (!engine_) {
        setScrubTime(std::nullopt);
        return;
    }
    finishScrub(engine_, at);
}

QCoro::Task<> PlayerController::finishScrub(std::shared_ptr<PlaybackEngine> engine, double at) {
    JobScope job(this);
    if (auto running = scrubTask_) {
        co_await *running;
        if (!job) {
            co_return;
        }
    }
    try {
        co_await sendSeek(*engine, at, true);
    } catch (...) {
        logFailure("the seek ending a scrub");
    }
    if (job) {
        setScrubTime(std::nullopt);
    }
}

// --- Frame stepping and rate -------------------------------------------------------------------

void PlayerController::stepFrame(bool forward) {
    if (engine_ && activeVideo()) {
        stepFrameJob(engine_, forward);
    }
}

QCoro::Task<> PlayerController::stepFrameJob(std::shared_ptr<PlaybackEngine> engine, bool forward) {
    JobScope job(this);
    try {
        if (snapshot_.phase.is(PlaybackPhase::Kind::playing)) {
            co_await engine->pause();
        }
        co_await engine->stepFrame(forward);
    } catch (...) {
        logFailure("stepping a frame");
    }
}

void PlayerController::setRate(float rate) {
    if (!engine_) {
        return;
    }
    runEngineRequest(engine_, [rate](PlaybackEngine& e) { return e.setRate(rate); });
    showToast(QStringLiteral("gauge.with.dots.needle.67percent"),
              QStringLiteral("Speed ") + toQString(MediaFormatting::rate(rate)));
}

void PlayerController::changeRate(bool faster) {
    const float current = snapshot_.rate;
    const auto& list = rates();
    std::optional<float> pick;
    if (faster) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](float r) { return r > current + rateTolerance; });
        if (it != list.end()) {
            pick = *it;
        }
    } else {
        auto it = std::find_if(list.rbegin(), list.rend(),
                               [&](float r) { return r < current - rateTolerance; });
        if (it != list.rend()) {
            pick = *it;
        }
    }
    if (pick) {
        setRate(*pick);
    }
}

// --- Volume -------------------------------------------------------------------------------------

void PlayerController::applyVolume() {
    if (engine_) {
        const float volume = static_cast<float>(volume_);
        const bool muted = isMuted_;
        runEngineRequest(engine_,
                         [volume, muted](PlaybackEngine& e) { return e.setVolume(volume, muted); });
    }
}

void PlayerController::changeVolume(double by) {
    // std::round rounds halves away from zero.
    const double stepped = std::round(volume_ * volumeGrid) / volumeGrid + by;
    setVolume(std::clamp(stepped, 0.0, 1.0));
    if (volume_ > 0) {
        setMuted(false);
    }
    showToast(volumeSymbol(),
              QStringLiteral("Volume %1 %").arg(static_cast<int>(std::lround(volume_ * 100))));
}

void PlayerController::toggleMute() {
    setMuted(!isMuted_);
    showToast(volumeSymbol(), isMuted_ ? QStringLiteral("Muted") : QStringLiteral("Sound on"));
}

// --- Tracks and subtitle files -----------------------------------------------------------------

void PlayerController::selectAudio(int streamIndex) {
    if (engine_) {
        runEngineRequest(
            engine_, [streamIndex](PlaybackEngine& e) { return e.selectAudioStream(streamIndex); });
    }
}

void PlayerController::selectSubtitles(SubtitleSelection selection) {
    if (engine_) {
        runEngineRequest(engine_,
                         [selection](PlaybackEngine& e) { return e.selectSubtitles(selection); });
    }
}

void PlayerController::presentSubtitlePanel() {
    if (!engine_) {
        return;
    }
    // The file goes to this engine even if another file is opened meanwhile.
    std::shared_ptr<PlaybackEngine> engine = engine_;
    QString startFolder;
    if (const QUrl current = currentURL(); current.isLocalFile()) {
        startFolder = current.adjusted(QUrl::RemoveFilename).toLocalFile();
    }
    const std::optional<QUrl> chosen = options_.services.panels->chooseSubtitleFile(startFolder);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    loadSubtitleFile(std::move(engine), *chosen);
}

QCoro::Task<> PlayerController::loadSubtitleFile(std::shared_ptr<PlaybackEngine> engine, QUrl url) {
    JobScope job(this);
    const QString name = url.fileName();
    bool loaded = false;
    try {
        co_await engine->loadExternalSubtitles(
            MediaUrl::fromPath(QFile::encodeName(url.toLocalFile()).toStdString()));
        loaded = true;
    } catch (...) {
        // Reported to the user by the alert below.
        logFailure("loading a subtitle file");
    }
    if (!job) {
        co_return;
    }
    if (loaded) {
        showToast(QStringLiteral("captions.bubble.fill"), QStringLiteral("Subtitles: ") + name);
    } else {
        setAlert(PlayerAlert(QStringLiteral("“") + name +
                                 QStringLiteral("” couldn’t be used as subtitles."),
                             QStringLiteral("Orvanto reads text subtitles such as SRT, "
                                            "ASS/SSA and WebVTT.")));
    }
}

} // namespace orvanto
