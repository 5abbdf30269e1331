#pragma once
// One running Orvanto per user session. The first process claims the application id on the
// session bus (serving org.freedesktop.Application at the application's object path); where
// there is no session bus it holds a lock file and listens on a local socket, both private to
// the user, in the runtime folder. A later launch hands its files to the running process and
// ends. The running process accepts file URLs only and drops anything else. Main thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QLocalServer;
class QLockFile;

namespace orvanto {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        // This process is the running instance (or, where the running one did not answer,
        // a process of its own): it shows the window.
        primary,
        // The files went to the running instance: this process ends with status 0.
        handedOver,
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance or hands `files` to it; blocks at most a few seconds
    // while the running instance answers. Call once, after the application object exists.
    Role claim(const QList<QUrl>& files);

    // Absolute file URLs for command-line arguments: file URLs stay as they are, anything
    // else is a path, relative ones taken from `workingDirectory`.
    static QList<QUrl> fileUrls(const QStringList& arguments, const QString& workingDirectory);
    // The local, absolute file URLs among `urls`, in order; the rest dropped.
    static QList<QUrl> acceptedFiles(const QList<QUrl>& urls);
    // Where the local socket and its lock live when there is no session bus.
    static QString socketPath();

signals:
    // A later launch asked for the window (with or without files).
    void activated();
    // A later launch handed over these files (never empty).
    void filesReceived(const QList<QUrl>& files);

private:
    Role claimOnBus(const QList<QUrl>& files);
    Role claimWithSocket(const QList<QUrl>& files);
    void receive(const QList<QUrl>& urls);
    void serveSocketClient();

    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace orvanto
