// The notifying preferences object the views bind to.

#include "app/AppTestSupport.h"

#include "Orvanto/Preferences.h"
#include "Orvanto/PreferencesObject.h"

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <limits>

namespace orvanto {
namespace {

class PreferencesObject : public ::testing::Test {
protected:
    void SetUp() override { test::resetUserState(); }
};

TEST_F(PreferencesObject, AFreshUserReadsTheDefaults) {
    Preferences p;
    EXPECT_DOUBLE_EQ(p.subtitleScale(), 1.0);
    EXPECT_DOUBLE_EQ(p.controlsHideDelay(), 2.5);
    EXPECT_FALSE(p.showRemainingTime());
    EXPECT_EQ(p.skipInterval(), 10);
    EXPECT_TRUE(p.resizeWindowToVideo());
    EXPECT_TRUE(p.resumePlayback());
    EXPECT_TRUE(p.autoAdvance());
    EXPECT_TRUE(p.hardwareDecoding());
}

// Every property through its QML name: the write lands in the store, the property notifies
// once, and writing the same value again notifies nothing.
TEST_F(PreferencesObject, EveryPropertyWritesTheStoreAndNotifiesOnChangeOnly) {
    struct Case {
        const char* property;
        const QString& key;
        QVariant written;
        void (Preferences::*changed)();
    };
    const Case cases[] = {
        {"subtitleScale", Pref::subtitleScale, 1.7, &Preferences::subtitleScaleChanged},
        {"controlsHideDelay", Pref::controlsHideDelay, 10.0,
         &Preferences::controlsHideDelayChanged},
        {"showRemainingTime", Pref::showRemainingTime, true,
         &Preferences::showRemainingTimeChanged},
        {"skipInterval", Pref::skipInterval, 30, &Preferences::skipIntervalChanged},
        {"resizeWindowToVideo", Pref::resizeWindowToVideo, false,
         &Preferences::resizeWindowToVideoChanged},
        {"resumePlayback", Pref::resumePlayback, false, &Preferences::resumePlaybackChanged},
        {"autoAdvance", Pref::autoAdvance, false, &Preferences::autoAdvanceChanged},
        {"hardwareDecoding", Pref::hardwareDecoding, false, &Preferences::hardwareDecodingChanged},
    };
    Preferences p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const QMetaProperty property =
            p.metaObject()->property(p.metaObject()->indexOfProperty(c.property));
        ASSERT_TRUE(property.isValid());
        ASSERT_TRUE(property.hasNotifySignal());
        EXPECT_EQ(property.notifySignal(), QMetaMethod::fromSignal(c.changed));
        int notified = 0;
        QObject::connect(&p, c.changed, [&] { ++notified; });

        ASSERT_TRUE(property.write(&p, c.written));
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(property.read(&p), c.written);
        EXPECT_EQ(Pref::number(c.key), c.written.toDouble());

        property.write(&p, c.written);
        EXPECT_EQ(notified, 1) << "an equal write does not notify";
    }
}

// Views follow writes made elsewhere: another object (the settings window's), the store
// itself, and removing the stored value, which brings the default back.
TEST_F(PreferencesObject, WritesFromElsewhereNotifyEveryObject) {
    Preferences stage;
    Preferences settings;
    int scale = 0;
    int skip = 0;
    int remaining = 0;
    QObject::connect(&stage, &Preferences::subtitleScaleChanged, [&] { ++scale; });
    QObject::connect(&stage, &Preferences::skipIntervalChanged, [&] { ++skip; });
    QObject::connect(&stage, &Preferences::showRemainingTimeChanged, [&] { ++remaining; });

    settings.setSubtitleScale(1.3);
    EXPECT_EQ(scale, 1);
    EXPECT_DOUBLE_EQ(stage.subtitleScale(), 1.3);

    Pref::set(Pref::skipInterval, 5);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(stage.skipInterval(), 5);

    Pref::remove(Pref::skipInterval);
    EXPECT_EQ(skip, 2);
    EXPECT_EQ(stage.skipInterval(), 10);

    // Keys the object does not show notify none of its properties.
    Pref::set(Pref::volume, 0.3);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(scale, 1);
}

// A stored value wins even when it is not one the settings window offers; a stored
// interval beyond int's range is clamped rather than wrapped.
TEST_F(PreferencesObject, StoredOddValuesReadAsStored) {
    Pref::set(Pref::skipInterval, 0);
    Pref::set(Pref::controlsHideDelay, 0.25);
    Preferences p;
    EXPECT_EQ(p.skipInterval(), 0);
    EXPECT_DOUBLE_EQ(p.controlsHideDelay(), 0.25);
    Pref::set(Pref::skipInterval, QStringLiteral("99999999999"));
    EXPECT_EQ(p.skipInterval(), std::numeric_limits<int>::max());
}

} // namespace
} // namespace orvanto
