// Holding the screen saver off while a video plays, against stand-ins for the screen-saver
// service and the inhibit portal on a private session bus, with the real controller and
// engine playing generated media.

#include "Window/desktop/ScreenSaverInhibitor.h"
#include "Window/desktop/ScreenSaverPolicy.h"

#include "app/AppTestSupport.h"
#include "desktop/DesktopTestSupport.h"
#include "desktop/FakeBusService.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <memory>

namespace orvanto::test {
namespace {

constexpr uint cookie = 4711;

// The screen-saver service handing out `cookie`.
std::unique_ptr<FakeBusService> fakeScreenSaver() {
    auto service = std::make_unique<FakeBusService>(screenSaverName, screenSaverPath);
    service->handle("Inhibit", [](const QDBusMessage&) { return QVariantList{cookie}; });
    service->handle("UnInhibit", [](const QDBusMessage&) { return QVariantList(); });
    return service;
}

int count(const FakeBusService& service, const char* member) {
    return int(service.calls(QString::fromLatin1(member)).size());
}

bool isPlaying(const PlayerController& controller) {
    return controller.snapshot().phase.is(PlaybackPhase::Kind::playing);
}

TEST(ScreenSaverBus, HeldWhileAVideoPlaysAndReleasedOtherwise) {
    auto service = fakeScreenSaver();
    ASSERT_TRUE(service->isServing());
    ControllerRig rig;
    PlayerController& controller = *rig.controller;
    auto inhibitor = std::make_unique<ScreenSaverInhibitor>();
    ScreenSaverPolicy policy(controller, *inhibitor);
    auto counts = [&](int inhibits, int releases) {
        return waitUntil([&] {
            return count(*service, "Inhibit") == inhibits &&
                   count(*service, "UnInhibit") == releases;
        });
    };

    // Playing a video takes the hold once, however many snapshots follow.
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(waitUntil([&] { return isPlaying(controller); }));
    ASSERT_TRUE(counts(1, 0));
    letLateAnswersArrive(300);
    EXPECT_EQ(count(*service, "Inhibit"), 1);
    const auto inhibit = service->calls("Inhibit").constFirst();
    EXPECT_EQ(inhibit.arguments(),
              (QVariantList{QStringLiteral("Orvanto"), QStringLiteral("Playing video")}));

    // Pause releases it with the cookie; playing again takes it again.
    controller.togglePlayPause();
    ASSERT_TRUE(counts(1, 1));
    EXPECT_EQ(service->calls("UnInhibit").constFirst().arguments(), QVariantList{cookie});
    controller.togglePlayPause();
    ASSERT_TRUE(counts(2, 1));

    // An audio-only file plays without a hold.
    ASSERT_TRUE(rig.openAndWait({"tone.m4a"}));
    ASSERT_TRUE(counts(2, 2));
    ASSERT_TRUE(waitUntil([&] { return isPlaying(controller); }));
    letLateAnswersArrive(300);
    EXPECT_EQ(count(*service, "Inhibit"), 2);

    // The end of the file releases it.
    ASSERT_TRUE(rig.openAndWait({"short.mp4"}));
    ASSERT_TRUE(counts(3, 2));
    ASSERT_TRUE(
        waitUntil([&] { return controller.snapshot().phase.is(PlaybackPhase::Kind::ended); }));
    ASSERT_TRUE(counts(3, 3));

    // Closing the file releases it.
    ASSERT_TRUE(rig.openAndWait({"clip.mp4"}));
    ASSERT_TRUE(counts(4, 3));
    controller.closeMedia();
    ASSERT_TRUE(counts(4, 4));

    // Quitting releases a hold still taken before the inhibitor is gone.
    controller.open({mediaUrl("clip.mp4")});
    ASSERT_TRUE(counts(5, 4));
    ASSERT_TRUE(waitUntil([&] { return inhibitor->isHeld(); }));
    inhibitor.reset();
    EXPECT_EQ(count(*service, "UnInhibit"), 5);
}

TEST(ScreenSaverBus, FallsBackToThePortalAndClosesItsRequest) {
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/1_7/orvanto1");
    FakeBusService portal(portalName, portalPath);
    portal.handle("Inhibit", [request](const QDBusMessage&) {
        return QVariantList{QVariant::fromValue(QDBusObjectPath(request))};
    });
    portal.handle("Close", [](const QDBusMessage&) { return QVariantList(); });
    ASSERT_TRUE(portal.isServing());

    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    ASSERT_TRUE(waitUntil([&] { return count(portal, "Inhibit") == 1; }, 10000));
    const auto inhibit = portal.calls("Inhibit").constFirst();
    EXPECT_EQ(inhibit.interface(), QStringLiteral("org.freedesktop.portal.Inhibit"));
    EXPECT_EQ(inhibit.arguments().value(1).toUInt(), 8u);
    ASSERT_TRUE(waitUntil([&] { return inhibitor.isHeld(); }, 10000));
    inhibitor.setInhibited(false);
    ASSERT_TRUE(waitUntil([&] { return count(portal, "Close") == 1; }, 10000));
    const auto close = portal.calls("Close").constFirst();
    EXPECT_EQ(close.path(), request);
    EXPECT_EQ(close.interface(), QStringLiteral("org.freedesktop.portal.Request"));
}

TEST(ScreenSaverBus, AHoldGrantedAfterItWasDroppedIsGivenBack) {
    auto service = fakeScreenSaver();
    ScreenSaverInhibitor inhibitor;
    // Released before the service could answer: the answer's hold is returned at once.
    inhibitor.setInhibited(true);
    inhibitor.setInhibited(false);
    ASSERT_TRUE(waitUntil([&] { return count(*service, "UnInhibit") == 1; }, 10000));
    EXPECT_EQ(count(*service, "Inhibit"), 1);
    EXPECT_EQ(service->calls("UnInhibit").constFirst().arguments(), QVariantList{cookie});
}

// Without a bus or without either service nothing happens, quietly.
void expectNothingHeld() {
    MessageRecorder messages;
    ScreenSaverInhibitor inhibitor;
    inhibitor.setInhibited(true);
    letLateAnswersArrive();
    inhibitor.setInhibited(false);
    inhibitor.setInhibited(true);
    letLateAnswersArrive();
    EXPECT_EQ(messages.messages(), QStringList());
}

TEST(ScreenSaverBus, WithoutAServiceNothingIsHeld) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    expectNothingHeld();
}

TEST(NoSessionBus, ScreenSaverIsLeftAlone) {
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    expectNothingHeld();
}

} // namespace
} // namespace orvanto::test
