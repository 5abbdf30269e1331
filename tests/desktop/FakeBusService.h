#pragma once
// A stand-in desktop service for the desktop tests: it owns a well-known name on the session
// bus through a connection of its own, answers method calls at its root path and below from
// a table of handlers, and records every call. Calls are served on its own thread, so code
// under test may block on them.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvanto::test {

class FakeBusService {
public:
    // The reply's arguments; nothing answers with an error.
    using Handler = std::function<std::optional<QVariantList>(const QDBusMessage& call)>;

    FakeBusService(const QString& busName, const QString& rootPath);
    ~FakeBusService();

    // True when the name is owned and calls are served.
    bool isServing() const { return serving_; }
    // Answers calls of `member` (any interface) with `handler`; unknown members get an error.
    void handle(const QString& member, Handler handler);
    // Calls received so far, oldest first; only those of `member` when given.
    QList<QDBusMessage> calls(const QString& member = {}) const;
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& arguments);

private:
    class Object;
    friend class Object;
    std::optional<QVariantList> serve(const QDBusMessage& call);

    mutable QMutex mutex_;
    std::map<QString, Handler> handlers_; // guarded by mutex_
    QList<QDBusMessage> calls_;           // guarded by mutex_
    QString connectionName_;
    QString busName_;
    QThread thread_;
    std::unique_ptr<Object> object_;
    bool serving_ = false;
};

} // namespace orvanto::test
