/*
 * Checks the typed reads of stored preferences: registered defaults apply while nothing is stored,
 * stored values win over them, and odd texts convert by fixed rules. Each test starts from a
 * cleared user state with the defaults registered. Some tests then go around Pref and open the
 * same settings store directly through QSettings, to see what was really written or to plant
 * values for Pref to read.
 */
#include "app/AppTestSupport.h"

#include "Orvanto/Preferences.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace orvanto {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // The state is cleared first, so no value stored by an earlier test in the process can hide a
    // default.
    void SetUp() override {
        test::resetUserState();
        Pref::registerDefaults();
    }
};

TEST_F(PreferencesTest, FreshUserSeesTheRegisteredDefaults) {
    EXPECT_TRUE(Pref::boolean(Pref::resumePlayback));
    EXPECT_EQ(Pref::integer(Pref::skipInterval), 10);
    EXPECT_TRUE(Pref::boolean(Pref::autoAdvance));
    EXPECT_TRUE(Pref::boolean(Pref::hardwareDecoding));
    EXPECT_DOUBLE_EQ(Pref::number(Pref::controlsHideDelay), 2.5);
    EXPECT_DOUBLE_EQ(Pref::number(Pref::subtitleScale), 1.0);
    EXPECT_FALSE(Pref::boolean(Pref::showRemainingTime));
    EXPECT_DOUBLE_EQ(Pref::number(Pref::volume), 0.8);
    EXPECT_FALSE(Pref::boolean(Pref::muted));
    EXPECT_TRUE(Pref::boolean(Pref::resizeWindowToVideo));
}

TEST_F(PreferencesTest, DefaultsAreNeverWrittenToTheStore) {
    // The results are dropped on purpose: the reads are here to show that looking up a default
    // does not store it.
    Pref::boolean(Pref::resumePlayback);
    Pref::number(Pref::volume);
    QSettings settings(QStringLiteral("Orvanto"), QStringLiteral("Orvanto"));
    settings.sync();
    EXPECT_TRUE(settings.allKeys().isEmpty());
}

// Values go through the INI file and come back as text; each must read as written, also
// values outside the settings window's choices and values equal to "off".
TEST_F(PreferencesTest, StoredValuesWinOverDefaultsAfterARoundTripThroughTheFile) {
    {
        // The scope and the sync put the values in the file before Pref reads them.
        QSettings writer(QStringLiteral("Orvanto"), QStringLiteral("Orvanto"));
        writer.setValue(Pref::skipInterval, 7);
        writer.setValue(Pref::resumePlayback, false);
        // Zero differs from the default of 0.8, so a stored zero mistaken for a missing value
        // would show. The false for resumePlayback does the same for a default of true.
        writer.setValue(Pref::volume, 0.0);
        writer.setValue(Pref::controlsHideDelay, 3.25);
        writer.setValue(Pref::showRemainingTime, true);
        writer.sync();
    }
    EXPECT_EQ(Pref::integer(Pref::skipInterval), 7);
    EXPECT_FALSE(Pref::boolean(Pref::resumePlayback));
    EXPECT_DOUBLE_EQ(Pref::number(Pref::volume), 0.0);
    EXPECT_DOUBLE_EQ(Pref::number(Pref::controlsHideDelay), 3.25);
    EXPECT_TRUE(Pref::boolean(Pref::showRemainingTime));

    Pref::remove(Pref::skipInterval);
    EXPECT_EQ(Pref::integer(Pref::skipInterval), 10);
}

TEST_F(PreferencesTest, TypedReadsOfOddStoredValues) {
    struct Case {
        QVariant stored;
        qint64 integer;
        bool boolean;
    };
    // Fractions are cut off, so "12.7" reads 12. Text that is no number reads 0 and not the
    // default of 10, and any nonzero number, also -3, reads as true.
    const Case cases[] = {
        {QStringLiteral("12.7"), 12, true}, {QStringLiteral("-3"), -3, true},
        {QStringLiteral("0"), 0, false},    {QStringLiteral("abc"), 0, false},
        {QStringLiteral("true"), 1, true},  {QStringLiteral("false"), 0, false},
    };
    for (const Case& c : cases) {
        // One key serves both reads, since the conversion follows the function called and not the
        // key.
        Pref::set(Pref::skipInterval, c.stored);
        EXPECT_EQ(Pref::integer(Pref::skipInterval), c.integer)
            << c.stored.toString().toStdString();
        EXPECT_EQ(Pref::boolean(Pref::skipInterval), c.boolean)
            << c.stored.toString().toStdString();
    }
}

} // namespace
} // namespace orvanto
