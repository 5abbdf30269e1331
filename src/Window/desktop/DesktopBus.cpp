/*
 * Wraps Qt's D-Bus calls so that an unreachable bus shows as an empty optional and a reply arrives
 * in a callback bound to an object's lifetime.
 */
#include "Window/desktop/DesktopBus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace orvanto::DesktopBus {

std::optional<QDBusConnection> session() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return bus;
}

void callAsync(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
               std::function<void(const QDBusMessage& reply)> done, int timeoutMs) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // The watcher is still emitting its signal here, so its deletion waits
                         // for the event loop.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

QVariant unwrap(QVariant value) {
    // Unwraps to any depth; a value without a wrapper comes back unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace orvanto::DesktopBus
