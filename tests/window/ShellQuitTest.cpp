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
    player.setProcessEnvironment(environment);
    player.start(program, {path});
    ASSERT_TRUE(player.waitForStarted());

    // Let it play, skip twice by 10 s with the arrow key, then press Ctrl+Q in its window.
    QString window;
    ASSERT_TRUE(waitUntil([&] {
        QProcess search;
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(player.processId())});
        search.waitForFinished();
        window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').first().trimmed();
        return !window.isEmpty();
    }));
    spin(2500);
    QProcess::execute("xdotool", {"windowactivate", "--sync", window});
    // Each skip starts from the position the player last published.
    for (int i = 0; i < 2; ++i) {
        QProcess::execute("xdotool", {"key", "--window", window, "Right"});
        spin(1000);
    }
    QProcess::execute("xdotool", {"key", "--window", window, "ctrl+q"});
    ASSERT_TRUE(player.waitForFinished(30000)) << "the program did not quit";
    EXPECT_EQ(player.exitCode(), 0);

    QFile library(home.filePath("data/Orvanto/library.json"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    const LibraryDocument document = decodeLibraryDocument(library.readAll().toStdString());
    ASSERT_EQ(document.resumePoints.size(), 1u);
    // At least one skip of 10 s arrived: positions before 10 s are not kept at all.
    EXPECT_GE(document.resumePoints.begin()->second.position, 10.0);
}

} // namespace
} // namespace orvanto::test
