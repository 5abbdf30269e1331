// Opening files: the playlist, superseded and cancelled opens, failures and their alerts,
// resume positions, auto-advance, recents, and the teardown the quit sequence runs.

#include "app/AppTestSupport.h"

#include "Orvanto/Preferences.h"

#include "PlaybackCore/Engine/PlaybackEngine.h"
#include "PlaybackCore/Library/LibraryStore.h"
#include "PlaybackCore/Media/MediaFormatting.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvanto {
namespace {

using test::ControllerRig;
using test::mediaPath;
using test::mediaUrl;
using test::waitUntil;

class ControllerOpening : public ::testing::Test {
protected:
    void SetUp() override { test::resetUserState(); }

    static bool waitForPhase(PlayerController& c, PlaybackPhase::Kind kind) {
        return waitUntil([&] { return c.snapshot().phase.is(kind); });
    }

    // Stores a resume point for `name` as an earlier run of the player would have.
    static void seedResumePoint(const QString& name, double position, double duration) {
        LibraryStore store(LibraryStore::defaultURL());
        store.load().get();
        store
            .updateResume(PlayerController::resumeKey(mediaUrl(name)), position, duration,
                          std::chrono::system_clock::now())
            .get();
    }

    // The toast shown on opening a file at a resume point of `seconds`.
    static QString resumedText(double seconds) {
        return QStringLiteral("Resumed ") +
               QString::fromStdString(MediaFormatting::timecode(seconds, false));
    }

    static std::optional<ResumePoint> storedResumePoint(const QString& name) {
        LibraryStore store(LibraryStore::defaultURL());
        store.load().get();
        return store.resumePoint(PlayerController::resumeKey(mediaUrl(name))).get();
    }
};

TEST_F(ControllerOpening, OpensThePlaylistAndPlaysTheFirstEntry) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    EXPECT_EQ(c.title(), "Orvanto");
    ASSERT_TRUE(rig.openAndWait({"clip.mp4", "short.mp4"}));

    EXPECT_FALSE(c.alert());
    ASSERT_TRUE(c.media());
    EXPECT_EQ(c.playlist().size(), 2);
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_EQ(c.currentURL(), mediaUrl("clip.mp4"));
    EXPECT_TRUE(c.hasNext());
    EXPECT_EQ(c.title(), "clip");
    EXPECT_FALSE(c.openingName());
    EXPECT_TRUE(c.hasRenderTargets());
    EXPECT_NEAR(c.duration(), 40, 0.2);
    ASSERT_TRUE(c.activeVideo());
    EXPECT_EQ(c.activeVideo()->video->width, 320);
    EXPECT_TRUE(c.activeAudio());
    EXPECT_FALSE(c.toast()) << "no resume point, no toast";
    EXPECT_TRUE(waitForPhase(c, PlaybackPhase::Kind::playing));
    EXPECT_TRUE(waitUntil([&] { return c.snapshot().time > 0.2; }));

    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(c.recents().size(), 1u);
    EXPECT_EQ(c.recents()[0].path, mediaPath("clip.mp4").toStdString());
    EXPECT_EQ(c.recents()[0].displayName, "clip.mp4");
    EXPECT_EQ(rig.enginesMade(), 1);
}

TEST_F(ControllerOpening, KeepsOnlyFileUrlsAndIgnoresAListWithoutAny) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.open({QUrl("https://media.invalid/a.mp4"), mediaUrl("clip.mp4"),
            QUrl("ftp://media.invalid/b.mkv"), mediaUrl("short.mp4")});
    EXPECT_EQ(c.playlist(), (QList<QUrl>{mediaUrl("clip.mp4"), mediaUrl("short.mp4")}));
    ASSERT_TRUE(waitUntil([&] { return c.hasMedia() && c.runningJobs() == 0; }));

    c.open({QUrl("https://media.invalid/c.mp4")});
    EXPECT_EQ(c.playlist().size(), 2);
    EXPECT_TRUE(c.hasMedia());
    EXPECT_EQ(c.runningJobs(), 0);
}

// Whether the first open is still waiting for its engine or already reading the file, its
// result is dropped and its engine is closed before the next one is made.
TEST_F(ControllerOpening, ASecondOpenWhileTheFirstIsOpeningWins) {
    for (const bool waitForFirstEngine : {false, true}) {
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        c.open({mediaUrl("clip.mp4")});
        if (waitForFirstEngine) {
            ASSERT_TRUE(waitUntil([&] { return c.hasEngine(); }));
        }
        c.open({mediaUrl("short.mp4")});
        // With no job left, the first open's result can no longer arrive.
        ASSERT_TRUE(waitUntil([&] { return c.hasMedia() && c.runningJobs() == 0; }));
        EXPECT_EQ(c.media()->info.fileName, "short.mp4");
        EXPECT_EQ(c.playlist(), QList<QUrl>{mediaUrl("short.mp4")});
        EXPECT_FALSE(c.alert());
        EXPECT_EQ(rig.enginesMade(), 2);
        EXPECT_EQ(rig.overlappingEngines(), 0);
    }
}

TEST_F(ControllerOpening, CancellingAnOpenShowsNoAlertAndKeepsThePlaylist) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.open({mediaUrl("clip.mp4"), mediaUrl("short.mp4")});
    ASSERT_TRUE(c.openingName() || c.hasEngine() || c.runningJobs() > 0);
    c.cancelOpening();
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(c.alert());
    EXPECT_FALSE(c.hasMedia());
    EXPECT_FALSE(c.hasEngine());
    EXPECT_FALSE(c.openingName());
    EXPECT_EQ(c.playlist().size(), 2);
    EXPECT_TRUE(c.snapshot().phase.is(PlaybackPhase::Kind::idle));
}

// Cancel pressed after the engine has opened the file but before its success reached the
// controller: the open is abandoned as if it had never succeeded. Without that the file
// would flash up with its toast or alert, the window would fit to it, and it would join
// the recents.
TEST_F(ControllerOpening, ACancelledOpenWhoseSuccessIsUnderwayShowsAndRecordsNothing) {
    struct Case {
        const char* file;
        // What a shown open would have put up: the resume toast, or the warning alert.
        bool seedResumePoint;
    };
    for (const Case& k : {Case{"clip.mp4", true}, Case{"undecodable.mkv", false}}) {
        SCOPED_TRACE(k.file);
        test::resetUserState();
        if (k.seedResumePoint) {
            seedResumePoint(k.file, 20, 40);
        }
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        int videoOpened = 0;
        QObject::connect(&c, &PlayerController::videoOpened, [&] { ++videoOpened; });
        c.open({mediaUrl(k.file)});

        // The engine's queue is serial: an answer to a request made after the controller's
        // open means the open has finished and its success is posted to this thread. The
        // thread is blocked meanwhile, so the success stays undelivered until cancelled.
        bool underway = false;
        QElapsedTimer timer;
        timer.start();
        while (!underway && timer.elapsed() < 30000) {
            if (auto engine = rig.lastEngine()) {
                auto diagnostics = engine->diagnostics();
                ASSERT_TRUE(diagnostics.waitFor(std::chrono::seconds(30)));
                underway = !diagnostics.peek()->value().phase.is(PlaybackPhase::Kind::idle);
            }
            if (!underway) {
                QCoreApplication::processEvents();
            }
        }
        ASSERT_TRUE(underway);
        if (c.hasMedia()) {
            // The loop above let the success through before the cancel could overtake it (it
            // spins the event loop while waiting for the engine): nothing to check this time.
            GTEST_SKIP() << "the success was delivered before the cancel";
        }
        c.cancelOpening();
        ASSERT_TRUE(rig.settle());

        EXPECT_FALSE(c.hasMedia());
        EXPECT_FALSE(c.hasEngine());
        EXPECT_FALSE(c.toast());
        EXPECT_FALSE(c.alert());
        EXPECT_EQ(videoOpened, 0);
        EXPECT_TRUE(c.recents().empty());
        EXPECT_EQ(c.playlist().size(), 1) << "a cancel keeps the playlist";
    }
}

TEST_F(ControllerOpening, CloseVideoDuringAnOpenAbandonsItAndDropsThePlaylist) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.open({mediaUrl("clip.mp4"), mediaUrl("short.mp4")});
    c.closeMedia();
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(c.alert());
    EXPECT_FALSE(c.hasMedia());
    EXPECT_FALSE(c.hasEngine());
    EXPECT_FALSE(c.hasRenderTargets());
    EXPECT_TRUE(c.playlist().isEmpty());
    EXPECT_FALSE(c.currentIndex());
}

TEST_F(ControllerOpening, AFailedEntryShowsTheErrorAndDropsThePlaylist) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4", "broken.mp4", "short.mp4"}));
    c.play(1);
    ASSERT_TRUE(waitUntil([&] { return c.alert() && c.runningJobs() == 0; }));
    EXPECT_EQ(c.alert()->title, "“broken.mp4” couldn’t be opened.");
    ASSERT_TRUE(c.alert()->message);
    EXPECT_TRUE(c.alert()->message->startsWith("The file may be damaged or not a media file."));
    EXPECT_FALSE(c.alert()->missingRecentPath);
    EXPECT_TRUE(c.playlist().isEmpty());
    EXPECT_FALSE(c.currentIndex());
    EXPECT_FALSE(c.hasMedia());
    EXPECT_FALSE(c.hasEngine());
}

TEST_F(ControllerOpening, AMissingFileNamesItsPathSoTheRecentCanBeRemoved) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    const QString missing = QFileInfo(mediaPath("clip.mp4")).absolutePath() + "/gone.mp4";
    c.open({QUrl::fromLocalFile(missing)});
    ASSERT_TRUE(waitUntil([&] { return c.alert() && c.runningJobs() == 0; }));
    EXPECT_EQ(c.alert()->title, "“gone.mp4” couldn’t be found.");
    EXPECT_EQ(c.alert()->message,
              "It may have been moved, renamed or deleted, or its volume may be disconnected.");
    EXPECT_EQ(c.alert()->missingRecentPath, missing);
    EXPECT_TRUE(c.playlist().isEmpty());
}

TEST_F(ControllerOpening, AFileWithUndecodableVideoPlaysWithTheFirstWarning) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"undecodable.mkv"}));
    ASSERT_TRUE(c.hasMedia());
    ASSERT_TRUE(c.alert());
    EXPECT_EQ(c.alert()->title, "Playing with limitations");
    EXPECT_EQ(c.alert()->message, QString::fromStdString(c.media()->warnings.front()));
    EXPECT_TRUE(c.alert()->message->startsWith("The video in this file ("));
    EXPECT_FALSE(c.activeVideo());
    EXPECT_TRUE(c.activeAudio());
    EXPECT_TRUE(waitForPhase(c, PlaybackPhase::Kind::playing));
}

TEST_F(ControllerOpening, StartsAtTheSavedPositionWithAToastOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        std::optional<double> saved;
        bool resumePlayback;
        std::optional<QString> toast;
    };
    const Case cases[] = {
        {"saved point", 20.0, true, QString("Resumed 0:20")},
        {"resuming switched off", 20.0, false, std::nullopt},
        {"no saved point", std::nullopt, true, std::nullopt},
    };
    for (const Case& k : cases) {
        test::resetUserState();
        if (k.saved) {
            seedResumePoint("clip.mp4", *k.saved, 40);
        }
        Pref::registerDefaults();
        Pref::set(Pref::resumePlayback, k.resumePlayback);
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        ASSERT_TRUE(rig.openAndWait({"clip.mp4"})) << k.name;
        if (k.toast) {
            ASSERT_TRUE(c.toast()) << k.name;
            EXPECT_EQ(c.toast()->text, *k.toast) << k.name;
            EXPECT_EQ(c.toast()->systemImage, "clock.arrow.circlepath") << k.name;
            EXPECT_TRUE(rig.announcer->texts.contains(*k.toast)) << k.name;
            EXPECT_TRUE(waitUntil([&] { return c.snapshot().time >= 19.9; })) << k.name;
        } else {
            EXPECT_FALSE(c.toast()) << k.name;
            EXPECT_TRUE(waitForPhase(c, PlaybackPhase::Kind::playing)) << k.name;
            EXPECT_LT(c.snapshot().time, 5) << k.name;
        }
    }
}

TEST_F(ControllerOpening, AtTheEndTheNextEntryStartsOnlyWithAutoAdvance) {
    for (const bool autoAdvance : {true, false}) {
        test::resetUserState();
        Pref::registerDefaults();
        Pref::set(Pref::autoAdvance, autoAdvance);
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        ASSERT_TRUE(rig.openAndWait({"short.mp4", "tone.m4a"}));
        if (autoAdvance) {
            ASSERT_TRUE(waitUntil([&] {
                return c.currentIndex() == 1 && c.hasMedia() &&
                       c.media()->info.fileName == "tone.m4a";
            }));
            EXPECT_EQ(c.media()->info.fileName, "tone.m4a");
            EXPECT_EQ(c.playlist().size(), 2);
        } else {
            ASSERT_TRUE(waitForPhase(c, PlaybackPhase::Kind::ended))
                << toString(c.snapshot().phase) << " " << c.snapshot().time;
            // Auto-advance starts the next entry as the end is applied, so it would show now.
            EXPECT_EQ(c.currentIndex(), 0);
            EXPECT_TRUE(c.snapshot().phase.is(PlaybackPhase::Kind::ended));
            EXPECT_EQ(rig.enginesMade(), 1);
        }
    }
}

// The quit sequence waits for tearDown(false): the position is on disk when it completes,
// and the next run resumes there. The 120 s file keeps real-time playback clear of its last
// 15 s, where positions are no longer kept, however slow the machine.
TEST_F(ControllerOpening, TheQuitTeardownWritesThePositionOfThePlayingFile) {
    std::optional<ResumePoint> point;
    {
        ControllerRig rig;
        PlayerController& c = *rig.controller;
        ASSERT_TRUE(rig.openAndWait({"long.mp4"}));
        ASSERT_TRUE(waitForPhase(c, PlaybackPhase::Kind::playing));
        c.seek(20);
        ASSERT_TRUE(waitUntil([&] {
            return c.snapshot().time >= 20 && c.snapshot().phase.is(PlaybackPhase::Kind::playing);
        }));
        const double playing = c.snapshot().time;
        QElapsedTimer since;
        since.start();
        bool finished = false;
        [](PlayerController& c, bool& finished) -> QCoro::Task<> {
            co_await c.tearDown(false);
            finished = true;
        }(c, finished);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        const double latest = playing + since.elapsed() / 1000.0 + 0.1;
        EXPECT_FALSE(c.hasEngine());
        EXPECT_TRUE(c.playlist().isEmpty());
        point = storedResumePoint("long.mp4");
        ASSERT_TRUE(point);
        EXPECT_GE(point->position, playing);
        EXPECT_LE(point->position, latest);
        EXPECT_NEAR(point->duration.value_or(0), 120, 0.2);
    }
    ControllerRig next;
    ASSERT_TRUE(next.openAndWait({"long.mp4"}));
    ASSERT_TRUE(next.controller->toast());
    EXPECT_EQ(next.controller->toast()->text, resumedText(point->position));
}

TEST_F(ControllerOpening, TheOpenPanelReplacesThePlaylistUnlessCancelled) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    c.presentOpenPanel();
    EXPECT_TRUE(c.playlist().isEmpty());
    EXPECT_EQ(c.runningJobs(), 0);

    rig.panels->mediaAnswers.push_back({mediaUrl("tone.m4a"), mediaUrl("clip.mp4")});
    c.presentOpenPanel();
    EXPECT_EQ(c.playlist(), (QList<QUrl>{mediaUrl("tone.m4a"), mediaUrl("clip.mp4")}));
    ASSERT_TRUE(waitUntil([&] { return c.hasMedia() && c.runningJobs() == 0; }));
    EXPECT_EQ(c.media()->info.fileName, "tone.m4a");
    EXPECT_FALSE(c.activeVideo());

    c.copyInformation();
    EXPECT_EQ(rig.clipboard->text, QString::fromStdString(c.media()->info.reportText()));
    EXPECT_EQ(c.toast()->text, "Information copied");
}

TEST_F(ControllerOpening, ARefusedInformationCopyShowsNoToastAndBeeps) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    rig.clipboard->refuse = true;
    c.open({mediaUrl("tone.m4a")});
    ASSERT_TRUE(waitUntil([&] { return c.hasMedia() && c.runningJobs() == 0; }));
    const int beepsBefore = rig.beeper->beeps;
    c.copyInformation();
    EXPECT_FALSE(c.toast().has_value());
    EXPECT_EQ(rig.beeper->beeps, beepsBefore + 1);
}

// Reopening the playing file from the recents saves its position first, so it resumes there.
// The 120 s file keeps real-time playback clear of its last 15 s, where positions are no
// longer kept, however slow the machine.
TEST_F(ControllerOpening, ReopeningThePlayingFileFromRecentsResumesWhereItWas) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"long.mp4", "short.mp4"}));
    ASSERT_TRUE(waitForPhase(c, PlaybackPhase::Kind::playing));
    c.seek(20);
    ASSERT_TRUE(waitUntil([&] { return c.snapshot().time >= 20.2; }));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(c.recents().size(), 1u);

    const double playing = c.snapshot().time;
    QElapsedTimer since;
    since.start();
    c.openRecent(c.recents()[0]);
    EXPECT_EQ(c.playlist(), QList<QUrl>{mediaUrl("long.mp4")});
    ASSERT_TRUE(waitUntil([&] { return c.hasMedia() && c.runningJobs() == 0; }));
    // The position saved on reopening lies between the reading above and now.
    const double latest = playing + since.elapsed() / 1000.0 + 0.1;
    QStringList expected;
    for (double position = playing; position < latest + 0.05; position += 0.05) {
        if (const QString text = resumedText(std::min(position, latest));
            !expected.contains(text)) {
            expected << text;
        }
    }
    ASSERT_TRUE(c.toast());
    EXPECT_TRUE(expected.contains(c.toast()->text))
        << c.toast()->text.toStdString() << " not in " << expected.join(", ").toStdString();
    EXPECT_GE(c.snapshot().time, 20);

    std::optional<ResumePoint> point;
    bool answered = false;
    [](PlayerController& c, RecentItem item, std::optional<ResumePoint>& point,
       bool& answered) -> QCoro::Task<> {
        point = co_await c.resumePosition(item);
        answered = true;
    }(c, c.recents()[0], point, answered);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(point);
    EXPECT_GE(point->position, 20);
}

TEST_F(ControllerOpening, RecentsFollowOpensRemovalsAndClearing) {
    ControllerRig rig;
    PlayerController& c = *rig.controller;
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(rig.openAndWait({"tone.m4a"}));
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(c.recents().size(), 2u);
    EXPECT_EQ(c.recents()[0].displayName, "tone.m4a");
    EXPECT_EQ(c.recents()[1].displayName, "clip.mp4");

    c.removeRecent(mediaPath("clip.mp4"));
    ASSERT_TRUE(waitUntil([&] { return c.recents().size() == 1; }));
    EXPECT_EQ(c.recents()[0].displayName, "tone.m4a");
    c.clearRecents();
    ASSERT_TRUE(waitUntil([&] { return c.recents().empty(); }));

    // A new controller loads what the library kept.
    ASSERT_TRUE(rig.openAndWait({"short.mp4"}));
    ASSERT_TRUE(rig.settle());
    ControllerRig second;
    ASSERT_TRUE(waitUntil([&] { return second.controller->recents().size() == 1; }));
    EXPECT_EQ(second.controller->recents()[0].displayName, "short.mp4");
}

} // namespace
} // namespace orvanto
