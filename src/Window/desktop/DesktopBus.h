#pragma once
// Small helpers the desktop services share for talking to the session bus. Main thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace orvanto::DesktopBus {

// The desktop portal's service and object, which several services talk to.
inline constexpr char portalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char portalPath[] = "/org/freedesktop/portal/desktop";

// The session bus when one is reachable; nothing otherwise (no error is printed).
std::optional<QDBusConnection> session();

// Sends `call` without waiting; `done` receives the reply or the error message on the main
// thread, unless `context` is destroyed first. `timeoutMs` < 0 means the bus's default.
void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs = -1);

// The value inside nested D-Bus variants (the settings portal wraps its values twice).
QVariant unwrap(QVariant value);

} // namespace orvanto::DesktopBus
