// Playlist, opening, snapshot consumption and teardown.

#include "Orvanto/PlayerController.h"

#include "Orvanto/CompletionAwaiter.h"
#include "Orvanto/ControllerJobs.h"
#include "Orvanto/ControllerLog.h"
#include "Orvanto/MainThread.h"
#include "Orvanto/Preferences.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Foundation/PlaybackError.h"
#include "PlaybackCore/Library/LibraryStore.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include "MediaPlatform/RenderTargets.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace orvanto {

namespace {

// Encodes the path as the file system's own bytes, so names outside ASCII reach the engine in the
// form the system uses to open them.
MediaUrl mediaUrl(const QUrl& url) {
    return MediaUrl::fromPath(
        std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString()));
}

// The alert for a failed open; absent for a cancelled one.
std::optional<PlayerAlert> openFailureAlert(std::exception_ptr failure, const QUrl& url) {
    // Rethrows the stored exception to sort it by type, so `failure` must not be null. load() asks
    // for an alert only when the open gave no media, which means that the engine's open threw.
    try {
        std::rethrow_exception(failure);
    } catch (const PlaybackError& error) {
        if (error.kind() == PlaybackError::Kind::cancelled) {
            return std::nullopt;
        }
        const QString description = toQString(error.errorDescription());
        const auto suggestion = error.recoverySuggestion();
        std::optional<QString> missingPath;
        // Only a missing file passes its path on to the alert; for other errors it stays absent.
        if (error.kind() == PlaybackError::Kind::fileNotFound) {
            missingPath = url.toLocalFile();
        }
        // Without a suggestion the description fills both texts.
        return PlayerAlert(description, suggestion ? toQString(*suggestion) : description,
                           missingPath);
    } catch (const std::exception& error) {
        return PlayerAlert(QStringLiteral("The file couldn’t be opened."),
                           QString::fromUtf8(error.what()));
    } catch (...) {
        return PlayerAlert(QStringLiteral("The file couldn’t be opened."), std::nullopt);
    }
}

} // namespace

// When no URL is a local file, this returns before touching the playlist, and the current file
// plays on. The playlist must be set before play(0), which checks its index against it.
void PlayerController::open(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    if (files.isEmpty()) {
        return;
    }
    setPlaylist(std::move(files));
    play(0);
}

void PlayerController::presentOpenPanel() {
    const QList<QUrl> urls = options_.services.panels->chooseMediaFiles();
    if (!urls.isEmpty()) {
        open(urls);
    }
}

void PlayerController::openRecent(const RecentItem& item) {
    // Files reopen by path: this platform keeps no bookmarks.
    const QUrl url = QUrl::fromLocalFile(toQString(item.path));
    // The recent file replaces the whole playlist as its single entry, so index 0 is right without
    // a check.
    setPlaylist({url});
    setCurrentIndex(0);
    load(url, StartState::playing);
}

void PlayerController::play(int index, StartState start) {
    if (index < 0 || index >= playlist_.size()) {
        return;
    }
    setCurrentIndex(index);
    // load() takes the URL by value, so its copy outlives the waits even if the playlist is
    // replaced in the meantime.
    load(playlist_.at(index), start);
}

void PlayerController::playNext(StartState start) {
    if (hasNext()) {
        play(*currentIndex_ + 1, start);
    }
}

// Opens one file from start to finish: tears down the old engine, builds and observes a new one,
// looks up the resume point, opens, then publishes the result. Each wait up to the result of the
// open is followed by a check that this open is still the newest. If it took generation 4 and
// another open raises the counter to 5, it finds 5 != 4 at its next check and returns without
// touching state that now belongs to the other.
QCoro::Task<> PlayerController::load(QUrl url, StartState start) {
    JobScope job(this);
    const int generation = ++generation_;

    // Keeps the playlist, because the callers have already set the playlist and index for this
    // file. The opening name is set only afterwards, since the teardown clears it.
    co_await tearDown(true);
    if (!job || generation_ != generation) {
        co_return;
    }
    setOpeningName(url.fileName());
    auto targets = std::make_shared<RenderTargets>(RenderTargets::make());
    setRenderTargets(targets);
    auto engine =
        options_.makeEngine(*targets, EngineConfiguration{Pref::boolean(Pref::hardwareDecoding)});
    // Stored before the next wait, so that a close or cancel arriving from here on finds this
    // engine to interrupt and close. Observation also starts before the open, so snapshots sent
    // during it are seen.
    engine_ = engine;
    observe(engine, generation);

    try {
        co_await engine->setVolume(static_cast<float>(volume_), isMuted_);
    } catch (...) {
        logFailure("setting the volume of a new engine");
    }
    if (!job || generation_ != generation) {
        co_return;
    }

    // Kept local until the open succeeds. saveResume() needs both `resumeKey_` and `media_`, which
    // the teardown cleared, so nothing can be saved for this file before it is open.
    const std::string key = resumeKey(url);
    double startAt = 0;
    // Without the preference, a library or a stored point, `startAt` stays 0 and the file starts
    // at its beginning.
    if (Pref::boolean(Pref::resumePlayback) && library_) {
        auto library = library_;
        try {
            if (auto point = co_await library->resumePoint(key)) {
                startAt = point->position;
            }
        } catch (...) {
            logFailure("reading the resume point");
        }
        if (!job || generation_ != generation) {
            co_return;
        }
    }

    std::optional<OpenedMedia> opened;
    std::exception_ptr failure;
    try {
        opened = co_await engine->open(mediaUrl(url), startAt, start == StartState::playing);
    } catch (...) {
        // The exception is carried out of the handler because C++ allows no co_await inside a
        // catch block, and the failure path below has to await a teardown.
        failure = std::current_exception();
    }
    if (!job || generation_ != generation) {
        // Overtaken by a newer open, a close or a cancel, which tears this engine down: its
        // result, success or failure, is dropped unseen.
        co_return;
    }

    if (!opened) {
        setOpeningName(std::nullopt);
        std::optional<PlayerAlert> alert = openFailureAlert(failure, url);
        // No alert means the open was cancelled: the playlist stays. A real failure shows its
        // alert and drops the playlist too.
        if (!alert) {
            co_await tearDown(true);
            co_return;
        }
        setAlert(std::move(alert));
        co_await tearDown(false);
        co_return;
    }

    // Copied before `opened` is moved into the controller's state; the warnings are read again
    // below.
    const std::vector<std::string> warnings = opened->warnings;
    setMedia(std::move(opened));
    resumeKey_ = key;
    setOpeningName(std::nullopt);
    if (startAt > 0) {
        showToast(QStringLiteral("clock.arrow.circlepath"),
                  QStringLiteral("Resumed ") +
                      toQString(MediaFormatting::timecode(startAt, false)));
    }
    if (!warnings.empty()) {
        // Only the first warning is shown, though there may be several.
        setAlert(
            PlayerAlert(QStringLiteral("Playing with limitations"), toQString(warnings.front())));
    }
    emit videoOpened();

    if (auto library = library_) {
        try {
            co_await library->recordOpened(localPath(url), url.fileName().toStdString(),
                                           std::nullopt, options_.services.clock->wallNow());
        } catch (...) {
            logFailure("recording the opened file");
        }
        // The generation isn't compared here: the recents belong to the library rather than to the
        // open file, so refreshing them is right even after a newer open.
        if (!job) {
            co_return;
        }
        co_await refreshRecents();
    }
}

QCoro::Task<> PlayerController::loadLibrary() {
    JobScope job(this);
    auto library = library_;
    if (!library) {
        co_return;
    }
    try {
        co_await library->load();
    } catch (...) {
        // The store stays usable with whatever it holds.
        logFailure("loading the library");
    }
    if (!job) {
        co_return;
    }
    co_await refreshRecents();
}

QCoro::Task<> PlayerController::refreshRecents() {
    JobScope job(this);
    auto library = library_;
    if (!library) {
        co_return;
    }
    try {
        // Also called after a failed library load or change, so the list follows what the store
        // returns. If this read fails, the previous list stays.
        auto recents = co_await library->recents();
        if (job) {
            setRecents(std::move(recents));
        }
    } catch (...) {
        logFailure("reading the recent files");
    }
}

// Connects the engine's snapshots to this controller, after detaching any earlier stream.
// `generation` ties the stream to the open that started it.
void PlayerController::observe(const std::shared_ptr<PlaybackEngine>& engine, int generation) {
    stopObserving();
    std::shared_ptr<SnapshotStream> stream = engine->snapshots();
    observedStream_ = stream;

    // The wake-up runs on the engine's queue: it only posts one drain at a time to the main
    // thread, which takes the newest snapshot there. Only the main thread reads `controller`.
    struct Drain {
        QPointer<PlayerController> controller;
        // Weak, because the stream holds the wake-up and the wake-up holds this struct: a strong
        // reference would form a cycle and keep the stream alive.
        std::weak_ptr<SnapshotStream> stream;
        int generation;
        std::atomic<bool> posted{false};
    };
    auto drain = std::make_shared<Drain>();
    drain->controller = this;
    drain->stream = stream;
    drain->generation = generation;
    stream->setWakeUp([drain] {
        if (drain->posted.exchange(true)) {
            return;
        }
        postToMainThread([drain] {
            // Cleared before the snapshot is taken. A wake-up that arrives during the drain then
            // posts another one; clearing it afterwards could swallow that wake-up and leave the
            // newest snapshot unread.
            drain->posted.store(false);
            auto stream = drain->stream.lock();
            if (stream && drain->controller) {
                drain->controller->drainSnapshots(stream, drain->generation);
            }
        });
    });
}

void PlayerController::stopObserving() {
    if (observedStream_) {
        // Removes the wake-up, but a drain already posted still runs; drainSnapshots() turns it
        // away because its stream is no longer the observed one.
        observedStream_->setWakeUp({});
        observedStream_.reset();
    }
}

void PlayerController::drainSnapshots(const std::shared_ptr<SnapshotStream>& stream,
                                      int generation) {
    if (stream != observedStream_) {
        return;
    }
    // A close, cancel or newer open raises the generation at once, while its teardown may still be
    // waiting. Snapshots of the old file are refused from that moment.
    if (generation != generation_) {
        stopObserving();
        return;
    }
    SnapshotStream::Take take = stream->latest();
    // A final take can still carry a snapshot, so it is applied below even though observation ends
    // here.
    if (take.finished && stream == observedStream_) {
        stopObserving();
    }
    if (take.snapshot) {
        apply(*take.snapshot);
    }
}

void PlayerController::apply(const PlaybackSnapshot& snapshot) {
    // Read before setSnapshot() overwrites it. The forced saves run only on a change of phase, so
    // repeated paused or ended snapshots don't write again.
    const PlaybackPhase::Kind previous = snapshot_.phase.kind();
    setSnapshot(snapshot);
    switch (snapshot.phase.kind()) {
    case PlaybackPhase::Kind::paused:
        if (previous == PlaybackPhase::Kind::playing) {
            saveResume(true);
        }
        break;
    case PlaybackPhase::Kind::playing:
        // The periodic save; throttled inside.
        saveResume(false);
        break;
    case PlaybackPhase::Kind::ended:
        if (previous != PlaybackPhase::Kind::ended) {
            saveResume(true);
            // saveResume() runs up to its first wait before returning, so it has read the ended
            // file's key and position before play() starts to replace them. With three entries and
            // index 0, this opens index 1.
            if (Pref::boolean(Pref::autoAdvance) && hasNext() && currentIndex_) {
                play(*currentIndex_ + 1);
            }
        }
        break;
    case PlaybackPhase::Kind::idle:
    case PlaybackPhase::Kind::loading:
    case PlaybackPhase::Kind::failed:
        break;
    }
}

QCoro::Task<> PlayerController::tearDown(bool keepPlaylist) {
    JobScope job(this);
    // A newer open or close started after this teardown owns the state from then on.
    const int generation = generation_;

    // Comes first, while the key, media and snapshot it reads are still in place.
    co_await saveResume(true);
    if (!job) {
        co_return;
    }

    stopObserving();
    ++scrubEpoch_;
    scrubTask_.reset();
    pendingScrub_.reset();
    setScrubTime(std::nullopt);

    // Emptied before the wait, so a second teardown that runs while this one closes finds no
    // engine and doesn't close the same one again.
    if (auto engine = std::exchange(engine_, nullptr)) {
        // Ends an open or read blocked on slow I/O at once.
        engine->interruptIO();
        try {
            co_await engine->close();
        } catch (...) {
            logFailure("closing the engine");
        }
        if (!job) {
            co_return;
        }
    }
    if (generation_ != generation) {
        // Overtaken while the engine closed: the newer open or close clears the file's
        // state itself and may already have set up its own.
        co_return;
    }

    setMedia(std::nullopt);
    setRenderTargets(nullptr);
    resumeKey_.reset();
    setSnapshot(PlaybackSnapshot{});
    setOpeningName(std::nullopt);
    if (!keepPlaylist) {
        setPlaylist({});
        setCurrentIndex(std::nullopt);
    }
}

void PlayerController::closeMedia() {
    // Raised before the teardown starts: an open in progress sees that it was overtaken, and the
    // teardown records the new value as its own.
    ++generation_;
    tearDown(false);
}

void PlayerController::cancelOpening() {
    // The open in progress is abandoned even when its success is already on its way: it
    // must not show the file, its toast or alert, nor record it in the recents.
    ++generation_;
    if (engine_) {
        // Interrupts here as well, because the teardown first waits for the resume save and would
        // reach its own interrupt only later. The playlist and index are kept.
        engine_->interruptIO();
    }
    tearDown(true);
}

std::string PlayerController::resumeKey(const QUrl& url) {
    const QFileInfo info(url.toLocalFile());
    std::optional<std::int64_t> size;
    std::optional<LibraryDate> modified;
    // A missing file gets a key without size or time. For an existing one both take part, so a
    // file that was changed on disk no longer matches its old resume point.
    if (info.exists()) {
        size = info.size();
        const QDateTime date = info.lastModified();
        if (date.isValid()) {
            // Milliseconds since the epoch count in UTC, so a change of time zone leaves the key
            // as it was.
            modified = LibraryDate(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
        }
    }
    return LibraryStore::resumeKey(localPath(url), size, modified);
}

QCoro::Task<std::optional<ResumePoint>> PlayerController::resumePosition(RecentItem item) {
    // The local reference keeps the store alive over the wait, and no member is touched
    // afterwards. A missing library, a failed read and an unknown file all give an empty result.
    auto library = library_;
    if (!library) {
        co_return std::nullopt;
    }
    const std::string key = resumeKey(QUrl::fromLocalFile(toQString(item.path)));
    try {
        co_return co_await library->resumePoint(key);
    } catch (...) {
        logFailure("reading a resume point");
        co_return std::nullopt;
    }
}

void PlayerController::fetchResumePosition(const QString& path) {
    // The lambda captures nothing, since its captures would die with the temporary closure at the
    // first suspension; parameters are copied into the coroutine and last. The signal is also
    // emitted when no point is found, with null values, so a caller gets an answer as long as the
    // controller exists.
    [](QPointer<PlayerController> self, QString path) -> QCoro::Task<> {
        RecentItem item;
        item.path = path.toStdString();
        const auto point = co_await self->resumePosition(item);
        if (!self) {
            co_return;
        }
        emit self->resumePositionFetched(path, point ? QVariant(point->position) : QVariant(),
                                         point && point->duration ? QVariant(*point->duration)
                                                                  : QVariant());
    }(this, path);
}

} // namespace orvanto
