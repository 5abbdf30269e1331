// One running instance per session: launches of a helper program (the single-instance
// service with its arguments as files) on the private session bus, and again with no session
// bus at all, where the hand-over goes through the local socket.

#include "Window/desktop/SingleInstance.h"
#include "Window/desktop/ApplicationId.h"

#include "app/AppTestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvanto::test {
namespace {

// Starts real helper processes in a private folder and reads what they print, so the hand-over is
// checked from outside the process. Launches prepares the environment for the chosen transport,
// Output collects the lines of a running primary, and finish() waits for a launch that should end
// by itself. A test waits for the first helper's "primary" before it contacts that helper, since
// until then the session may be unclaimed. The last test starts no process and checks only how
// arguments turn into URLs.
enum class Transport { bus, socket };

const char* nameOf(Transport transport) {
    return transport == Transport::bus ? "session bus" : "local socket";
}

// Launches of the helper sharing one runtime folder and, for the socket, no session bus.
class Launches {
public:
    explicit Launches(Transport transport) : transport_(transport) {
        QDir(home_.path()).mkpath(QStringLiteral("runtime"));
        QDir(home_.path()).mkpath(QStringLiteral("work/sub"));
        // The XDG base directory rules ask for a runtime folder that only its owner can access.
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The helper resolves relative arguments against its current folder, which the system
        // reports with symbolic links resolved, so the expected URLs need the same form.
        // canonicalPath() is empty for a missing folder, hence the mkpath() calls first.
        workFolder_ = QDir(home_.path() + QStringLiteral("/work")).canonicalPath();
    }

    // A primary runs its event loop until killed, also when an ASSERT leaves the test early.
    // Waiting here ends the processes before home_ removes the folder they use.
    ~Launches() {
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    QString runtime() const { return home_.path() + QStringLiteral("/runtime"); }
    const QString& workFolder() const { return workFolder_; }

    // Starts a launch in the work folder with `arguments`.
    QProcess& start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        // Nothing creates "no-bus", so connecting fails and the helper has to use the socket. In
        // the bus case the helper inherits this test's own session bus.
        if (transport_ == Transport::socket) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + home_.path() +
                                   QStringLiteral("/no-bus"));
        }
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(workFolder_);
        // Only stderr is passed through; stdout stays readable here and free of error text.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(ORVANTO_INSTANCE_HELPER), arguments);
        processes_.push_back(std::move(process));
        // The vector holds pointers, so this reference stays valid when later launches make it
        // grow.
        return *processes_.back();
    }

private:
    Transport transport_;
    QTemporaryDir home_;
    QString workFolder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The lines a running helper has printed so far, kept across reads.
class Output {
public:
    explicit Output(QProcess& process) : process_(process) {}

    // A read can stop in the middle of a line. After "primary\nact" the list gains "primary" and
    // "act" stays in buffer_ until its newline arrives.
    const QStringList& lines() {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            lines_ << QString::fromUtf8(buffer_.left(end));
            buffer_.remove(0, end + 1);
        }
        return lines_;
    }
    // Compares the whole list, so an extra or reordered line fails the wait too, after 20 seconds.
    bool waitFor(const QStringList& expected) {
        return waitUntil([&] { return lines() == expected; }, 20000);
    }

private:
    QProcess& process_;
    QByteArray buffer_;
    QStringList lines_;
};

// Runs a launch to its end; its output, or "failed" with the reason.
QString finish(QProcess& process) {
    // waitForFinished() also returns false for a process already seen to have ended, so call this
    // straight after start().
    if (!process.waitForFinished(30000)) {
        return QStringLiteral("failed: still running");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("failed: status %1").arg(process.exitCode());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(SingleInstance, ALaterLaunchHandsItsFilesToTheRunningOne) {
    for (Transport transport : {Transport::bus, Transport::socket}) {
        SCOPED_TRACE(nameOf(transport));
        Launches launches(transport);
        QProcess& first = launches.start({});
        Output running(first);
        ASSERT_TRUE(running.waitFor({"primary"}));

        const QString work = QUrl::fromLocalFile(launches.workFolder()).toString();
        // A relative name with a space, an absolute path, a ready URL and a path with dots. The
        // "#" must arrive as %23, or the rest of the name would become a URL fragment. None of
        // these files exists.
        QProcess& second = launches.start(
            {"clip one.mkv", "/films/x.mp3", "file:///films/y%20z.webm", "sub/../rel #1.mp4"});
        EXPECT_EQ(finish(second), "handed over");
        EXPECT_TRUE(running.waitFor(
            {"primary", "activated",
             "files " + work + "/clip%20one.mkv file:///films/x.mp3 file:///films/y%20z.webm " +
                 work + "/rel%20%231.mp4"}))
            << running.lines().join('|').toStdString();

        // Without files a later launch only asks for the window.
        QProcess& third = launches.start({});
        EXPECT_EQ(finish(third), "handed over");
        // value(2) repeats the "files" line checked above, so the only new line allowed is one
        // more "activated".
        EXPECT_TRUE(
            running.waitFor({"primary", "activated", running.lines().value(2), "activated"}))
            << running.lines().join('|').toStdString();

        // A running instance that died leaves its name, lock and socket to the next launch.
        first.kill();
        // kill() gives the helper no chance to clean up. Without the wait, the fourth launch could
        // still find it alive and hand over to it.
        ASSERT_TRUE(first.waitForFinished(10000));
        QProcess& fourth = launches.start({"a.mkv"});
        EXPECT_TRUE(Output(fourth).waitFor({"primary"}));
    }
}

TEST(SingleInstance, TheRunningOneKeepsOnlyLocalFileUrls) {
    // Sent raw, past the helper's own argument handling, so the receiver's filter is what is
    // tested. Two of the six remain: "a%20b.mkv" unchanged and "c.mp4" without its query and
    // fragment.
    const QStringList sent{"https://example.com/a.mp4",
                           "file:///films/a%20b.mkv",
                           "relative.mkv",
                           "file://otherhost/x.mkv",
                           "file:///films/c.mp4?query#part",
                           "mailto:someone@example.com"};
    for (Transport transport : {Transport::bus, Transport::socket}) {
        SCOPED_TRACE(nameOf(transport));
        Launches launches(transport);
        QProcess& first = launches.start({});
        Output running(first);
        ASSERT_TRUE(running.waitFor({"primary"}));

        if (transport == Transport::bus) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(ApplicationId::name, ApplicationId::objectPath,
                                               "org.freedesktop.Application", "Open");
            // The list goes in as one argument, followed by an empty map for the platform data
            // that Open also takes.
            call << sent << QVariantMap();
            const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        } else {
            QLocalSocket socket;
            socket.connectToServer(launches.runtime() + QLatin1Char('/') + ApplicationId::name +
                                   QStringLiteral(".socket"));
            ASSERT_TRUE(socket.waitForConnected(10000));
            // The message is a command line, one URL per line and an empty line: the first of the
            // two last newlines ends the last URL, the second forms the empty line.
            socket.write("OPEN\n" + sent.join('\n').toUtf8() + "\n\n");
            ASSERT_TRUE(socket.waitForReadyRead(10000));
            // The answer is OK although four entries are dropped.
            EXPECT_EQ(socket.readAll(), "OK\n");
        }
        EXPECT_TRUE(running.waitFor(
            {"primary", "activated", "files file:///films/a%20b.mkv file:///films/c.mp4"}))
            << running.lines().join('|').toStdString();
    }
}

TEST(SingleInstance, CommandLineArgumentsBecomeAbsoluteFileUrls) {
    const QString base = QStringLiteral("/home/someone/Videos");
    struct Row {
        QString argument;
        QString url; // empty: dropped
    };
    // With this base, "../Music/song #2.flac" climbs out of Videos into /home/someone/Music. A URL
    // that is already encoded keeps its %20 and must not become %2520. A file URL naming another
    // host and an empty argument give nothing.
    const Row rows[] = {
        {"film.mkv", "file:///home/someone/Videos/film.mkv"},
        {"../Music/song #2.flac", "file:///home/someone/Music/song%20%232.flac"},
        {"/srv/media/a.mp4", "file:///srv/media/a.mp4"},
        {"file:///srv/media/b%20c.mp4", "file:///srv/media/b%20c.mp4"},
        {"file://elsewhere/share/d.mp4", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument.toStdString());
        const QList<QUrl> urls = SingleInstance::fileUrls({row.argument}, base);
        if (row.url.isEmpty()) {
            EXPECT_TRUE(urls.isEmpty());
        } else {
            ASSERT_EQ(urls.size(), 1);
            // Compares the encoded bytes, because a readable form of the URL could hide a missing
            // escape.
            EXPECT_EQ(urls[0].toEncoded(), row.url.toUtf8());
        }
    }
}

} // namespace
} // namespace orvanto::test
