#pragma once
// When the stage's floating controls (the chrome) hide by themselves. Every bump of activity
// shows the controls and restarts one timer; when it runs out (the hide delay, never less
// than one second) the controls hide only while playing, with the pointer off the chrome,
// the information panel closed and no screen reader running. Otherwise they stay until the
// next bump. Changes of playing, of either panel's visibility and of the controller's
// activity tick bump; so does a change of pointer-over-chrome, after it is stored.
//
// Thread: main thread. Time comes from an orvanto::Clock (SystemClock unless a test sets a
// ManualClock), so the rules are checked without sleeping.

#include "Orvanto/Clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace orvanto {

class ChromeAutoHide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(int activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool pointerOverChrome READ pointerOverChrome WRITE setPointerOverChrome NOTIFY
                   pointerOverChromeChanged)
    Q_PROPERTY(
        bool infoPanelOpen READ infoPanelOpen WRITE setInfoPanelOpen NOTIFY infoPanelOpenChanged)
    Q_PROPERTY(bool statsVisible READ statsVisible WRITE setStatsVisible NOTIFY statsVisibleChanged)
    Q_PROPERTY(int activityTick READ activityTick WRITE setActivityTick NOTIFY activityTickChanged)
    Q_PROPERTY(bool screenReaderRunning READ screenReaderRunning WRITE setScreenReaderRunning NOTIFY
                   screenReaderRunningChanged)
    // Seconds; values below 1 (also 0 and negative ones) count as 1.
    Q_PROPERTY(double hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)

public:
    explicit ChromeAutoHide(QObject* parent = nullptr);

    bool controlsVisible() const { return controlsVisible_; }
    int activity() const { return activity_; }
    bool playing() const { return playing_; }
    bool pointerOverChrome() const { return pointerOverChrome_; }
    bool infoPanelOpen() const { return infoPanelOpen_; }
    bool statsVisible() const { return statsVisible_; }
    int activityTick() const { return activityTick_; }
    bool screenReaderRunning() const { return screenReaderRunning_; }
    double hideDelay() const { return hideDelay_; }

    void setPlaying(bool playing);
    void setPointerOverChrome(bool over);
    void setInfoPanelOpen(bool open);
    void setStatsVisible(bool visible);
    void setActivityTick(int tick);
    void setScreenReaderRunning(bool running);
    void setHideDelay(double seconds);

    // Shows the controls when hidden and restarts the hide timer.
    Q_INVOKABLE void bump();
    // Replaces the clock and restarts the timer on it.
    void setClock(std::shared_ptr<Clock> clock);
    // The delay the timer waits, after the one-second floor.
    std::chrono::milliseconds effectiveDelay() const;

signals:
    void controlsVisibleChanged();
    void activityChanged();
    void playingChanged();
    void pointerOverChromeChanged();
    void infoPanelOpenChanged();
    void statsVisibleChanged();
    void activityTickChanged();
    void screenReaderRunningChanged();
    void hideDelayChanged();

private:
    void restartTimer();
    void timerFired(int activity);
    void setControlsVisible(bool visible);

    std::shared_ptr<Clock> clock_;
    bool controlsVisible_ = true;
    int activity_ = 0;
    bool playing_ = false;
    bool pointerOverChrome_ = false;
    bool infoPanelOpen_ = false;
    bool statsVisible_ = false;
    int activityTick_ = 0;
    bool screenReaderRunning_ = false;
    double hideDelay_ = 2.5;
};

} // namespace orvanto
