#include "app/AppTestSupport.h"

#include "Orvanto/Preferences.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Library/LibraryStore.h"

#include "MediaPlatform/RenderTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace orvanto::test {

namespace {

// An unset or empty variable falls back to the temporary folder. mkpath also succeeds when the
// folder exists, so repeated calls do no harm.
QString mediaFolder() {
    const QByteArray fixtures = qgetenv("ORVANTO_FIXTURES");
    const QString folder =
        (fixtures.isEmpty() ? QDir::tempPath() + QStringLiteral("/orvanto-fixtures")
                            : QString::fromLocal8Bit(fixtures)) +
        QStringLiteral("/app");
    QDir().mkpath(folder);
    return folder;
}

// A key frame every second at `rate` pictures per second.
QStringList lavfiClip(const QString& seconds, const QString& rate = QStringLiteral("25")) {
    // Both lavfi sources run without end; -t is what stops them. `rate` serves as frame rate and
    // as key frame interval, which is what puts the key frames one second apart.
    return {"-f",       "lavfi",     "-i",   "testsrc2=size=320x240:rate=" + rate,
            "-f",       "lavfi",     "-i",   "sine=frequency=440:sample_rate=48000",
            "-t",       seconds,     "-c:v", "libx264",
            "-preset",  "ultrafast", "-g",   rate,
            "-pix_fmt", "yuv420p",   "-c:a", "aac",
            "-shortest"};
}

// False when ffmpeg cannot be started, runs longer than 120 s, crashes or returns an error code.
// -y lets it overwrite a temporary file left under the same name, where it would otherwise refuse
// with no stdin to ask on.
bool runFfmpeg(const QStringList& args, const QString& output) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-v", "error", "-y"} + args + QStringList{output});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure, so a truncated file is not put in place.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes `name` at `temporary` (a path with the same extension).
bool generate(const QString& name, const QString& temporary) {
    if (name == "clip.mp4") {
        return runFfmpeg(lavfiClip("40"), temporary);
    }
    if (name == "long.mp4") {
        return runFfmpeg(lavfiClip("120", "10"), temporary);
    }
    if (name == "short.mp4") {
        return runFfmpeg(lavfiClip("1.5"), temporary);
    }
    if (name == "tone.m4a") {
        return runFfmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000", "-t", "3", "-c:a", "aac"},
            temporary);
    }
    if (name == "undecodable.mkv") {
        // An H.264 track whose codec id no decoder knows (same length, so the file stays
        // well formed); the audio decodes normally.
        if (!runFfmpeg(lavfiClip("4"), temporary)) {
            return false;
        }
        QFile file(temporary);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        QByteArray bytes = file.readAll();
        file.close();
        const qsizetype at = bytes.indexOf("V_MPEG4/ISO/AVC");
        // Without the id there is nothing to patch, and the file would go out with a video track
        // that still decodes.
        if (at < 0) {
            return false;
        }
        // Both ids are 15 bytes long, so no element size or offset in the Matroska file changes.
        bytes.replace(at, 15, "V_MPEG4/ISO/AVX");
        return writeFile(temporary, bytes);
    }
    if (name == "broken.mp4") {
        return writeFile(temporary, QByteArray("this is not a media file\n").repeated(64));
    }
    if (name == "subs.srt") {
        return writeFile(temporary, "1\n00:00:00,500 --> 00:00:05,000\nHello\n\n"
                                    "2\n00:00:06,000 --> 00:00:09,000\nWorld\n");
    }
    if (name == "notsubs.srt") {
        return writeFile(temporary, QByteArray(512, '\x01'));
    }
    // A name with no recipe ends here, and mediaPath() reports it as a test failure.
    return false;
}

} // namespace

// Failures are recorded with ADD_FAILURE, which does not end the test, and the path is returned
// all the same. A caller then goes on with a path where no file may exist.
QString mediaPath(const QString& name) {
    const QString path = mediaFolder() + QLatin1Char('/') + name;
    if (QFile::exists(path)) {
        return path;
    }
    // Made under a private name and then linked to its own name, which fails when another
    // process got there first: parallel test processes never see half a file, and a file in
    // place is never replaced. Replacing it would change its modification time, and with it
    // the resume key of a point another process has just stored.
    const QString temporary =
        mediaFolder() + QStringLiteral("/.tmp-%1-").arg(QCoreApplication::applicationPid()) + name;
    if (!generate(name, temporary)) {
        ADD_FAILURE() << "could not generate " << name.toStdString();
        return path;
    }
    std::error_code error;
    // The error is not looked at, since losing the race to another process is a normal outcome.
    // Removing the temporary name leaves the linked file intact, because both names refer to the
    // same data.
    std::filesystem::create_hard_link(temporary.toStdString(), path.toStdString(), error);
    std::filesystem::remove(temporary.toStdString(), error);
    // This check decides success: the file counts whether this process or another one linked it.
    if (!QFile::exists(path)) {
        ADD_FAILURE() << "could not put " << name.toStdString() << " in place";
    }
    return path;
}

QUrl mediaUrl(const QString& name) {
    return QUrl::fromLocalFile(mediaPath(name));
}

QList<QUrl> FakePanels::chooseMediaFiles() {
    if (mediaAnswers.empty()) {
        return {};
    }
    QList<QUrl> answer = mediaAnswers.front();
    mediaAnswers.pop_front();
    return answer;
}

std::optional<QUrl> FakePanels::chooseSubtitleFile(const QString& startFolder) {
    // Recorded before the queue is looked at, so a cancelled request is seen by the test too.
    subtitleStartFolders << startFolder;
    if (subtitleAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = subtitleAnswers.front();
    subtitleAnswers.pop_front();
    return answer;
}

std::optional<QString> FakePanels::chooseFrameDestination(const QString& suggestedName) {
    suggestedNames << suggestedName;
    if (destinationAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<QString> answer;
    // The answer is moved out first because pop_front destroys the element.
    answer.swap(destinationAnswers.front());
    destinationAnswers.pop_front();
    return answer;
}

ControllerRig::ControllerRig(bool installKeyRouter) {
    PlayerController::Options options;
    options.services = PlatformServices{panels, clipboard, beeper, announcer, clock};
    options.installKeyRouter = installKeyRouter;
    auto made = enginesMade_;
    auto overlapping = overlapping_;
    auto engines = engines_;
    // The factory holds its own shared pointers to the counters and not the rig, so they live as
    // long as the factory does.
    options.makeEngine = [made, overlapping, engines](RenderTargets targets,
                                                      EngineConfiguration configuration) {
        for (const auto& weak : *engines) {
            // An earlier engine counts while it is alive and its snapshot stream is unfinished.
            // With two such engines, making a third adds 2. The list holds weak pointers so that
            // watching an engine does not keep it alive.
            if (auto earlier = weak.lock(); earlier && !earlier->snapshots()->isFinished()) {
                ++*overlapping;
            }
        }
        ++*made;
        auto engine = std::make_shared<PlaybackEngine>(std::move(targets), configuration);
        engines->push_back(engine);
        return engine;
    };
    options.traceSeek = [seeks = seeks](double position, bool precise) {
        seeks->emplace_back(position, precise);
    };
    controller = std::make_unique<PlayerController>(std::move(options));
    QObject::connect(controller.get(), &PlayerController::renderTargetsChanged, [this] {
        // The old display goes before the new one is made, so two never pull pictures at once.
        // Without render targets none is left.
        display_.reset();
        if (const RenderTargets* targets = controller->renderTargets()) {
            display_ = std::make_unique<NullDisplay>(targets->displayLayer);
        }
    });
    // Lets the jobs started by construction finish, so a test begins with an idle controller.
    waitUntil([&] { return controller->runningJobs() == 0; });
}

ControllerRig::~ControllerRig() {
    if (controller) {
        // The controller must outlive its jobs and engine, so the event loop runs until both are
        // gone. Only then is it destroyed, which also ends the connection whose lambda uses this
        // rig, and the display follows.
        controller->tearDown(false);
        waitUntil([&] { return controller->runningJobs() == 0 && !controller->hasEngine(); });
        controller.reset();
    }
    display_.reset();
    // Deliver what the controller's last jobs posted, and delete what they left for later.
    QCoreApplication::sendPostedEvents();
    // Qt holds deferred deletions back until control returns to an event loop, so they are asked
    // for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ControllerRig::openAndWait(const QStringList& names) {
    QList<QUrl> urls;
    for (const QString& name : names) {
        urls << mediaUrl(name);
    }
    controller->open(urls);
    // An alert also ends the wait, so a true result does not prove that a file is open.
    return waitUntil([&] {
        return controller->runningJobs() == 0 &&
               (controller->hasMedia() || controller->alert().has_value());
    });
}

bool ControllerRig::settle() {
    return waitUntil([&] { return controller->runningJobs() == 0; });
}

namespace {

// Qt's message handler is a plain function with no user pointer, so the capture and the handler it
// replaced are kept in globals.
LogCapture* activeCapture = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (activeCapture && type == QtWarningMsg && context.category &&
        activeCapture->category == QLatin1String(context.category)) {
        activeCapture->warnings << text;
        return;
    }
    if (previousHandler) {
        previousHandler(type, context, text);
    }
}

} // namespace

LogCapture::LogCapture(QString category) : category(std::move(category)) {
    // Set before the handler is installed, so the first message already finds it. A second capture
    // alive at the same time would save captureMessage as its own previous handler, and forwarding
    // would then never end; hence one at a time.
    activeCapture = this;
    previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previousHandler);
    activeCapture = nullptr;
}

void resetUserState() {
    QSettings(QStringLiteral("Orvanto"), QStringLiteral("Orvanto")).clear();
    try {
        std::error_code error;
        // A missing file is no error here, and whatever finding the path throws is swallowed, so a
        // reset cannot fail a test.
        std::filesystem::remove(LibraryStore::defaultURL().path(), error);
    } catch (...) {
    }
}

} // namespace orvanto::test
