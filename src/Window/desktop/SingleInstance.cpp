#include "Window/desktop/SingleInstance.h"

#include "Window/desktop/ApplicationId.h"
#include "Window/desktop/DesktopBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QVariantList>
#include <QVariantMap>

namespace orvanto {
namespace {

constexpr char applicationInterface[] = "org.freedesktop.Application";
// How long a later launch waits for the running instance to take its files.
constexpr int handOverWaitMs = 10000;
// How long a later launch keeps trying to reach a socket that is not listening yet.
constexpr int socketConnectWaitMs = 5000;
// A hand-over over the socket: "OPEN\n", one encoded URL a line, then an empty line. The
// running instance answers "OK\n". Larger messages are refused.
constexpr char socketGreeting[] = "OPEN";
constexpr char socketAnswer[] = "OK\n";
constexpr qsizetype socketMessageLimit = 1 << 20;

// The running instance's side of org.freedesktop.Application on the session bus: what a later
// launch calls, and what the desktop calls when it starts the program by D-Bus activation
// (the desktop entry's DBusActivatable, the session service file in data/).
class ApplicationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    using Receiver = std::function<void(const QList<QUrl>& urls)>;
    ApplicationService(Receiver receive, QObject* parent)
        : QObject(parent), receive_(std::move(receive)) {}

public slots:
    void Activate(const QVariantMap& /*platformData*/) { receive_({}); }
    void Open(const QStringList& uris, const QVariantMap& /*platformData*/) {
        QList<QUrl> urls;
        for (const QString& uri : uris) {
            urls << QUrl(uri, QUrl::StrictMode);
        }
        receive_(urls);
    }
    // The desktop entry declares no actions: every name is unknown.
    void ActivateAction(const QString& name, const QVariantList& /*parameter*/,
                        const QVariantMap& /*platformData*/) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action named \"%1\"").arg(name));
    }

private:
    Receiver receive_;
};

QByteArray socketMessage(const QList<QUrl>& files) {
    QByteArray message = QByteArray(socketGreeting) + '\n';
    for (const QUrl& file : files) {
        message += file.toEncoded() + '\n';
    }
    return message + '\n';
}

// The URLs of a complete socket message; nothing while `buffer` holds only part of one.
std::optional<QList<QUrl>> parseSocketMessage(const QByteArray& buffer) {
    const QByteArray head = QByteArray(socketGreeting) + '\n';
    if (!buffer.startsWith(head)) {
        return std::nullopt;
    }
    const qsizetype end = buffer.indexOf('\n' + QByteArray(1, '\n'), head.size() - 1);
    if (end < 0) {
        return std::nullopt;
    }
    QList<QUrl> urls;
    const QByteArray body = buffer.mid(head.size(), end + 1 - head.size());
    for (const QByteArray& line : body.split('\n')) {
        if (!line.isEmpty()) {
            urls << QUrl::fromEncoded(line, QUrl::StrictMode);
        }
    }
    return urls;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const QList<QUrl>& files) {
    return DesktopBus::session() ? claimOnBus(files) : claimWithSocket(files);
}

SingleInstance::Role SingleInstance::claimOnBus(const QList<QUrl>& files) {
    QDBusConnection bus = *DesktopBus::session();
    const QString name = QString::fromLatin1(ApplicationId::name);
    const QString path = QString::fromLatin1(ApplicationId::objectPath);
    // The object is in place before the name is taken, so a launch that finds the name
    // always finds the object.
    auto* service =
        new ApplicationService([this](const QList<QUrl>& urls) { receive(urls); }, this);
    bus.registerObject(path, service, QDBusConnection::ExportAllSlots);
    if (bus.registerService(name)) {
        return Role::primary;
    }
    bus.unregisterObject(path);
    delete service;

    QDBusMessage call;
    if (files.isEmpty()) {
        call = QDBusMessage::createMethodCall(name, path, applicationInterface, "Activate");
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const QUrl& file : files) {
            uris << QString::fromUtf8(file.toEncoded());
        }
        call = QDBusMessage::createMethodCall(name, path, applicationInterface, "Open");
        call << uris << QVariantMap();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverWaitMs);
    // A running instance that does not answer must not swallow the files: run alone.
    return reply.type() == QDBusMessage::ReplyMessage ? Role::handedOver : Role::primary;
}

SingleInstance::Role SingleInstance::claimWithSocket(const QList<QUrl>& files) {
    const QString path = socketPath();
    if (path.isEmpty()) {
        return Role::primary;
    }
    lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // Held for the life of the process; a lock left by a process that died is taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // The lock is ours, so a socket file still there was left by a process that died.
        QLocalServer::removeServer(path);
        if (server_->listen(path)) {
            connect(server_, &QLocalServer::newConnection, this,
                    &SingleInstance::serveSocketClient);
        }
        return Role::primary;
    }
    const bool heldByAnother = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    if (!heldByAnother) {
        return Role::primary;
    }

    // The running instance may still be on its way to listening.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < socketConnectWaitMs) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000)) {
            QThread::msleep(50);
            continue;
        }
        socket.write(socketMessage(files));
        QByteArray answer;
        QElapsedTimer answering;
        answering.start();
        while (!answer.contains('\n') && answering.elapsed() < handOverWaitMs &&
               socket.waitForReadyRead(handOverWaitMs - int(answering.elapsed()))) {
            answer += socket.readAll();
        }
        return answer == socketAnswer ? Role::handedOver : Role::primary;
    }
    return Role::primary;
}

void SingleInstance::serveSocketClient() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > socketMessageLimit) {
                buffer->clear();
                socket->abort();
                return;
            }
            const auto urls = parseSocketMessage(*buffer);
            if (!urls) {
                const qsizetype greeting = qsizetype(sizeof socketGreeting);
                if (buffer->size() >= greeting &&
                    !buffer->startsWith(QByteArray(socketGreeting) + '\n')) {
                    buffer->clear();
                    socket->abort();
                }
                return;
            }
            buffer->clear();
            socket->write(socketAnswer);
            socket->flush();
            socket->disconnectFromServer();
            receive(*urls);
        });
    }
}

void SingleInstance::receive(const QList<QUrl>& urls) {
    const QList<QUrl> files = acceptedFiles(urls);
    emit activated();
    if (!files.isEmpty()) {
        emit filesReceived(files);
    }
}

QList<QUrl> SingleInstance::fileUrls(const QStringList& arguments,
                                     const QString& workingDirectory) {
    QList<QUrl> urls;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            continue;
        }
        if (argument.startsWith(QLatin1String("file:"))) {
            urls << QUrl(argument, QUrl::StrictMode);
        } else {
            urls << QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument)));
        }
    }
    return acceptedFiles(urls);
}

QList<QUrl> SingleInstance::acceptedFiles(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (!url.isValid() || url.scheme() != QLatin1String("file")) {
            continue;
        }
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) {
            continue;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0))) {
            continue;
        }
        files << QUrl::fromLocalFile(path);
    }
    return files;
}

QString SingleInstance::socketPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        return {};
    }
    return folder + QLatin1Char('/') + QString::fromLatin1(ApplicationId::name) +
           QStringLiteral(".socket");
}

} // namespace orvanto

#include "SingleInstance.moc"
