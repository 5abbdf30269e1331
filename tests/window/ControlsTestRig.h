#pragma once
// Shared by the control, menu and settings tests: the real controller and engine with the
// control bar, the menu bar and the right-click menu in a player window on the private X
// server run-under-xvfb.sh starts, and helpers that click, drag and type into it the way a
// user does (QTest events on the window, at the items' own positions).

#include "Orvanto/Formatter.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"
#include "Window/Actions.h"
#include "Window/ActionsWindows.h"
#include "Window/WindowPresenter.h"
#include "support/EventLoopWait.h"

#include <QList>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace orvanto::test {

// A generated fixture by file name.
QUrl fixtureFile(const QString& name);
// Made once per build folder with ffmpeg: "two-hours.mp4" (7200 s, 64×48 at 1 picture a
// second, no audio) and "three-minutes.mp4" (180 s likewise).
QUrl generatedFile(const QString& name);

struct Seek {
    double position;
    bool precise;
};

class ControlsRig {
public:
    ControlsRig();
    ~ControlsRig();

    QQuickWindow* window() const { return window_; }
    // The first item or popup of the window with that object name.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    Actions* actions() const;
    SideWindows* sideWindows() const;

    // Opens `urls` and waits until the first is open and the phase is `phase`.
    bool open(const QList<QUrl>& urls, const QString& phase = QStringLiteral("playing"));
    // Pauses (when playing) and waits until the engine says so.
    bool pause();
    QString phase() const;

    // Pointer input at a point of `item` (its own coordinates).
    QPoint windowPoint(QQuickItem* item, QPointF local) const;
    void click(QQuickItem* item, QPointF local, Qt::MouseButton button = Qt::LeftButton);
    void clickCentre(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    void press(QQuickItem* item, QPointF local);
    void move(QQuickItem* item, QPointF local);
    void release(QQuickItem* item, QPointF local);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The visible menu item with that text in any open menu; null when none.
    QQuickItem* menuItem(const QString& text) const;
    // Clicks the visible menu item with that text; false when there is none.
    bool chooseMenuItem(const QString& text);

    std::vector<Seek> seeks;
    std::unique_ptr<PlayerController> controller;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<Formatter> formatter;
    std::unique_ptr<WindowPresenter> presenter;
    std::unique_ptr<QQmlEngine> engine;

private:
    QQuickWindow* window_ = nullptr;
};

} // namespace orvanto::test
