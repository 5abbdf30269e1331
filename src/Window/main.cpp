// The program: one controller with its key router, the window's services, the desktop
// services and the player window. This file is the only place where they are made and
// connected.

#include "ApplicationShell.h"
#include "FocusKeeper.h"
#include "RendererProbe.h"
#include "TimingTrace.h"
#include "WindowPresenter.h"
#include "desktop/DesktopSettings.h"
#include "desktop/FileManager.h"
#include "desktop/MprisService.h"
#include "desktop/ScreenSaverInhibitor.h"
#include "desktop/ScreenSaverPolicy.h"
#include "desktop/SingleInstance.h"

#include "Orvanto/Formatter.h"
#include "Orvanto/KeyRouter.h"
#include "Orvanto/MediaValues.h"
#include "Orvanto/PlatformServices.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"

#include "PlaybackCore/Foundation/FFmpegSupport.h"
#include "PlaybackCore/Foundation/Log.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickGraphicsConfiguration>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Orvanto_WindowPlugin)

namespace {

// The core's log lines go through Qt's logging, under the core's own category names, so one
// set of rules (QT_LOGGING_RULES) filters the whole program.
void routeCoreLogIntoQt() {
    orvanto::setLogSink([](orvanto::LogCategory category, orvanto::LogLevel level,
                           std::string_view message) {
        const QByteArray name(orvanto::logCategoryName(category).data(),
                              static_cast<qsizetype>(orvanto::logCategoryName(category).size()));
        const QLoggingCategory qtCategory(name.constData());
        const QString text = orvanto::toQString(message);
        switch (level) {
        case orvanto::LogLevel::debug:
            qCDebug(qtCategory).noquote() << text;
            break;
        case orvanto::LogLevel::info:
            qCInfo(qtCategory).noquote() << text;
            break;
        case orvanto::LogLevel::warning:
            qCWarning(qtCategory).noquote() << text;
            break;
        case orvanto::LogLevel::error:
            qCCritical(qtCategory).noquote() << text;
            break;
        }
    });
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("orvanto: no display to show the window on\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    orvanto::TimingTrace::mark("app");
    orvanto::RendererProbe::selectSceneGraph();
    routeCoreLogIntoQt();
    QApplication::setApplicationName(QStringLiteral("Orvanto"));
    QApplication::setOrganizationName(QStringLiteral("Orvanto"));
    QApplication::setDesktopFileName(orvanto::MprisService::applicationId);
    // Closing the window starts the quit sequence, which ends the event loop itself.
    QApplication::setQuitOnLastWindowClosed(false);

    // Files of the command line: paths (relative ones against the working folder) and file://
    // URLs. A second launch hands them to the running one and ends here.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    arguments.removeIf([](const QString& a) { return a.startsWith(QLatin1Char('-')); });
    const QList<QUrl> files = orvanto::SingleInstance::fileUrls(arguments, QDir::currentPath());
    orvanto::SingleInstance instance;
    if (instance.claim(files) == orvanto::SingleInstance::Role::handedOver) {
        return 0;
    }

    orvanto::TimingTrace::mark("single-instance");
    auto announcer = std::make_shared<orvanto::AccessibleAnnouncer>();
    orvanto::PlayerController::Options options;
    options.services = orvanto::desktopServices();
    options.services.announcer = announcer;
    orvanto::PlayerController controller(std::move(options));
    controller.keyRouter()->setFocusKeeper(
        [](QObject* focusObject) { return orvanto::focusKeepsKeys(focusObject); });

    orvanto::Preferences preferences;
    orvanto::Formatter formatter;
    orvanto::WindowPresenter presenter(&controller, &preferences);
    orvanto::DesktopSettings desktop(orvanto::DesktopSettings::desktopSource());
    orvanto::FileManager fileManager;
    orvanto::ApplicationShell shell(&controller);
    orvanto::ScreenSaverInhibitor inhibitor;
    orvanto::ScreenSaverPolicy screenSaverPolicy(controller, inhibitor);
    orvanto::MprisService mpris(&controller);
    mpris.setRaiseHandler([&presenter] { presenter.raise(); });
    mpris.setQuitHandler([&shell] { shell.requestQuit(); });

    orvanto::TimingTrace::mark("services");
    QQmlApplicationEngine engine;
    engine.setInitialProperties({
        {QStringLiteral("controller"), QVariant::fromValue(&controller)},
        {QStringLiteral("preferences"), QVariant::fromValue(&preferences)},
        {QStringLiteral("formatter"), QVariant::fromValue(&formatter)},
        {QStringLiteral("presenter"), QVariant::fromValue(&presenter)},
        {QStringLiteral("desktop"), QVariant::fromValue(&desktop)},
        {QStringLiteral("fileManager"), QVariant::fromValue(&fileManager)},
        {QStringLiteral("shell"), QVariant::fromValue(&shell)},
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Orvanto/Window/PlayerWindow.qml")));
    orvanto::TimingTrace::mark("qml-loaded");
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        std::fputs("orvanto: the player window could not be loaded\n", stderr);
        return 1;
    }
    // The scene is drawn back to front without a depth buffer: it has almost no opaque
    // overlap left to save, and a software rasteriser would clear and test it every frame.
    // A fresh configuration (the window's is the default one): Qt 6.4 leaks the private data
    // when a shared copy detaches, as one taken from the window would.
    QQuickGraphicsConfiguration graphics;
    graphics.setDepthBufferFor2D(false);
    window->setGraphicsConfiguration(graphics);
    presenter.setWindow(window);
    announcer->setStatusElement(window->findChild<QObject*>(QStringLiteral("announcer")));
    orvanto::RendererProbe::watch(
        window, [window](bool hardware) { window->setProperty("blurAvailable", hardware); });
    orvanto::TimingTrace::install(window, &controller);

    // Files handed over by a later launch replace the playlist; the window comes forward.
    QObject::connect(&instance, &orvanto::SingleInstance::activated, &presenter,
                     [&presenter] { presenter.raise(); });
    QObject::connect(&instance, &orvanto::SingleInstance::filesReceived, &controller,
                     [&controller, &presenter](const QList<QUrl>& received) {
                         presenter.raise();
                         controller.open(received);
                     });
    window->show();

    // After the window is up: the FFmpeg libraries, then the files of the command line.
    QTimer::singleShot(0, &controller, [&controller, files] {
        orvanto::FFmpegRuntime::configure();
        if (!files.isEmpty()) {
            controller.open(files);
        }
    });
    return QApplication::exec();
}
