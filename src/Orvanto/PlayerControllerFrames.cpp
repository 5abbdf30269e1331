// Frame export: the picture on screen saved as a PNG file or copied to the clipboard.

#include "Orvanto/PlayerController.h"

#include "Orvanto/CompletionAwaiter.h"
#include "Orvanto/ControllerJobs.h"
#include "Orvanto/ControllerLog.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <QSaveFile>

namespace orvanto {

// Does nothing without an engine. The suggested name is fixed now, before any wait, so it keeps
// the title and time of the moment of the request even if another file opens meanwhile.
void PlayerController::saveFrame() {
    if (!engine_) {
        return;
    }
    // File names must not contain colons.
    QString time = toQString(MediaFormatting::timecode(snapshot_.time, true));
    // A time of 1:02:03 becomes 1.02.03 in the name.
    time.replace(QLatin1Char(':'), QLatin1Char('.'));
    exportFrame(engine_, title() + QLatin1Char(' ') + time, false);
}

void PlayerController::copyFrame() {
    if (engine_) {
        // The name stays empty because the copy branch returns before the name is used.
        exportFrame(engine_, QString(), true);
    }
}

// Holds its own reference to the engine, so the request can finish after `engine_` has moved on to
// another file.
QCoro::Task<> PlayerController::exportFrame(std::shared_ptr<PlaybackEngine> engine,
                                            QString suggestedName, bool copy) {
    JobScope job(this);
    std::optional<std::vector<std::uint8_t>> png;
    try {
        png = co_await engine->currentFramePNG();
    } catch (...) {
        // Answered like "no picture": a beep.
        logFailure("capturing the picture");
    }
    if (!job) {
        co_return;
    }
    if (!png || png->empty()) {
        options_.services.beeper->beep();
        co_return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(png->data()),
                           static_cast<qsizetype>(png->size()));
    if (copy) {
        options_.services.clipboard->setPng(bytes);
        showToast(QStringLiteral("photo.on.rectangle"), QStringLiteral("Frame copied"));
        co_return;
    }

    // The picture was captured before the panel opens, so time spent choosing a name doesn't
    // change which frame is saved.
    const std::optional<QString> destination =
        options_.services.panels->chooseFrameDestination(suggestedName + QStringLiteral(".png"));
    if (!destination || destination->isEmpty()) {
        co_return;
    }
    // Written whole or not at all.
    QSaveFile file(*destination);
    // The chain stops at the first failure: after a short write commit() isn't reached, and an
    // existing file at the destination keeps its contents.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (written) {
        showToast(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Frame saved"));
    } else {
        setAlert(PlayerAlert(QStringLiteral("The frame couldn’t be saved."), file.errorString()));
    }
}

} // namespace orvanto
