// Toasts, alerts, resume saving and recents maintenance.

#include "Orvanto/PlayerController.h"

#include "Orvanto/CompletionAwaiter.h"
#include "Orvanto/ControllerJobs.h"
#include "Orvanto/ControllerLog.h"

#include "PlaybackCore/Library/LibraryStore.h"

namespace orvanto {

namespace {

// How long a toast stays up.
constexpr std::chrono::milliseconds toastLifetime{1400};
// The periodic resume save writes only when more than this has passed since the last one.
constexpr std::chrono::seconds resumeSaveInterval{10};

} // namespace

void PlayerController::showToast(const QString& systemImage, const QString& text) {
    setToast(Toast(systemImage, text));
    options_.services.announcer->announce(text);
    // A newer toast replaces this one at once and gets its own full lifetime.
    const std::uint64_t serial = ++toastSerial_;
    options_.services.clock->schedule(toastLifetime, this, [this, serial] {
        if (toastSerial_ == serial) {
            setToast(std::nullopt);
        }
    });
}

QCoro::Task<> PlayerController::saveResume(bool force) {
    JobScope job(this);
    auto library = library_;
    if (!library || !resumeKey_ || !media_) {
        co_return;
    }
    const Clock::MonotonicTime now = options_.services.clock->monotonicNow();
    if (!force && lastResumeSave_ && now - *lastResumeSave_ <= resumeSaveInterval) {
        co_return;
    }
    lastResumeSave_ = now;
    const double position =
        snapshot_.phase.is(PlaybackPhase::Kind::ended) ? duration() : snapshot_.time;
    try {
        co_await library->updateResume(*resumeKey_, position, snapshot_.duration,
                                       options_.services.clock->wallNow());
    } catch (...) {
        // A failed write is not worth interrupting playback for.
        logFailure("saving the resume point");
    }
}

QCoro::Task<>
PlayerController::runLibraryChange(std::function<Completion<void>(LibraryStore&)> change) {
    JobScope job(this);
    auto library = library_;
    if (!library) {
        co_return;
    }
    try {
        co_await change(*library);
    } catch (...) {
        // `recents` shows whatever the store holds.
        logFailure("changing the recent files");
    }
    if (!job) {
        co_return;
    }
    co_await refreshRecents();
}

void PlayerController::removeRecent(const QString& path) {
    runLibraryChange(
        [path = path.toStdString()](LibraryStore& library) { return library.removeRecent(path); });
}

void PlayerController::clearRecents() {
    runLibraryChange([](LibraryStore& library) { return library.clearRecents(); });
}

void PlayerController::copyInformation() {
    if (!media_) {
        return;
    }
    // No toast claims a copy the clipboard refused; the beep says nothing happened.
    if (!options_.services.clipboard->setText(toQString(media_->info.reportText()))) {
        options_.services.beeper->beep();
        return;
    }
    showToast(QStringLiteral("doc.on.doc.fill"), QStringLiteral("Information copied"));
}

} // namespace orvanto
