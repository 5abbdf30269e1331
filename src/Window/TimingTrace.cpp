/*
 * Writes timestamped playback and rendering events to stderr when an environment variable turns
 * tracing on. install() connects to signals of the window and controller, and its handlers share
 * one State that lives as long as their connections. After each presented frame, markPresented()
 * compares the current picture time and scrubber position with those in State and prints only
 * changes.
 */
#include "TimingTrace.h"

#include "Window/video/VideoItem.h"

#include "Orvanto/PlayerController.h"

#include "MediaPlatform/RenderTargets.h"
#include "MediaPlatform/VideoRenderer.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace orvanto::TimingTrace {
namespace {

// Prints the event, milliseconds since the epoch, then optional values after a space: a seek to
// 12.5 ends in "12.500".
void markWith(const char* event, const QByteArray& values) {
    std::fprintf(stderr, "orvanto-timing %s %lld%s%s\n", event,
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                 values.isEmpty() ? "" : " ", values.constData());
    std::fflush(stderr);
}

// Touched only by handlers that run on the window's thread, so it needs no lock.
struct State {
    bool windowPresented = false;
    bool awaitingPicture = false;
    // NaN compares unequal to every number, so the first real picture time counts as new.
    double shownTime = std::nan("");
    QPointer<VideoItem> video;
    QPointer<QQuickItem> scrubber;
    QRectF scrubberRect;
};

// The items are made and remade by loaders: looked up again whenever they are gone.
template <typename T>
T* find(QQuickWindow* window, QPointer<T>& cached, const char* name) {
    if (!cached) {
        // A null name becomes a null QString, which findChild() treats as matching any name, so
        // the video item is found by type alone.
        cached = window->findChild<T*>(QString::fromLatin1(name));
    }
    return cached.data();
}

void markPresented(QQuickWindow* window, PlayerController* player, State& state) {
    if (VideoItem* video = find(window, state.video, nullptr)) {
        const double shown = video->shownPictureTime();
        if (!std::isnan(shown) && shown != state.shownTime) {
            const RenderTargets* targets = player ? player->renderTargets() : nullptr;
            const std::int64_t dropped = targets ? targets->videoRenderer->framesDropped() : 0;
            markWith("picture",
                     QByteArray::number(shown, 'f', 3) + ' ' + QByteArray::number(dropped));
        }
        // NaN is stored too, so a picture that returns with the same time after a gap is reported
        // again.
        state.shownTime = shown;
    }
    if (QQuickItem* scrubber = find(window, state.scrubber, "scrubber")) {
        const QRectF rect = scrubber->mapRectToScene(scrubber->boundingRect());
        // A hidden scrubber's rectangle is not remembered, so it is still reported once the item
        // becomes visible.
        if (rect != state.scrubberRect && scrubber->isVisible()) {
            state.scrubberRect = rect;
            markWith("scrubber", QByteArray::number(qRound(rect.x())) + ' ' +
                                     QByteArray::number(qRound(rect.y())) + ' ' +
                                     QByteArray::number(qRound(rect.width())) + ' ' +
                                     QByteArray::number(qRound(rect.height())));
        }
    }
}

} // namespace

bool enabled() {
    // The variable is read once, on the first call; later changes to the environment have no
    // effect.
    static const bool on = !qEnvironmentVariableIsEmpty("ORVANTO_TIMING");
    return on;
}

void mark(const char* event) {
    if (enabled()) {
        markWith(event, {});
    }
}

void install(QQuickWindow* window, PlayerController* controller) {
    if (!enabled()) {
        return;
    }
    // Direct, so the timestamp is taken on the render thread at the moment of the signal instead
    // of after a queue delay.
    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window, [] { mark("scene-graph"); },
        Qt::DirectConnection);
    auto state = std::make_shared<State>();
    QPointer<PlayerController> player(controller);
    QObject::connect(controller, &PlayerController::openingNameChanged, window, [state, player] {
        // Changes that leave no opening name are ignored, so only the start of an opening arms the
        // first-picture mark.
        if (player && player->openingName()) {
            state->awaitingPicture = true;
            mark("open");
        }
    });
    QObject::connect(controller, &PlayerController::seeked, window, [](double position) {
        markWith("seek", QByteArray::number(position, 'f', 3));
    });
    // Presented frames are reported on the render thread; the check runs on the main thread.
    QPointer<QQuickWindow> guard(window);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [state, player, guard] {
            if (!state->windowPresented) {
                state->windowPresented = true;
                mark("window-presented");
            }
            // Checked after each swapped frame until the renderer reports a displayed frame;
            // clearing the flag then limits the mark to one per opening.
            if (state->awaitingPicture && player && player->renderTargets() != nullptr &&
                player->renderTargets()->videoRenderer->framesDisplayed() > 0) {
                state->awaitingPicture = false;
                mark("first-picture");
            }
            // A queued call may run late, so the window and player are held through guarded
            // pointers.
            if (guard) {
                markPresented(guard, player, *state);
            }
        },
        Qt::QueuedConnection);
}

} // namespace orvanto::TimingTrace
