/*
 * Keeps the player's observable state and tells QML when it changes. Every setter compares first
 * and signals only on a difference; those whose value feeds a derived one then call
 * refreshDerived(), which recomputes the URL, title, duration, active streams and volume icon
 * together and signals the ones that moved. The adapters wrap the state for QML. The constructor
 * fills in missing services, then reads preferences and the library; the destructor stops an
 * engine that is still present.
 */
#include "Orvanto/PlayerController.h"

#include "Orvanto/ControllerJobs.h"
#include "Orvanto/ControllerLog.h"
#include "Orvanto/KeyRouter.h"
#include "Orvanto/MainThread.h"
#include "Orvanto/Preferences.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Library/LibraryStore.h"

#include "MediaPlatform/RenderTargets.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvanto {

namespace {

// Thresholds of the volume icon.
constexpr double volumeIconLow = 0.34;
constexpr double volumeIconMedium = 0.67;

// With all five services supplied, the desktop ones are not even created, so a test can run
// without touching them. If one is missing, the full desktop set is made and only the gaps are
// filled from it.
void fillServices(PlatformServices& services) {
    if (services.panels && services.clipboard && services.beeper && services.announcer &&
        services.clock) {
        return;
    }
    PlatformServices desktop = desktopServices();
    if (!services.panels) {
        services.panels = desktop.panels;
    }
    if (!services.clipboard) {
        services.clipboard = desktop.clipboard;
    }
    if (!services.beeper) {
        services.beeper = desktop.beeper;
    }
    if (!services.announcer) {
        services.announcer = desktop.announcer;
    }
    if (!services.clock) {
        services.clock = desktop.clock;
    }
}

// Searches by the stream's own index, not by position: with streams numbered 0 and 2, asking for 2
// finds the second. Returns a copy, or nothing when the index is unset or unknown.
std::optional<StreamInfo> streamWithIndex(const MediaInfo& info, std::optional<int> index) {
    if (!index) {
        return std::nullopt;
    }
    for (const StreamInfo& stream : info.streams) {
        if (stream.index == *index) {
            return stream;
        }
    }
    return std::nullopt;
}

} // namespace

std::string localPath(const QUrl& url) {
    // A URL that is not a local file gives an empty string, which callers must expect.
    return url.toLocalFile().toStdString();
}

const std::vector<float>& PlayerController::rates() {
    static const std::vector<float> list{0.25f, 0.5f,  0.75f, 1.0f, 1.25f,
                                         1.5f,  1.75f, 2.0f,  3.0f, 4.0f};
    return list;
}

PlayerController::PlayerController(QObject* parent) : PlayerController(Options{}, parent) {}

PlayerController::PlayerController(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    prepareMainThreadPosting();
    fillServices(options_.services);
    if (!options_.makeEngine) {
        options_.makeEngine = [](RenderTargets targets, EngineConfiguration configuration) {
            return std::make_shared<PlaybackEngine>(std::move(targets), configuration);
        };
    }

    // Must come before the two reads below, which rely on the defaults when nothing has been
    // stored yet.
    Pref::registerDefaults();
    // A stored value outside the range is pulled in: 1.7 becomes 1.0.
    volume_ = std::clamp(Pref::number(Pref::volume), 0.0, 1.0);
    isMuted_ = Pref::boolean(Pref::muted);

    try {
        library_ = std::make_shared<LibraryStore>(LibraryStore::defaultURL());
    } catch (...) {
        // No location for the library: no recents and no resume points for this run.
        logFailure("opening the library");
        library_.reset();
    }
    // Also runs when library_ is null, so it has to cope with having no store.
    loadLibrary();

    keyRouter_ = new KeyRouter(this, this);
    if (options_.installKeyRouter) {
        keyRouter_->install();
    }
    // Gives derived_ its first values, so that the volume icon matches the stored volume before
    // any setter has run.
    refreshDerived();
}

PlayerController::~PlayerController() {
    stopObserving();
    // Normally the quit sequence has torn the engine down already; an engine still here is
    // stopped before it goes, since destroying it leaves its renderers running.
    if (auto engine = std::move(engine_)) {
        // Comes before close() so that a read still waiting on the file gives up instead of
        // holding up the shutdown. The wait is limited to five seconds, so a stuck engine cannot
        // block the destructor forever.
        engine->interruptIO();
        engine->close().waitFor(std::chrono::seconds(5));
    }
}

// --- Observed state ---------------------------------------------------------------------------

void PlayerController::setPlaylist(QList<QUrl> playlist) {
    if (playlist_ != playlist) {
        playlist_ = std::move(playlist);
        emit playlistChanged();
    }
    refreshDerived();
}

void PlayerController::setCurrentIndex(std::optional<int> index) {
    if (currentIndex_ != index) {
        currentIndex_ = index;
        emit currentIndexChanged();
    }
    refreshDerived();
}

void PlayerController::setMedia(std::optional<OpenedMedia> media) {
    // Presence is compared first, so *media is read only when both sides hold a value. MediaValue
    // supplies the comparison of the contents.
    const bool same = media_.has_value() == media.has_value() &&
                      (!media_ || MediaValue(*media_) == MediaValue(*media));
    if (!same) {
        media_ = std::move(media);
        // Goes out before refreshDerived(), so a slot that reads activeVideoValue() here still
        // gets the previous stream; activeVideoChanged follows once it is updated.
        emit mediaChanged();
    }
    refreshDerived();
}

void PlayerController::setSnapshot(PlaybackSnapshot snapshot) {
    if (!(snapshot_ == snapshot)) {
        snapshot_ = std::move(snapshot);
        emit snapshotChanged();
    }
    // The snapshot can replace both the duration and the active audio stream.
    refreshDerived();
}

void PlayerController::setOpeningName(std::optional<QString> name) {
    if (openingName_ != name) {
        openingName_ = std::move(name);
        emit openingNameChanged();
    }
}

void PlayerController::setRenderTargets(std::shared_ptr<RenderTargets> targets) {
    if (renderTargets_ != targets) {
        renderTargets_ = std::move(targets);
        emit renderTargetsChanged();
    }
}

void PlayerController::setAlert(std::optional<PlayerAlert> alert) {
    if (alert_ != alert) {
        alert_ = std::move(alert);
        emit alertChanged();
    }
}

void PlayerController::dismissAlert() {
    setAlert(std::nullopt);
}

void PlayerController::setToast(std::optional<Toast> toast) {
    if (toast_ != toast) {
        toast_ = std::move(toast);
        emit toastChanged();
    }
}

void PlayerController::setInfoVisible(bool visible) {
    if (isInfoVisible_ != visible) {
        isInfoVisible_ = visible;
        emit isInfoVisibleChanged();
    }
}

void PlayerController::setStatsVisible(bool visible) {
    if (isStatsVisible_ != visible) {
        isStatsVisible_ = visible;
        emit isStatsVisibleChanged();
    }
}

void PlayerController::setRecents(std::vector<RecentItem> recents) {
    if (recents_ != recents) {
        recents_ = std::move(recents);
        emit recentsChanged();
    }
}

void PlayerController::setScrubTime(std::optional<double> time) {
    if (scrubTime_ != time) {
        scrubTime_ = time;
        emit scrubTimeChanged();
    }
}

void PlayerController::setVolume(double volume) {
    // NaN needs its own test: std::clamp would return it unchanged, and as NaN differs from
    // everything, each later call would signal a change.
    volume = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    if (volume_ != volume) {
        volume_ = volume;
        emit volumeChanged();
    }
    // Applied and stored even when the value is the same, unlike the signal.
    applyVolume();
    Pref::set(Pref::volume, volume_);
    refreshDerived();
}

// Leaves volume_ alone, so unmuting returns to the earlier level.
void PlayerController::setMuted(bool muted) {
    if (isMuted_ != muted) {
        isMuted_ = muted;
        emit isMutedChanged();
    }
    applyVolume();
    Pref::set(Pref::muted, isMuted_);
    refreshDerived();
}

void PlayerController::noteActivity() {
    // A counter rather than a flag, so every call is a change that QML can react to.
    ++activityTick_;
    emit activityTickChanged();
}

// --- QML adapters -----------------------------------------------------------------------------

QVariant PlayerController::mediaValue() const {
    return media_ ? QVariant::fromValue(MediaValue(*media_)) : QVariant();
}

QVariant PlayerController::alertValue() const {
    return alert_ ? QVariant::fromValue(*alert_) : QVariant();
}

QVariant PlayerController::toastValue() const {
    return toast_ ? QVariant::fromValue(*toast_) : QVariant();
}

QVariantList PlayerController::recentsValue() const {
    QVariantList list;
    for (const RecentItem& item : recents_) {
        list.append(QVariant::fromValue(RecentValue(item)));
    }
    return list;
}

QVariant PlayerController::scrubTimeValue() const {
    return scrubTime_ ? QVariant(*scrubTime_) : QVariant();
}

QVariant PlayerController::activeVideoValue() const {
    // Reads the stored derived value, so it changes in step with activeVideoChanged.
    return derived_.activeVideo ? QVariant::fromValue(StreamValue(*derived_.activeVideo))
                                : QVariant();
}

QVariant PlayerController::activeAudioValue() const {
    return derived_.activeAudio ? QVariant::fromValue(StreamValue(*derived_.activeAudio))
                                : QVariant();
}

QVariantList PlayerController::ratesValue() const {
    QVariantList list;
    for (float rate : rates()) {
        // Each rate is a multiple of 0.25 and so exact in binary, which lets QML compare it with a
        // literal such as 1.25.
        list.append(rate);
    }
    return list;
}

// --- Derived values ---------------------------------------------------------------------------

QUrl PlayerController::currentURL() const {
    // Playlist and index are set by separate calls, so for a moment the index may point past a
    // shortened list; the result is then an empty URL.
    if (currentIndex_ && *currentIndex_ >= 0 && *currentIndex_ < playlist_.size()) {
        return playlist_.at(*currentIndex_);
    }
    return {};
}

bool PlayerController::hasNext() const {
    // With three entries, index 1 has a next one and index 2 has not. Without a current index the
    // answer is false.
    return currentIndex_ && *currentIndex_ + 1 < playlist_.size();
}

double PlayerController::duration() const {
    if (snapshot_.duration) {
        return *snapshot_.duration;
    }
    if (media_ && media_->info.duration) {
        return *media_->info.duration;
    }
    return 0;
}

QString PlayerController::title() const {
    if (media_) {
        // An empty title tag names nothing; the file name serves better.
        if (auto tag = media_->info.title(); tag && !tag->empty()) {
            return toQString(*tag);
        }
    }
    const QUrl url = currentURL();
    if (!url.isEmpty()) {
        const QString name = url.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last extension goes: "film.part1.mkv" becomes "film.part1". A dot in first
        // place is kept, so ".mkv" stays whole instead of becoming empty.
        return dot > 0 ? name.left(dot) : name;
    }
    return QStringLiteral("Orvanto");
}

std::optional<StreamInfo> PlayerController::activeVideo() const {
    if (!media_) {
        return std::nullopt;
    }
    return streamWithIndex(media_->info, media_->videoStream);
}

std::optional<StreamInfo> PlayerController::activeAudio() const {
    if (!media_) {
        return std::nullopt;
    }
    // The snapshot wins because it follows a switch made during playback.
    return streamWithIndex(media_->info,
                           snapshot_.audioStream ? snapshot_.audioStream : media_->audioStream);
}

QString PlayerController::volumeSymbol() const {
    if (isMuted_ || volume_ == 0) {
        return QStringLiteral("speaker.slash.fill");
    }
    // The limits belong to the louder step: 0.33 shows one wave, 0.34 two and 0.67 three.
    if (volume_ < volumeIconLow) {
        return QStringLiteral("speaker.wave.1.fill");
    }
    if (volume_ < volumeIconMedium) {
        return QStringLiteral("speaker.wave.2.fill");
    }
    return QStringLiteral("speaker.wave.3.fill");
}

void PlayerController::refreshDerived() {
    Derived now{currentURL(),  hasNext(),     duration(),    title(),
                activeVideo(), activeAudio(), volumeSymbol()};
    // The new values are stored before the first signal, so a slot on any of them sees the whole
    // set updated. The comparisons use local copies, which a slot that calls a setter cannot
    // disturb.
    Derived before = std::exchange(derived_, now);
    if (before.currentURL != now.currentURL) {
        emit currentURLChanged();
    }
    if (before.hasNext != now.hasNext) {
        emit hasNextChanged();
    }
    if (before.duration != now.duration) {
        emit durationChanged();
    }
    if (before.title != now.title) {
        emit titleChanged();
    }
    if (before.activeVideo != now.activeVideo) {
        emit activeVideoChanged();
    }
    if (before.activeAudio != now.activeAudio) {
        emit activeAudioChanged();
    }
    if (before.volumeSymbol != now.volumeSymbol) {
        emit volumeSymbolChanged();
    }
}

} // namespace orvanto
