#pragma once
// Small stand-ins for the window's services whose full versions are built elsewhere in the
// tree: desktop settings read as "all off, dark", the controller's own full-screen toggle,
// the preference defaults, formatting through PlaybackCore, and revealing a file by opening
// its folder. Each is replaced by the real class when it is wired into main.cpp. Main
// thread only.

#include "Orvanto/PlayerController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvanto::interim {

class DesktopSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion MEMBER reduceMotion NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency MEMBER reduceTransparency NOTIFY changed)
    Q_PROPERTY(bool increaseContrast MEMBER increaseContrast NOTIFY changed)
    Q_PROPERTY(bool darkAppearance MEMBER darkAppearance NOTIFY changed)
    Q_PROPERTY(bool screenReaderRunning MEMBER screenReaderRunning NOTIFY changed)
public:
    using QObject::QObject;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool darkAppearance = true;
    bool screenReaderRunning = false;
signals:
    void changed();
};

class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(double subtitleScale READ subtitleScale CONSTANT)
    Q_PROPERTY(double controlsHideDelay READ controlsHideDelay CONSTANT)
public:
    using QObject::QObject;
    double subtitleScale() const { return 1.0; }
    double controlsHideDelay() const { return 2.5; }
};

class Formatter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString timecode(double seconds, bool forceHours = false) const;
    Q_INVOKABLE QString channelSummary(int channels) const;
    Q_INVOKABLE QString relativeDate(const QDateTime& date) const;
};

class WindowPresenter : public QObject {
    Q_OBJECT
public:
    explicit WindowPresenter(PlayerController* controller, QObject* parent = nullptr)
        : QObject(parent), controller_(controller) {}
    Q_INVOKABLE void toggleFullScreen();

private:
    QPointer<PlayerController> controller_;
};

class FileManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void revealFile(const QString& path);
};

} // namespace orvanto::interim
