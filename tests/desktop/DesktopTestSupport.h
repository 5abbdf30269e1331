#pragma once
// Shared by the desktop tests: recording what the code under test prints through Qt's
// logging, and the well-known names of the desktop services they stand in for.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace orvanto::test {

// Runs the event loop for `ms` milliseconds, so that an answer that should not come has the
// chance to arrive before a check that nothing more happened. Never used to wait for
// something expected: that is waitUntil's work.
void letLateAnswersArrive(int ms = 200);

// Collects every Qt log message while it lives (one at a time).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList messages() const;

private:
    QtMessageHandler previous_;
};

inline const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString a11yName = QStringLiteral("org.a11y.Bus");
inline const QString a11yPath = QStringLiteral("/org/a11y/bus");
inline const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
inline const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace orvanto::test
