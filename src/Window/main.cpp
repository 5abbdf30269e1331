// The program: one controller, its key router, the window's services and the player window.
// This file is the only place where they are made and connected.

#include "ApplicationShell.h"
#include "FocusKeeper.h"
#include "InterimServices.h"
#include "RendererProbe.h"
#include "TimingTrace.h"

#include "Orvanto/PlatformServices.h"
#include "Orvanto/PlayerController.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanto_WindowPlugin)

namespace {

// Command-line files: paths (relative ones against the working folder) and file:// URLs.
QList<QUrl> filesFromArguments(const QStringList& arguments) {
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        urls.append(QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile));
    }
    return urls;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("orvanto: no display to show the window on\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setOrganizationName(QStringLiteral("Orvanto"));
    // Closing the window starts the quit sequence, which ends the event loop itself.
    QApplication::setQuitOnLastWindowClosed(false);

    auto announcer = std::make_shared<orvanto::AccessibleAnnouncer>();
    orvanto::PlayerController::Options options;
    options.services = orvanto::desktopServices();
    options.services.announcer = announcer;
    orvanto::PlayerController controller(std::move(options));

    orvanto::interim::Preferences preferences;
    orvanto::interim::Formatter formatter;
    orvanto::interim::WindowPresenter presenter(&controller);
    orvanto::interim::DesktopSettings desktop;
    orvanto::interim::FileManager fileManager;
    orvanto::ApplicationShell shell(&controller);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({
        {QStringLiteral("controller"), QVariant::fromValue(&controller)},
        {QStringLiteral("preferences"), QVariant::fromValue<QObject*>(&preferences)},
        {QStringLiteral("formatter"), QVariant::fromValue<QObject*>(&formatter)},
        {QStringLiteral("presenter"), QVariant::fromValue<QObject*>(&presenter)},
        {QStringLiteral("desktop"), QVariant::fromValue<QObject*>(&desktop)},
        {QStringLiteral("fileManager"), QVariant::fromValue<QObject*>(&fileManager)},
        {QStringLiteral("shell"), QVariant::fromValue(&shell)},
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvanto/Window/PlayerWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        return 1;
    }
    controller.setWindow(window);
    announcer->setStatusElement(window->findChild<QObject*>(QStringLiteral("announcer")));
    orvanto::RendererProbe::watch(
        window, [window](bool hardware) { window->setProperty("blurAvailable", hardware); });
    orvanto::TimingTrace::install(window, &controller);
    window->show();

    // After the window is up: the FFmpeg libraries, then the files of the command line.
    QTimer::singleShot(0, &controller, [&controller] {
        orvanto::FFmpegRuntime::configure();
        const QList<QUrl> files = filesFromArguments(QCoreApplication::arguments());
        if (!files.isEmpty()) {
            controller.open(files);
        }
    });
    return QApplication::exec();
}
