#pragma once
// The real player window for behaviour tests: its QML with the real controller and engine
// on the private X server run-under-xvfb.sh starts, recording stand-ins for the desktop
// facilities, a private library folder per rig, and finding items by object name.

#include "WindowTestSupport.h"

#include "ApplicationShell.h"
#include "ChromeAutoHide.h"
#include "WindowPresenter.h"
#include "desktop/DesktopSettings.h"
#include "desktop/FileManager.h"

#include "Orvanto/Clock.h"
#include "Orvanto/Formatter.h"
#include "Orvanto/PlatformServices.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"

#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

namespace orvanto::test {

// A generated fixture (tests/fixtures/make-fixtures.sh) by file name.
QString fixturePath(const QString& name);
QUrl fixtureUrl(const QString& name);
// A 40 s 320×240 H.264 + AAC clip (10 pictures a second), made once per build folder: long
// enough for a resume point to be kept (they are not kept in the first 10 or last 15 s).
QString longClipPath();

class RecordingPanels final : public FilePanels {
public:
    QList<QUrl> chooseMediaFiles() override {
        ++mediaRequests;
        return {};
    }
    std::optional<QUrl> chooseSubtitleFile(const QString&) override { return subtitleAnswer; }
    std::optional<QString> chooseFrameDestination(const QString&) override { return std::nullopt; }
    int mediaRequests = 0;
    // What the subtitle panel answers; cancelled when empty.
    std::optional<QUrl> subtitleAnswer;
};

class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override { texts << text; }
    QStringList texts;
};

struct WindowRigOptions {
    // The library document the controller finds at start (JSON text); none when empty.
    QByteArray libraryJson;
    bool installKeyRouter = false;
};

// One controller and one player window. The chrome's auto-hide timer runs on `clock`.
class WindowRig {
public:
    explicit WindowRig(WindowRigOptions options = {});
    ~WindowRig();

    QQuickWindow* window() const { return window_; }
    // The first object of the window (items and popups included) with that object name.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // Every item of the window with that object name.
    QList<QQuickItem*> items(const QString& objectName) const;
    // The stage's auto-hide, once the stage is shown (its clock is switched to `clock`).
    ChromeAutoHide* autoHide();
    // Opens `urls` and waits until the file is open and playing (or failed).
    bool openAndWait(const QList<QUrl>& urls);
    bool waitPhase(const QString& phase);
    // True when `item` and its ancestors are visible and fully opaque.
    static bool shown(const QQuickItem* item);

    QTemporaryDir home;
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<PlayerController> controller;
    Preferences preferences;
    Formatter formatter;
    std::unique_ptr<WindowPresenter> presenter;
    DesktopSettings desktop;
    // Folders it would open are recorded instead.
    QList<QUrl> openedFolders;
    FileManager fileManager{[this](const QUrl& folder) {
        openedFolders << folder;
    }};
    // The quit sequence, whose final quit only counts here.
    int quits = 0;
    std::unique_ptr<ApplicationShell> shell;
    std::unique_ptr<QQmlApplicationEngine> engine;

private:
    QQuickWindow* window_ = nullptr;
    ChromeAutoHide* clockedAutoHide_ = nullptr;
};

} // namespace orvanto::test
