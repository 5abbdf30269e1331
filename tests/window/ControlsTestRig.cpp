#include "window/ControlsTestRig.h"

#include "Orvanto/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

// Answers every panel with "cancelled" and counts the subtitle requests.
class CancellingPanels final : public FilePanels {
public:
    QList<QUrl> chooseMediaFiles() override { return {}; }
    std::optional<QUrl> chooseSubtitleFile(const QString&) override {
        ++subtitleRequests;
        return std::nullopt;
    }
    std::optional<QString> chooseFrameDestination(const QString&) override { return std::nullopt; }
    int subtitleRequests = 0;
};

class SilentClipboard final : public Clipboard {
public:
    void setPng(const QByteArray&) override {}
    void setText(const QString&) override {}
};
class SilentBeeper final : public Beeper {
public:
    void beep() override {}
};
class SilentAnnouncer final : public Announcer {
public:
    void announce(const QString&) override {}
};

// The player window as the stage composes the controls: menu bar at the top, the
// right-click menu on the stage, the control bar at the bottom (at most 820 wide, centred).
const char* windowQml = R"(
import QtQuick
import QtQuick.Window
import Orvanto.Window

Window {
    id: w
    required property PlayerController controller
    required property QtObject preferences
    required property QtObject formatter
    required property QtObject presenter
    width: 1000
    height: 600
    visible: true
    color: "black"

    Actions {
        id: actions
        objectName: "actions"
        controller: w.controller
        presenter: w.presenter
        window: w
        onSettingsRequested: side.showSettings()
        onShortcutsRequested: side.showShortcuts()
    }
    SideWindows {
        id: side
        objectName: "sideWindows"
        preferences: w.preferences
        actions: actions
    }
    MouseArea {
        objectName: "stage"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: contextMenu.popup()
    }
    StageContextMenu {
        id: contextMenu
        objectName: "contextMenu"
        actions: actions
        controller: w.controller
        formatter: w.formatter
    }
    MenuBarRow {
        objectName: "menuBar"
        x: 80
        y: 6
        actions: actions
        controller: w.controller
        formatter: w.formatter
    }
    ControlBar {
        objectName: "controlBar"
        width: Math.min(820, w.width - 40)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        controller: w.controller
        preferences: w.preferences
        formatter: w.formatter
        presenter: w.presenter
        actions: actions
    }
}
)";

// With ORVANTO_FIXTURES=/b/fx the result is /b/fx/controls; with it unset or empty,
// orvanto-fixtures/controls under the temporary folder. The folder is created on demand, and
// mkpath() accepts one that already exists.
QString cacheFolder() {
    const QByteArray fixtures = qgetenv("ORVANTO_FIXTURES");
    const QString folder = (fixtures.isEmpty() ? QDir::tempPath() + "/orvanto-fixtures"
                                               : QString::fromLocal8Bit(fixtures)) +
                           "/controls";
    QDir().mkpath(folder);
    return folder;
}

// Encodes a moving test pattern at one picture a second into a temporary name, then renames it, so
// that a half-written file is not taken for a finished one. The process id keeps test processes
// running side by side from writing to the same temporary file. Because that name ends in ".part"
// and a number, the output format has to be given explicitly as mp4.
bool makeStill(const QString& path, int seconds) {
    const QString temporary = path + ".part" + QString::number(QCoreApplication::applicationPid());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner",
                            "-nostdin",
                            "-loglevel",
                            "error",
                            "-y",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc2=size=64x48:rate=1",
                            "-t",
                            QString::number(seconds),
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-g",
                            "10",
                            "-pix_fmt",
                            "yuv420p",
                            "-f",
                            "mp4",
                            temporary});
    // waitForFinished() also returns false when ffmpeg cannot be started, so a missing program and
    // a run of over 120 seconds both end here.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        return false;
    }
    // QFile::rename() does not overwrite, hence the removal first. If another process puts its own
    // copy in place between the two calls, the rename fails but the file exists, which counts as
    // success.
    QFile::remove(path);
    return QFile::rename(temporary, path) || QFile::exists(path);
}

} // namespace

// Needs ORVANTO_FIXTURES to be set; unlike cacheFolder() there is no fallback folder.
QUrl fixtureFile(const QString& name) {
    return QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("ORVANTO_FIXTURES")) + "/" + name);
}

QUrl generatedFile(const QString& name) {
    const QString path = cacheFolder() + "/" + name;
    // An existing file is reused as it is, so a change to the ffmpeg arguments takes effect after
    // the old file is deleted. Names other than "two-hours.mp4" get 180 seconds. A failed encode
    // is recorded as a test failure, yet the URL is still returned.
    if (!QFile::exists(path)) {
        const int seconds = name == "two-hours.mp4" ? 7200 : 180;
        EXPECT_TRUE(makeStill(path, seconds)) << "ffmpeg could not make " << path.toStdString();
    }
    return QUrl::fromLocalFile(path);
}

ControlsRig::ControlsRig() {
    // Each test starts from the defaults.
    for (const QString& key :
         {Pref::resumePlayback, Pref::skipInterval, Pref::autoAdvance, Pref::hardwareDecoding,
          Pref::controlsHideDelay, Pref::subtitleScale, Pref::showRemainingTime, Pref::volume,
          Pref::muted, Pref::resizeWindowToVideo}) {
        // Has to come before the controller and the Preferences object are built, so that neither
        // can start from a value an earlier test stored.
        Pref::remove(key);
    }
    PlayerController::Options options;
    options.services.panels = std::make_shared<CancellingPanels>();
    options.services.clipboard = std::make_shared<SilentClipboard>();
    options.services.beeper = std::make_shared<SilentBeeper>();
    options.services.announcer = std::make_shared<SilentAnnouncer>();
    // The callback writes into this rig. `seeks` is declared before `controller`, so it is
    // destroyed after it and a late seek during teardown still has somewhere to go.
    options.traceSeek = [this](double position, bool precise) {
        seeks.push_back({position, precise});
    };
    options.installKeyRouter = false;
    controller = std::make_unique<PlayerController>(std::move(options));
    preferences = std::make_unique<Preferences>();
    formatter = std::make_unique<Formatter>();
    presenter = std::make_unique<WindowPresenter>(controller.get(), preferences.get());
    // The window keeps its size: the control bar is laid out at its full width.
    preferences->setResizeWindowToVideo(false);
    engine = std::make_unique<QQmlEngine>();
    // Qt 6.4 does not look for modules under qrc:/qt/qml by itself.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine.get());
    // The QML comes from the string above; the URL is the base for relative names and the label in
    // error messages, and no file is read from it.
    component.setData(windowQml, QUrl(QStringLiteral("file:///controls-test/Window.qml")));
    // After a failure here the rig still exists, with window_ null. The lookups by object name
    // then return null, but the input and menu helpers need a window.
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return;
    }
    // The window declares these four as required properties, so creation fails unless they are
    // passed now. They are plain pointers: the rig keeps ownership and must outlive the window's
    // use of them.
    QObject* root = component.createWithInitialProperties(
        {{"controller", QVariant::fromValue(controller.get())},
         {"preferences", QVariant::fromValue<QObject*>(preferences.get())},
         {"formatter", QVariant::fromValue<QObject*>(formatter.get())},
         {"presenter", QVariant::fromValue<QObject*>(presenter.get())}});
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        ADD_FAILURE() << component.errorString().toStdString();
        return;
    }
    presenter->setWindow(window_);
    window_->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Focus is granted by the window system some time after the window is exposed; without this
    // wait the first key of a test could arrive too early.
    EXPECT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == window_; }, 5000));
}

// The order matters. Media is closed and background jobs get up to 10 seconds to finish, the
// presenter lets go of the window, then the window is deleted before the engine that runs its QML.
// The controller, preferences, formatter and presenter go last, as members, because the window's
// bindings refer to them.
ControlsRig::~ControlsRig() {
    if (controller) {
        controller->closeMedia();
        waitUntil([this] { return controller->runningJobs() == 0; }, 10000);
    }
    if (presenter) {
        presenter->setWindow(nullptr);
    }
    delete window_;
    engine.reset();
}

QObject* ControlsRig::find(const QString& objectName) const {
    if (!window_) {
        return nullptr;
    }
    // findChild() searches descendants and leaves out the object it is called on, so the window's
    // own name is checked separately.
    if (window_->objectName() == objectName) {
        return window_;
    }
    // Popups are not items of the content tree; look through every QObject child.
    return window_->findChild<QObject*>(objectName, Qt::FindChildrenRecursively);
}

QQuickItem* ControlsRig::item(const QString& objectName) const {
    QQuickItem* found = qobject_cast<QQuickItem*>(find(objectName));
    // Reached when find() gives nothing or gives an object that is not an item, such as a popup;
    // the second search accepts items alone.
    if (!found && window_) {
        const auto items = window_->contentItem()->findChildren<QQuickItem*>(objectName);
        return items.isEmpty() ? nullptr : items.first();
    }
    return found;
}

Actions* ControlsRig::actions() const {
    return qobject_cast<Actions*>(find("actions"));
}
SideWindows* ControlsRig::sideWindows() const {
    return qobject_cast<SideWindows*>(find("sideWindows"));
}

// `urls` must not be empty. Waiting for the file name as well as for the end of "loading" keeps
// media left from an earlier open() from being taken for the new one.
bool ControlsRig::open(const QList<QUrl>& urls, const QString& wanted) {
    controller->open(urls);
    const QString name = urls.first().fileName();
    if (!waitUntil([this, name] {
            return controller->hasMedia() &&
                   controller->media()->info.fileName == name.toStdString() && phase() != "loading";
        })) {
        return false;
    }
    // "paused" is brought about through pause(); other phases are simply waited for.
    if (wanted == "paused") {
        return pause();
    }
    return waitUntil([this, wanted] { return phase() == wanted; });
}

// The toggle is sent only while playing, since in the paused phase it would start playback again.
bool ControlsRig::pause() {
    if (phase() == "playing") {
        controller->togglePlayPause();
    }
    return waitUntil([this] { return phase() == "paused"; });
}

QString ControlsRig::phase() const {
    return phaseName(controller->snapshot().phase);
}

// Scene coordinates are window coordinates. For an item at (80, 6), the local point (10.4, 5) maps
// to (90.4, 11) and rounds to (90, 11).
QPoint ControlsRig::windowPoint(QQuickItem* item, QPointF local) const {
    return item->mapToScene(local).toPoint();
}

namespace {
// A mouse event as the window system delivers it to the window.
void sendMouse(QQuickWindow* window, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // The window itself is the receiver, so the local and the scene position are the same point.
    // sendEvent() delivers at once, before it returns.
    QMouseEvent event(type, pos, pos, window->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}
// Set by press() and cleared by release(), so that each move() between them reads as a drag. It
// outlives a rig, so a press() needs its release() before the test ends.
Qt::MouseButtons held;
} // namespace

// The move comes first so that hover state is right before the press. Following Qt's convention,
// the press lists the new button among those down and the release no longer does: for a plain left
// click, LeftButton and then none.
void ControlsRig::click(QQuickItem* item, QPointF local, Qt::MouseButton button) {
    const QPointF at = item->mapToScene(local);
    sendMouse(window_, QEvent::MouseMove, at, Qt::NoButton, held);
    sendMouse(window_, QEvent::MouseButtonPress, at, button, held | button);
    sendMouse(window_, QEvent::MouseButtonRelease, at, button, held);
    spin(30);
}

void ControlsRig::clickCentre(QQuickItem* item, Qt::MouseButton button) {
    click(item, QPointF(item->width() / 2, item->height() / 2), button);
}

// Sends the press without running the event loop, as do move() and release(); a test that depends
// on deferred work has to wait for it itself.
void ControlsRig::press(QQuickItem* item, QPointF local) {
    held = Qt::LeftButton;
    sendMouse(window_, QEvent::MouseButtonPress, item->mapToScene(local), Qt::LeftButton, held);
}

void ControlsRig::move(QQuickItem* item, QPointF local) {
    sendMouse(window_, QEvent::MouseMove, item->mapToScene(local), Qt::NoButton, held);
}

void ControlsRig::release(QQuickItem* item, QPointF local) {
    held = Qt::NoButton;
    sendMouse(window_, QEvent::MouseButtonRelease, item->mapToScene(local), Qt::LeftButton, held);
}

void ControlsRig::key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window_, static_cast<Qt::Key>(key), modifiers);
    spin(20);
}

QQuickItem* ControlsRig::menuItem(const QString& text) const {
    // Every open menu of the window (menus are popups, found through the object tree).
    const auto objects = window_->findChildren<QObject*>();
    for (QObject* menu : objects) {
        // Menus are handled through the meta-object by class and property name. inherits() also
        // accepts QML types derived from the menu class, and closed menus are skipped because
        // their entries stay in the object tree.
        if (!menu->inherits("QQuickMenu") || !menu->property("opened").toBool()) {
            continue;
        }
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            // Stays null if the call fails, which the check below covers. Texts must match in
            // full, and the first match wins when two open menus share one.
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry),
                                      Q_ARG(int, i));
            if (entry && entry->property("text").toString() == text) {
                return entry;
            }
        }
    }
    return nullptr;
}

bool ControlsRig::chooseMenuItem(const QString& text) {
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = menuItem(text)) != nullptr; }, 5000);
    if (!found) {
        return false;
    }
    // Menus open with a short transition; click where the item has settled.
    spin(250);
    // Looked up again because the menu may have closed or replaced its entries during the pause,
    // which would leave the earlier pointer stale.
    found = menuItem(text);
    if (!found) {
        return false;
    }
    clickCentre(found);
    // True means the click was sent, not that the command has finished; callers wait for its
    // effect.
    return true;
}

} // namespace orvanto::test
