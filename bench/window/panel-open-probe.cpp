// Opens FILE in the real player window (controller, presenter, desktop settings with no
// desktop source), waits until it plays, then RUNS times: asks for the information panel and
// measures the time until the first frame presented with the panel's header and its first
// visible rows laid out; hides it again and waits until it is gone. Prints one line per run,
// "info-open WALL-MS CPU-MS" (the process's CPU time over the same span, which a loaded
// machine disturbs less), for panel-open.sh.
// usage: panel-open-probe FILE [RUNS]

#include "ApplicationShell.h"
#include "WindowPresenter.h"
#include "desktop/DesktopSettings.h"
#include "desktop/FileManager.h"

#include "Orvanto/Formatter.h"
#include "Orvanto/PlatformServices.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <ctime>
#include <functional>

Q_IMPORT_QML_PLUGIN(Orvanto_WindowPlugin)

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// CPU milliseconds the whole process has used so far.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The panel is laid out: its header has a height and its list holds delegates.
bool panelReady(QQuickWindow* window) {
    QQuickItem* header = findItem(window->contentItem(), QStringLiteral("infoHeader"));
    QQuickItem* list = findItem(window->contentItem(), QStringLiteral("infoList"));
    if (header == nullptr || list == nullptr || header->height() <= 0 || list->height() <= 0) {
        return false;
    }
    QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    return content != nullptr && content->childItems().size() > 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: panel-open-probe FILE [RUNS]\n", stderr);
        return 2;
    }
    const int runs = args.size() > 2 ? args.at(2).toInt() : 9;

    orvanto::PlayerController::Options options;
    options.services = orvanto::desktopServices();
    options.installKeyRouter = false;
    orvanto::PlayerController controller(std::move(options));
    orvanto::Preferences preferences;
    orvanto::Formatter formatter;
    orvanto::WindowPresenter presenter(&controller, &preferences);
    orvanto::DesktopSettings desktop;
    orvanto::FileManager fileManager;
    orvanto::ApplicationShell shell(&controller, [] {});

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
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) {
        std::fputs("panel-open-probe: the player window could not be loaded\n", stderr);
        return 1;
    }
    presenter.setWindow(window);
    window->show();

    controller.open({QUrl::fromLocalFile(args.at(1))});
    if (!waitFor([&] { return controller.hasMedia() && controller.snapshot().phase.isActive(); },
                 20000)) {
        std::fputs("panel-open-probe: the file did not open\n", stderr);
        return 1;
    }
    // Paused, so that decoding does not share the machine with the measure; the window fits
    // itself to the picture, so it gets the room of a usual window.
    controller.togglePlayPause();
    window->resize(1280, 720);
    waitFor([] { return false; }, 1500);

    int presented = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++presented; },
                     Qt::QueuedConnection);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = processCpuMs();
        controller.setInfoVisible(true);
        if (!waitFor([&] { return panelReady(window); }, 10000)) {
            std::fputs("panel-open-probe: the panel did not appear\n", stderr);
            return 1;
        }
        // The first frame swapped after the panel was laid out draws it.
        const int before = presented;
        window->update();
        waitFor([&] { return presented > before; }, 5000);
        std::printf("info-open %lld %.0f\n", static_cast<long long>(timer.elapsed()),
                    processCpuMs() - cpuStart);
        std::fflush(stdout);

        controller.setInfoVisible(false);
        waitFor([&] { return findItem(window->contentItem(), "infoPanel") == nullptr; }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitFor([] { return false; }, 300);
    }
    controller.setInfoVisible(false);
    return 0;
}
