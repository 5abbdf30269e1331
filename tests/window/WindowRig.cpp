/*
 * Builds a whole player for a test, controller, presenter, shell and QML window, and offers ways
 * to drive and inspect it. The constructor redirects the data and config folders to a temporary
 * one before it makes the controller, loads the QML with the finished objects as initial
 * properties, and shows the window. Lookups then search the loaded window by object name, and the
 * waits poll the controller's snapshot. The destructor finishes the controller's teardown and
 * drops the QML while the objects it refers to still exist. Problems are reported with non-fatal
 * expectations, so a helper still returns after a failure.
 */
#include "WindowRig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanto::test {

// Both checks only record a failure, so the path comes back even when the file is missing and the
// test runs on to its own assertions.
QString fixturePath(const QString& name) {
    const QByteArray folder = qgetenv("ORVANTO_FIXTURES");
    EXPECT_FALSE(folder.isEmpty()) << "ORVANTO_FIXTURES is not set";
    const QString path = QString::fromLocal8Bit(folder) + QLatin1Char('/') + name;
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << " is missing";
    return path;
}

QUrl fixtureUrl(const QString& name) {
    return QUrl::fromLocalFile(fixturePath(name));
}

QString longClipPath() {
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVANTO_FIXTURES")) + "/window";
    QDir().mkpath(folder);
    const QString path = folder + "/long-40s.mp4";
    // The clip outlives the process that made it, so a change to the arguments below has no effect
    // where a file of this name already exists.
    if (QFile::exists(path)) {
        return path;
    }
    // Made under a private name, then linked into place: parallel test processes never see
    // half a file, and one in place is never replaced.
    const QString temporary =
        folder + QStringLiteral("/.tmp-%1.mp4").arg(QCoreApplication::applicationPid());
    QProcess ffmpeg;
    // The output format follows from the .mp4 ending of the temporary name. Ten pictures a second
    // with a key frame at least every 10 pictures put one in each second of the clip.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin",  "-v",        "error", "-y",
                  "-f",        "lavfi",     "-i",    "testsrc2=size=320x240:rate=10",
                  "-f",        "lavfi",     "-i",    "sine=frequency=440:sample_rate=48000",
                  "-t",        "40",        "-c:v",  "libx264",
                  "-preset",   "ultrafast", "-g",    "10",
                  "-pix_fmt",  "yuv420p",   "-c:a",  "aac",
                  "-shortest", temporary});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
        << "could not generate " << path.toStdString();
    std::error_code error;
    // Linking fails when another process was first, and its file stays. That is no error here, so
    // the code is not looked at. Removing the temporary name afterwards leaves the linked file
    // whole, as both names share the same data.
    std::filesystem::create_hard_link(temporary.toStdString(), path.toStdString(), error);
    std::filesystem::remove(temporary.toStdString(), error);
    return path;
}

WindowRig::WindowRig(WindowRigOptions options) {
    // A library and settings of this process alone.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    // Written before the controller is made, because the controller looks for the document when it
    // starts.
    if (!options.libraryJson.isEmpty()) {
        QDir().mkpath(home.filePath(QStringLiteral("data/Orvanto")));
        QFile file(home.filePath(QStringLiteral("data/Orvanto/library.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(options.libraryJson);
    }

    PlayerController::Options controllerOptions;
    controllerOptions.services = desktopServices();
    // The rig keeps hold of the same recorders, so a test can set their answers and read what was
    // recorded while the controller uses them.
    controllerOptions.services.panels = panels;
    controllerOptions.services.announcer = announcer;
    controllerOptions.installKeyRouter = options.installKeyRouter;
    controller = std::make_unique<PlayerController>(std::move(controllerOptions));
    presenter = std::make_unique<WindowPresenter>(controller.get(), &preferences);
    // The test process has to survive a quit, so the last step raises a counter instead of ending
    // the application.
    shell = std::make_unique<ApplicationShell>(controller.get(), [this] { ++quits; });

    engine = std::make_unique<QQmlApplicationEngine>();
    // Initial properties are applied while the root object is created, so they must be set before
    // load().
    engine->setInitialProperties({
        {QStringLiteral("controller"), QVariant::fromValue(controller.get())},
        {QStringLiteral("preferences"), QVariant::fromValue<QObject*>(&preferences)},
        {QStringLiteral("formatter"), QVariant::fromValue<QObject*>(&formatter)},
        {QStringLiteral("presenter"), QVariant::fromValue<QObject*>(presenter.get())},
        {QStringLiteral("desktop"), QVariant::fromValue<QObject*>(&desktop)},
        {QStringLiteral("fileManager"), QVariant::fromValue<QObject*>(&fileManager)},
        {QStringLiteral("shell"), QVariant::fromValue(shell.get())},
    });
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvanto/Window/PlayerWindow.qml")));
    EXPECT_FALSE(engine->rootObjects().isEmpty()) << "the player window did not load";
    // Leaves window_ null; find(), items() and autoHide() check for that and return nothing.
    if (engine->rootObjects().isEmpty()) {
        return;
    }
    window_ = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    // The presenter gets the window before it is shown, so it already knows it when the first
    // window events arrive.
    presenter->setWindow(window_);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_, 20000));
    // The empty state waits for the library's first load before it is complete.
    waitUntil([this] { return controller->runningJobs() == 0; });
}

WindowRig::~WindowRig() {
    if (controller) {
        bool done = false;
        // The lambda captures nothing and takes its pointers as parameters, which are copied into
        // the coroutine's frame. Captures would live in the temporary closure, which is gone once
        // this statement ends, while the coroutine may still be suspended.
        [](PlayerController* c, bool* flag) -> QCoro::Task<> {
            co_await c->tearDown(false);
            *flag = true;
        }(controller.get(), &done);
        waitUntil([&] { return done; });
    }
    // The QML objects hold pointers to the controller, presenter and other members, so they go
    // first. Jobs still running get up to 5 s to end before the members are destroyed.
    engine.reset();
    waitUntil([this] { return !controller || controller->runningJobs() == 0; }, 5000);
}

namespace {

// Depth first through the visual item tree, which holds items made by repeaters and loaders
// whose object parent is elsewhere.
QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    // A parent is tested before its children, so when a name occurs twice on one branch the outer
    // item wins.
    if (root->objectName() == objectName) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Unlike findItem() it goes on below a match, so nested items of the same name are all listed,
// parents first.
void collectItems(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& out) {
    if (root->objectName() == objectName) {
        out << root;
    }
    for (QQuickItem* child : root->childItems()) {
        collectItems(child, objectName, out);
    }
}

} // namespace

QObject* WindowRig::find(const QString& objectName) const {
    if (window_ == nullptr) {
        return nullptr;
    }
    if (QQuickItem* item = findItem(window_->contentItem(), objectName)) {
        return item;
    }
    // Reached for objects outside the visual tree, such as timers and other non-visual helpers,
    // which are found through their object parent.
    return window_->findChild<QObject*>(objectName);
}

QList<QQuickItem*> WindowRig::items(const QString& objectName) const {
    QList<QQuickItem*> out;
    if (window_ != nullptr) {
        collectItems(window_->contentItem(), objectName, out);
    }
    return out;
}

QQuickItem* WindowRig::item(const QString& objectName) const {
    // Gives null both when nothing has the name and when the object found is not a visual item.
    return qobject_cast<QQuickItem*>(find(objectName));
}

ChromeAutoHide* WindowRig::autoHide() {
    auto* hide =
        window_ ? window_->findChild<ChromeAutoHide*>(QStringLiteral("chromeAutoHide")) : nullptr;
    // The clock is set once per object. If the stage is made anew, the pointer differs and the new
    // object gets the manual clock too. Until a test has called this, the object runs on the clock
    // it was made with.
    if (hide != nullptr && hide != clockedAutoHide_) {
        hide->setClock(clock);
        clockedAutoHide_ = hide;
    }
    return hide;
}

bool WindowRig::waitPhase(const QString& phase) {
    // The snapshot is fetched again on each poll, so the wait sees the phase change.
    return waitUntil([&] { return SnapshotValue(controller->snapshot()).phase() == phase; });
}

bool WindowRig::openAndWait(const QList<QUrl>& urls) {
    // While another file plays, open() returns before that file is torn down: wait for the
    // media of this open, not the one still showing.
    bool opened = false;
    // Connected before open(), so a change signalled during that call is not missed. The flag
    // stays set once media is present; a signal for the old file going away finds no media and
    // leaves it unset.
    const QMetaObject::Connection watch =
        QObject::connect(controller.get(), &PlayerController::mediaChanged,
                         [this, &opened] { opened = opened || controller->hasMedia(); });
    controller->open(urls);
    const bool done = waitUntil([this, &opened] {
        const QString phase = SnapshotValue(controller->snapshot()).phase();
        // An alert ends the wait as well, so true does not prove that the file plays: a test that
        // needs this must check the alert or the phase.
        return (opened && phase == QStringLiteral("playing")) || controller->alert().has_value();
    });
    // The slot refers to a local variable, so it must not outlive this call.
    QObject::disconnect(watch);
    return done;
}

bool WindowRig::shown(const QQuickItem* item) {
    for (const QQuickItem* i = item; i != nullptr; i = i->parentItem()) {
        // isVisible() already takes the ancestors into account, but opacity() is the item's own
        // value, so the parents have to be walked. An item at 1.0 inside a parent fading at 0.5 is
        // not shown.
        if (!i->isVisible() || i->opacity() < 1.0) {
            return false;
        }
    }
    // A null item skips the loop and counts as not shown.
    return item != nullptr;
}

} // namespace orvanto::test
