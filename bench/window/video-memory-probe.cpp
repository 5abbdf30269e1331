// Plays FILE through the real controller and keeps playing (from the start again at the
// end) until killed, either in a window with a video item (default) or with render targets
// that nothing draws (--no-drawer). Prints "playing PID" once the file is open, so a script
// can hide the window and watch the process's memory.

#include "Window/video/VideoItem.h"

#include "Orvanto/PlayerController.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanto_WindowPlugin)

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: video-memory-probe FILE [--no-drawer]\n", stderr);
        return 2;
    }
    const bool drawer = !args.contains(QStringLiteral("--no-drawer"));

    orvanto::PlayerController::Options options;
    options.installKeyRouter = false;
    orvanto::PlayerController controller(std::move(options));

    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    if (drawer) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Orvanto.Window\n"
                          "Window { width: 1280; height: 720; visible: true; color: \"black\"\n"
                          "  title: \"video-memory-probe\"\n"
                          "  VideoItem { objectName: \"video\"; anchors.fill: parent } }\n",
                          QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        window->findChild<orvanto::VideoItem*>(QStringLiteral("video"))->setController(&controller);
    }

    bool announced = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!controller.hasMedia()) {
            return;
        }
        if (!announced) {
            announced = true;
            std::printf("playing %lld\n", static_cast<long long>(QApplication::applicationPid()));
            std::fflush(stdout);
        }
        if (controller.snapshot().phase.is(orvanto::PlaybackPhase::Kind::ended)) {
            controller.seek(0);
            controller.togglePlayPause();
        }
    });
    watch.start(200);
    controller.open({QUrl::fromLocalFile(args.at(1))});
    return QApplication::exec();
}
