/*
 * Runs a pretend service on the session bus from a thread of its own. An incoming call passes from
 * the virtual object to serve(), which records it, picks a handler by member name and returns
 * either reply arguments or a refusal. The handler table and the call log are shared between
 * threads under one mutex. Setup and teardown of the connection both run on the service's thread
 * while the caller waits.
 */
#include "desktop/FakeBusService.h"

#include <QDBusVirtualObject>
#include <QMutexLocker>

namespace orvanto::test {

class FakeBusService::Object final : public QDBusVirtualObject {
public:
    explicit Object(FakeBusService& service) : service_(service) {}

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage) {
            return false;
        }
        const std::optional<QVariantList> answer = service_.serve(message);
        QDBusConnection(connection)
            .send(answer ? message.createReply(*answer)
                         : message.createErrorReply(
                               QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                               QStringLiteral("the fake refused")));
        // True even after a refusal, since the error reply has been sent. False would make Qt send
        // an error of its own.
        return true;
    }

private:
    FakeBusService& service_;
};

FakeBusService::FakeBusService(const QString& busName, const QString& rootPath)
    : connectionName_(QStringLiteral("fake ") + busName), busName_(busName) {
    thread_.start();
    // The connection and the object are made on the service's thread, which then serves
    // every call while the main thread may be blocked on one.
    QObject context;
    // Moving the context makes the lambda run on thread_. The blocking call keeps the captured
    // locals valid until it ends.
    context.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            object_ = std::make_unique<Object>(*this);
            QDBusConnection connection =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
            // The chain stops at the first failure and claims the name last, so a client that sees
            // the name finds the object already registered.
            serving_ = connection.isConnected() &&
                       connection.registerVirtualObject(rootPath, object_.get(),
                                                        QDBusConnection::SubPath) &&
                       connection.registerService(busName);
        },
        Qt::BlockingQueuedConnection);
}

FakeBusService::~FakeBusService() {
    QObject context;
    context.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context,
        [&] {
            // The connection goes before the object, so no call can reach a destroyed object.
            QDBusConnection(connectionName_).unregisterService(busName_);
            QDBusConnection::disconnectFromBus(connectionName_);
            object_.reset();
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void FakeBusService::handle(const QString& member, Handler handler) {
    QMutexLocker lock(&mutex_);
    handlers_[member] = std::move(handler);
}

QList<QDBusMessage> FakeBusService::calls(const QString& member) const {
    QMutexLocker lock(&mutex_);
    QList<QDBusMessage> found;
    for (const QDBusMessage& call : calls_) {
        if (member.isEmpty() || call.member() == member) {
            found << call;
        }
    }
    return found;
}

void FakeBusService::emitSignal(const QString& path, const QString& interface, const QString& name,
                                const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    QDBusConnection(connectionName_).send(message);
}

std::optional<QVariantList> FakeBusService::serve(const QDBusMessage& call) {
    // The handler is copied under the lock but run after its release, so it may itself use calls()
    // or handle(), which take the same non-recursive mutex.
    Handler handler;
    {
        QMutexLocker lock(&mutex_);
        // Recorded before a handler is sought, so refused calls show up in calls() too.
        calls_ << call;
        if (const auto found = handlers_.find(call.member()); found != handlers_.end()) {
            handler = found->second;
        }
    }
    if (!handler) {
        return std::nullopt;
    }
    return handler(call);
}

} // namespace orvanto::test
