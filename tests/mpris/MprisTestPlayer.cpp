// A headless player for the media-player interface tests: the real controller and engine with
// the service on the session bus, and no window. Arguments: media files to open as the
// playlist, plus
//   --paused          pause once, as soon as the first file plays (a steady state for clients)
//   --exit-when-open  exit with status 0 once the first file is open
// It prints one line per event, flushed at once, for the driving script:
//   "mpris <bus name>" or "mpris off" at start, "open" when the first file is open,
//   "raise" when asked to raise, "quit" when the quit sequence starts; "media <file name>" or
//   "media none" when the open file changes and "alert <title>: <message>" for alerts, to
//   explain a failure.

#include "Window/desktop/MprisService.h"

#include "Orvanto/PlayerController.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QCoro::Task<> quitSequence(orvanto::PlayerController& controller) {
    co_await controller.tearDown(false);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setOrganizationName(QStringLiteral("Orvanto"));

    bool pauseOnce = false;
    bool exitWhenOpen = false;
    QList<QUrl> files;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QStringLiteral("--paused")) {
            pauseOnce = true;
        } else if (argument == QStringLiteral("--exit-when-open")) {
            exitWhenOpen = true;
        } else {
            files << QUrl::fromLocalFile(argument);
        }
    }

    orvanto::PlayerController::Options options;
    options.installKeyRouter = false;
    orvanto::PlayerController controller(options);
    orvanto::MprisService service(&controller);
    service.setRaiseHandler([] { say(QStringLiteral("raise")); });
    service.setQuitHandler([&controller] {
        say(QStringLiteral("quit"));
        quitSequence(controller);
    });
    QObject::connect(&service, &orvanto::MprisService::registrationFinished, &service, [&] {
        say(service.isRegistered() ? QStringLiteral("mpris ") + service.registeredName()
                                   : QStringLiteral("mpris off"));
    });

    bool announced = false;
    QObject::connect(&controller, &orvanto::PlayerController::snapshotChanged, &controller, [&] {
        const bool playing = controller.snapshot().phase.is(orvanto::PlaybackPhase::Kind::playing);
        if (announced || !controller.hasMedia() || !playing) {
            return;
        }
        announced = true;
        if (pauseOnce) {
            controller.togglePlayPause();
        }
        say(QStringLiteral("open"));
        if (exitWhenOpen) {
            quitSequence(controller);
        }
    });
    QObject::connect(&controller, &orvanto::PlayerController::alertChanged, &controller, [&] {
        if (const auto& alert = controller.alert()) {
            say(QStringLiteral("alert ") + alert->title + QStringLiteral(": ") +
                alert->message.value_or(QString()));
        }
    });
    QObject::connect(&controller, &orvanto::PlayerController::mediaChanged, &controller, [&] {
        say(controller.hasMedia() ? QStringLiteral("media ") + controller.currentURL().fileName()
                                  : QStringLiteral("media none"));
    });
    controller.open(files);
    return QApplication::exec();
}
