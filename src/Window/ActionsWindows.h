#pragma once
// The settings window and the keyboard-shortcut list: one instance each, made on the first
// request from their QML files with the preferences and the action table, shown and raised
// on every later request. Also what the About tab shows (version, FFmpeg's versions). Made
// by the player window (QML), whose engine makes the windows. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace orvanto {

class Actions;

class SideWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The preferences object the settings edit.
    Q_PROPERTY(QObject* preferences MEMBER preferences_ NOTIFY preferencesChanged)
    Q_PROPERTY(orvanto::Actions* actions MEMBER actions_ NOTIFY actionsChanged)
    // "0.1.0", or "dev" when the application states no version.
    Q_PROPERTY(QString version READ version CONSTANT)
    // "FFmpeg 5.1.x · libavformat a.b.c · libavcodec a.b.c".
    Q_PROPERTY(QString ffmpegVersions READ ffmpegVersions CONSTANT)

public:
    explicit SideWindows(QObject* parent = nullptr);
    ~SideWindows() override;

    QString version() const;
    QString ffmpegVersions() const;

    Q_INVOKABLE void showSettings();
    Q_INVOKABLE void showShortcuts();

    // The windows once made; null before.
    QWindow* settingsWindow() const { return settings_.data(); }
    QWindow* shortcutsWindow() const { return shortcuts_.data(); }

signals:
    void preferencesChanged();
    void actionsChanged();

private:
    QWindow* make(const char* file);
    static void present(QWindow* window);

    QPointer<QObject> preferences_;
    QPointer<Actions> actions_;
    QPointer<QWindow> settings_;
    QPointer<QWindow> shortcuts_;
};

} // namespace orvanto
