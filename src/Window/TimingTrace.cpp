#include "TimingTrace.h"

#include "Orvanto/PlayerController.h"

#include "MediaPlatform/RenderTargets.h"
#include "MediaPlatform/VideoRenderer.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickWindow>

#include <cstdio>
#include <memory>

namespace orvanto::TimingTrace {
namespace {

void mark(const char* event) {
    std::fprintf(stderr, "orvanto-timing %s %lld\n", event,
                 static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stderr);
}

struct State {
    bool windowPresented = false;
    bool awaitingPicture = false;
};

} // namespace

void install(QQuickWindow* window, PlayerController* controller) {
    if (qEnvironmentVariableIsEmpty("ORVANTO_TIMING")) {
        return;
    }
    auto state = std::make_shared<State>();
    QPointer<PlayerController> player(controller);
    QObject::connect(controller, &PlayerController::openingNameChanged, window, [state, player] {
        if (player && player->openingName()) {
            state->awaitingPicture = true;
            mark("open");
        }
    });
    // Presented frames are reported on the render thread; the check runs on the main thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [state, player] {
            if (!state->windowPresented) {
                state->windowPresented = true;
                mark("window-presented");
            }
            if (state->awaitingPicture && player && player->renderTargets() != nullptr &&
                player->renderTargets()->videoRenderer->framesDisplayed() > 0) {
                state->awaitingPicture = false;
                mark("first-picture");
            }
        },
        Qt::QueuedConnection);
}

} // namespace orvanto::TimingTrace
