#pragma once
// The application's one model object and coordinator: the playlist, the one playback engine
// that may exist at a time with its render targets, the library of recents and resume
// points and the feedback shown to the user (alert and toast). It knows nothing of the
// window: the window's presenter sizes it when videoOpened() is emitted. Views, menus and
// the key router read its properties and call its operations; every observed property
// notifies only when its value changes.
//
// Thread: main thread only. Engine and library requests run in jobs: QCoro coroutines
// started on the main thread that suspend while a request is served and resume on the
// main thread (CompletionAwaiter.h). Jobs re-check `generation` after every wait that a
// newer open or a close can overtake, and every job stops when the controller is gone.
//
// The implementation is split by concern: PlayerController.cpp (state, derived values),
// PlayerControllerOpening.cpp (playlist, opening, snapshots, teardown),
// PlayerControllerTransport.cpp (transport, scrubbing, rate, volume, tracks),
// PlayerControllerFeedback.cpp (toasts, alerts, resume saving, recents) and
// PlayerControllerFrames.cpp (frame export).

#include "Orvanto/Feedback.h"
#include "Orvanto/MediaValues.h"
#include "Orvanto/PlatformServices.h"

#include "PlaybackCore/Engine/EngineTypes.h"
#include "PlaybackCore/Foundation/Completion.h"
#include "PlaybackCore/Library/LibraryDocument.h"
#include "PlaybackCore/State/PlaybackSnapshot.h"
#include "PlaybackCore/State/SubtitleSelection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

class KeyRouter;
class LibraryStore;
class PlaybackEngine;
class SnapshotStream;
struct RenderTargets;

// How a file the controller opens starts once its first picture is shown.
enum class StartState {
    playing,
    paused,
};

class PlayerController : public QObject {
    Q_OBJECT
    // Observed state.
    Q_PROPERTY(QList<QUrl> playlist READ playlist NOTIFY playlistChanged)
    // -1 when absent.
    Q_PROPERTY(int currentIndex READ currentIndexOrNone NOTIFY currentIndexChanged)
    // A MediaValue, or null before a successful open.
    Q_PROPERTY(QVariant media READ mediaValue NOTIFY mediaChanged)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY mediaChanged)
    Q_PROPERTY(orvanto::SnapshotValue snapshot READ snapshotValue NOTIFY snapshotChanged)
    // Empty when no open is in progress.
    Q_PROPERTY(QString openingName READ openingNameText NOTIFY openingNameChanged)
    Q_PROPERTY(bool hasRenderTargets READ hasRenderTargets NOTIFY renderTargetsChanged)
    // A PlayerAlert or null; the window clears it with dismissAlert().
    Q_PROPERTY(QVariant alert READ alertValue NOTIFY alertChanged)
    // A Toast or null.
    Q_PROPERTY(QVariant toast READ toastValue NOTIFY toastChanged)
    Q_PROPERTY(
        bool isInfoVisible READ isInfoVisible WRITE setInfoVisible NOTIFY isInfoVisibleChanged)
    Q_PROPERTY(
        bool isStatsVisible READ isStatsVisible WRITE setStatsVisible NOTIFY isStatsVisibleChanged)
    // RecentValue entries, most recent first.
    Q_PROPERTY(QVariantList recents READ recentsValue NOTIFY recentsChanged)
    // Seconds under the pointer while the scrubber is dragged; null otherwise.
    Q_PROPERTY(QVariant scrubTime READ scrubTimeValue NOTIFY scrubTimeChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool isMuted READ isMuted WRITE setMuted NOTIFY isMutedChanged)
    Q_PROPERTY(int activityTick READ activityTick NOTIFY activityTickChanged)
    // Derived values.
    Q_PROPERTY(QUrl currentURL READ currentURL NOTIFY currentURLChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY hasNextChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // StreamValue or null.
    Q_PROPERTY(QVariant activeVideo READ activeVideoValue NOTIFY activeVideoChanged)
    Q_PROPERTY(QVariant activeAudio READ activeAudioValue NOTIFY activeAudioChanged)
    Q_PROPERTY(QString volumeSymbol READ volumeSymbol NOTIFY volumeSymbolChanged)
    Q_PROPERTY(QVariantList rates READ ratesValue CONSTANT)

public:
    using EngineFactory =
        std::function<std::shared_ptr<PlaybackEngine>(RenderTargets, EngineConfiguration)>;

    struct Options {
        // Empty members are filled from desktopServices().
        PlatformServices services;
        // Makes the engine of each file; empty: a plain PlaybackEngine.
        EngineFactory makeEngine;
        // Told of every seek sent to the engine (seconds, precise), for tests and tools.
        std::function<void(double position, bool precise)> traceSeek;
        // Install the key router on the application object (off for tests that drive the
        // router themselves).
        bool installKeyRouter = true;
    };

    // The playback rates offered, slowest first.
    static const std::vector<float>& rates();

    explicit PlayerController(QObject* parent = nullptr);
    explicit PlayerController(Options options, QObject* parent = nullptr);
    ~PlayerController() override;

    // --- Observed state -------------------------------------------------------------------
    const QList<QUrl>& playlist() const { return playlist_; }
    std::optional<int> currentIndex() const { return currentIndex_; }
    const std::optional<OpenedMedia>& media() const { return media_; }
    bool hasMedia() const { return media_.has_value(); }
    const PlaybackSnapshot& snapshot() const { return snapshot_; }
    const std::optional<QString>& openingName() const { return openingName_; }
    // The display layer and renderers of the current engine; null without one.
    const RenderTargets* renderTargets() const { return renderTargets_.get(); }
    bool hasRenderTargets() const { return renderTargets_ != nullptr; }
    const std::optional<PlayerAlert>& alert() const { return alert_; }
    const std::optional<Toast>& toast() const { return toast_; }
    bool isInfoVisible() const { return isInfoVisible_; }
    bool isStatsVisible() const { return isStatsVisible_; }
    const std::vector<RecentItem>& recents() const { return recents_; }
    std::optional<double> scrubTime() const { return scrubTime_; }
    double volume() const { return volume_; }
    bool isMuted() const { return isMuted_; }
    int activityTick() const { return activityTick_; }

    void setInfoVisible(bool visible);
    void setStatsVisible(bool visible);
    // Stores the volume clamped to 0…1 (NaN reads as 0), applies it to the engine and saves
    // the preference, also for an equal value.
    void setVolume(double volume);
    void setMuted(bool muted);
    Q_INVOKABLE void dismissAlert();
    // Called by the key router for every key it examines.
    void noteActivity();

    // --- Derived values ---------------------------------------------------------------------
    QUrl currentURL() const;
    bool hasNext() const;
    // Seconds: the snapshot's duration, else the media's, else 0.
    double duration() const;
    QString title() const;
    std::optional<StreamInfo> activeVideo() const;
    std::optional<StreamInfo> activeAudio() const;
    QString volumeSymbol() const;

    // --- Opening and playlist ---------------------------------------------------------------
    // Keeps the file URLs, makes them the playlist and plays the first; nothing without one.
    Q_INVOKABLE void open(const QList<QUrl>& urls);
    Q_INVOKABLE void presentOpenPanel();
    void openRecent(const RecentItem& item);
    Q_INVOKABLE void openRecent(const orvanto::RecentValue& item) { openRecent(item.r); }
    // Opens the playlist entry at `index` and starts it in `start`; an index outside the list
    // does nothing.
    void play(int index, StartState start);
    Q_INVOKABLE void play(int index) { play(index, StartState::playing); }
    // The next playlist entry, when there is one.
    void playNext(StartState start);
    Q_INVOKABLE void playNext() { playNext(StartState::playing); }
    Q_INVOKABLE void closeMedia();
    Q_INVOKABLE void cancelOpening();
    // Saves the resume point, closes the engine and clears the file's state; drops the
    // playlist unless `keepPlaylist`. The quit sequence waits for it.
    QCoro::Task<> tearDown(bool keepPlaylist);
    // The saved position of a recent file.
    QCoro::Task<std::optional<ResumePoint>> resumePosition(RecentItem item);
    // For QML: emits resumePositionFetched(path, position or null, duration or null).
    Q_INVOKABLE void fetchResumePosition(const QString& path);
    // Library key of a local file: path, size and modification time.
    static std::string resumeKey(const QUrl& url);

    // --- Transport --------------------------------------------------------------------------
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seek(double to);
    Q_INVOKABLE void skip(double by);
    // Near the start of a later entry, opens the one before it in `start`; else restarts this
    // one, keeping whether it plays.
    void previous(StartState start);
    Q_INVOKABLE void previous() { previous(StartState::playing); }
    Q_INVOKABLE void scrub(double to);
    Q_INVOKABLE void endScrub(double at);
    Q_INVOKABLE void stepFrame(bool forward);
    Q_INVOKABLE void setRate(float rate);
    Q_INVOKABLE void changeRate(bool faster);
    Q_INVOKABLE void changeVolume(double by);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void selectAudio(int streamIndex);
    void selectSubtitles(SubtitleSelection selection);
    Q_INVOKABLE void selectSubtitlesOff() { selectSubtitles(SubtitleSelection::off()); }
    Q_INVOKABLE void selectEmbeddedSubtitles(int streamIndex) {
        selectSubtitles(SubtitleSelection::embedded(streamIndex));
    }
    Q_INVOKABLE void presentSubtitlePanel();

    // --- Feedback, resume points, recents ---------------------------------------------------
    Q_INVOKABLE void showToast(const QString& systemImage, const QString& text);
    QCoro::Task<> saveResume(bool force);
    Q_INVOKABLE void removeRecent(const QString& path);
    Q_INVOKABLE void clearRecents();
    // Copies the open file's information report as text, with a toast.
    Q_INVOKABLE void copyInformation();

    // --- Frame export -------------------------------------------------------------------------
    Q_INVOKABLE void saveFrame();
    Q_INVOKABLE void copyFrame();

    // --- Test and shell access --------------------------------------------------------------
    // Jobs started and not yet finished.
    int runningJobs() const { return runningJobs_; }
    KeyRouter* keyRouter() const { return keyRouter_; }
    bool hasEngine() const { return engine_ != nullptr; }

signals:
    void playlistChanged();
    void currentIndexChanged();
    void mediaChanged();
    void snapshotChanged();
    void openingNameChanged();
    void renderTargetsChanged();
    void alertChanged();
    void toastChanged();
    void isInfoVisibleChanged();
    void isStatsVisibleChanged();
    void recentsChanged();
    void scrubTimeChanged();
    void volumeChanged();
    void isMutedChanged();
    void activityTickChanged();
    void currentURLChanged();
    void hasNextChanged();
    void durationChanged();
    void titleChanged();
    void activeVideoChanged();
    void activeAudioChanged();
    void volumeSymbolChanged();
    void resumePositionFetched(const QString& path, const QVariant& position,
                               const QVariant& duration);
    // A seek was sent to the engine: its target, seconds (also each coalesced scrub seek).
    void seeked(double position);
    // A file has opened and `media` describes it: the window may fit itself to its video.
    // Not emitted for an open that a newer open, a close or a cancel overtook.
    void videoOpened();

private:
    friend class JobScope;

    // QML adapters.
    int currentIndexOrNone() const { return currentIndex_.value_or(-1); }
    QVariant mediaValue() const;
    SnapshotValue snapshotValue() const { return SnapshotValue(snapshot_); }
    QString openingNameText() const { return openingName_.value_or(QString()); }
    QVariant alertValue() const;
    QVariant toastValue() const;
    QVariantList recentsValue() const;
    QVariant scrubTimeValue() const;
    QVariant activeVideoValue() const;
    QVariant activeAudioValue() const;
    QVariantList ratesValue() const;

    // State writes: store, notify on change, then refresh the derived values.
    void setPlaylist(QList<QUrl> playlist);
    void setCurrentIndex(std::optional<int> index);
    void setMedia(std::optional<OpenedMedia> media);
    void setSnapshot(PlaybackSnapshot snapshot);
    void setOpeningName(std::optional<QString> name);
    void setRenderTargets(std::shared_ptr<RenderTargets> targets);
    void setAlert(std::optional<PlayerAlert> alert);
    void setToast(std::optional<Toast> toast);
    void setRecents(std::vector<RecentItem> recents);
    void setScrubTime(std::optional<double> time);
    void refreshDerived();

    // Opening.
    QCoro::Task<> load(QUrl url, StartState start);
    QCoro::Task<> loadLibrary();
    QCoro::Task<> refreshRecents();
    void observe(const std::shared_ptr<PlaybackEngine>& engine, int generation);
    void stopObserving();
    void drainSnapshots(const std::shared_ptr<SnapshotStream>& stream, int generation);
    void apply(const PlaybackSnapshot& snapshot);

    // Jobs of single requests.
    void applyVolume();
    QCoro::Task<> runEngineRequest(std::shared_ptr<PlaybackEngine> engine,
                                   std::function<Completion<void>(PlaybackEngine&)> request);
    QCoro::Task<> scrubLoop(std::shared_ptr<PlaybackEngine> engine, int scrubEpoch);
    QCoro::Task<> finishScrub(std::shared_ptr<PlaybackEngine> engine, double at);
    QCoro::Task<> stepFrameJob(std::shared_ptr<PlaybackEngine> engine, bool forward);
    QCoro::Task<> loadSubtitleFile(std::shared_ptr<PlaybackEngine> engine, QUrl url);
    QCoro::Task<> runLibraryChange(std::function<Completion<void>(LibraryStore&)> change);
    QCoro::Task<> exportFrame(std::shared_ptr<PlaybackEngine> engine, QString suggestedName,
                              bool copy);

    Completion<void> sendSeek(PlaybackEngine& engine, double position, bool precise);

    Options options_;

    // Observed state, in the order of the property list.
    QList<QUrl> playlist_;
    std::optional<int> currentIndex_;
    std::optional<OpenedMedia> media_;
    PlaybackSnapshot snapshot_;
    std::optional<QString> openingName_;
    std::shared_ptr<RenderTargets> renderTargets_;
    std::optional<PlayerAlert> alert_;
    std::optional<Toast> toast_;
    bool isInfoVisible_ = false;
    bool isStatsVisible_ = false;
    std::vector<RecentItem> recents_;
    std::optional<double> scrubTime_;
    double volume_ = 0.8;
    bool isMuted_ = false;
    int activityTick_ = 0;

    // Unobserved state.
    std::shared_ptr<PlaybackEngine> engine_;
    // The stream whose snapshots are applied; null when not observing.
    std::shared_ptr<SnapshotStream> observedStream_;
    // The toast shown last; its timer clears it only while it is still the current one.
    std::uint64_t toastSerial_ = 0;
    // The running scrub job, awaited by the final precise seek.
    std::shared_ptr<QCoro::Task<>> scrubTask_;
    int scrubEpoch_ = 0;
    std::optional<double> pendingScrub_;
    int generation_ = 0;
    std::optional<std::string> resumeKey_;
    // Absent: the distant past.
    std::optional<Clock::MonotonicTime> lastResumeSave_;
    std::shared_ptr<LibraryStore> library_;
    KeyRouter* keyRouter_ = nullptr;
    int runningJobs_ = 0;

    // Cached derived values, compared on refresh so that each notifies only on change.
    struct Derived {
        QUrl currentURL;
        bool hasNext = false;
        double duration = 0;
        QString title;
        std::optional<StreamInfo> activeVideo;
        std::optional<StreamInfo> activeAudio;
        QString volumeSymbol;
    } derived_;
};

} // namespace orvanto
