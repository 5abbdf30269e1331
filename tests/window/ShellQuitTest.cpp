// The quit sequence: closing the window or Quit waits for the controller's teardown, which
// writes the resume point of the playing file, before the event loop ends; a second request
// while it runs quits at once. Also the real program, quit with Ctrl+Q.

#include "WindowRig.h"

#include "PlaybackCore/Library/LibraryDocument.h"

#include <QFile>
#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

std::optional<ResumePoint> savedPoint(PlayerController& controller, const QString& path) {
    std::optional<std::optional<ResumePoint>> answer;
    RecentItem item{path.toStdString(), "clip", std::nullopt, {}};
    [](PlayerController* c, RecentItem i,
       std::optional<std::optional<ResumePoint>>* out) -> QCoro::Task<> {
        *out = co_await c->resumePosition(std::move(i));
    }(&controller, item, &answer);
    waitUntil([&] { return answer.has_value(); });
    return answer.value_or(std::nullopt);
}

TEST(ShellQuit, ClosingTheWindowWaitsForTheResumePointThenQuits) {
    WindowRig rig;
    const QString path = rig.home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::copy(longClipPath(), path));
    ASSERT_TRUE(rig.openAndWait({QUrl::fromLocalFile(path)}));
    rig.controller->seek(12.0);
    ASSERT_TRUE(waitUntil([&] { return rig.controller->snapshot().time >= 12.0; }));

    rig.window()->close();
    EXPECT_TRUE(rig.shell->isTerminating());
    EXPECT_TRUE(rig.window()->isVisible()) << "the window stays until the teardown is done";
    ASSERT_TRUE(waitUntil([&] { return rig.quits == 1; }));
    EXPECT_FALSE(rig.controller->hasEngine());

    const std::optional<ResumePoint> point = savedPoint(*rig.controller, path);
    ASSERT_TRUE(point.has_value());
    EXPECT_GE(point->position, 12.0);
}

TEST(ShellQuit, SecondRequestQuitsAtOnce) {
    WindowRig rig;
    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    rig.shell->requestQuit();
    rig.shell->requestQuit();
    EXPECT_EQ(rig.quits, 1);
    spin(200);
    EXPECT_EQ(rig.quits, 1) << "the teardown's end does not quit a second time";
}

TEST(ShellQuit, ProgramQuitsWithCtrlQAndKeepsThePosition) {
    const QString program = QString::fromLocal8Bit(qgetenv("ORVANTO_BIN")) + "/orvanto";
    ASSERT_TRUE(QFile::exists(program));
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QFile::copy(longClipPath(), path));

    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    // The program says which picture it presents (on standard error).
    environment.insert("ORVANTO_TIMING", "1");
    // Under AddressSanitizer: the program unloads its plugins before LeakSanitizer runs, so
    // a leak report could not name its library; the window tests check the same code in
    // their own process, which keeps its libraries loaded.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    player.setProcessEnvironment(environment);
    player.setProcessChannelMode(QProcess::SeparateChannels);
    player.start(program, {path});
    ASSERT_TRUE(player.waitForStarted());

    // Let it play past 10 s (before which positions are not kept), then press Ctrl+Q in its
    // window.
    QByteArray timing;
    double presented = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            timing += player.readAllStandardError();
            qsizetype end;
            while ((end = timing.indexOf('\n')) >= 0) {
                const QList<QByteArray> words = timing.left(end).split(' ');
                timing.remove(0, end + 1);
                if (words.size() >= 4 && words[0] == "orvanto-timing" && words[1] == "picture") {
                    presented = words[3].toDouble();
                }
            }
            return presented >= 12;
        },
        120000))
        << "the last picture presented was at " << presented << " s";
    QString window;
    ASSERT_TRUE(waitUntil([&] {
        QProcess search;
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(player.processId())});
        search.waitForFinished();
        window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
        return !window.isEmpty();
    }));
    QProcess::execute("xdotool", {"windowactivate", "--sync", window});
    QProcess::execute("xdotool", {"key", "--window", window, "ctrl+q"});
    ASSERT_TRUE(player.waitForFinished(30000)) << "the program did not quit";
    EXPECT_EQ(player.exitCode(), 0);

    QFile library(home.filePath("data/Orvanto/library.json"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    const LibraryDocument document = decodeLibraryDocument(library.readAll().toStdString());
    ASSERT_EQ(document.resumePoints.size(), 1u);
    EXPECT_GE(document.resumePoints.begin()->second.position, 10.0);
}

} // namespace
} // namespace orvanto::test
