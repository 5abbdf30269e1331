// Desktop settings read from stand-ins for the settings portal and the accessibility bus on a
// private session bus, followed while they change, and left off (quietly) where the desktop
// states nothing.

#include "Window/desktop/DesktopSettings.h"

#include "app/AppTestSupport.h"
#include "desktop/DesktopTestSupport.h"
#include "desktop/FakeBusService.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace orvanto::test {
namespace {

using Setting = DesktopSettings::Setting;
using PortalValues = std::map<std::pair<QString, QString>, QVariant>;

// These names seed the fake portal's answers and also label its SettingChanged signals, so both
// routes address a setting by the same exact pair of group and key.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString colorScheme = QStringLiteral("color-scheme");
const QString contrast = QStringLiteral("contrast");
const QString animations = QStringLiteral("enable-animations");
// The program's own key: no desktop states Reduce Transparency otherwise.
const QString orvantoGroup = QStringLiteral("io.github.orvanto.Orvanto");
const QString transparency = QStringLiteral("reduce-transparency");

// Adds one level of D-Bus variant. A Read reply needs two levels and so applies this twice, while
// a changed value and the accessibility reply apply it once.
QVariant wrapped(const QVariant& value) {
    return QVariant::fromValue(QDBusVariant(value));
}

// The settings portal answering Read from `values` the way the real one does (the value
// inside a second variant), and the accessibility bus stating `screenReader`.
struct FakeDesktop {
    // Both handlers capture their data by copy, because they run later on the fakes' own threads,
    // when the constructor's parameters are gone.
    FakeDesktop(PortalValues values, std::optional<bool> screenReader) {
        portal.handle("Read", [values](const QDBusMessage& call) -> std::optional<QVariantList> {
            // Read carries the group first and the key second. For an absent argument value()
            // yields an invalid QVariant, so a short call looks up empty strings instead of
            // reading past the end of the list.
            const auto found = values.find(
                {call.arguments().value(0).toString(), call.arguments().value(1).toString()});
            // An empty optional makes the fake reply with a D-Bus error, which is how a test
            // expresses that the desktop states nothing for this key.
            if (found == values.end()) {
                return std::nullopt;
            }
            return QVariantList{wrapped(wrapped(found->second))};
        });
        // The fake picks a handler by member name alone, so this one checks the interface and
        // property arguments itself. Where `screenReader` is empty it refuses every Get.
        a11y.handle("Get", [screenReader](const QDBusMessage& call) -> std::optional<QVariantList> {
            if (!screenReader || call.arguments().value(0) != "org.a11y.Status" ||
                call.arguments().value(1) != "ScreenReaderEnabled") {
                return std::nullopt;
            }
            return QVariantList{wrapped(*screenReader)};
        });
    }

    // Every question the settings ask at start has arrived.
    bool asked() const { return portal.calls("Read").size() >= 4 && !a11y.calls("Get").isEmpty(); }

    FakeBusService portal{portalName, portalPath};
    FakeBusService a11y{a11yName, a11yPath};
};

// A snapshot to compare in one step. Everything defaults to off, so a test names only what it
// expects to be on, and Values{} stands for a desktop that states nothing.
struct Values {
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool darkAppearance = false;
    bool screenReaderRunning = false;
    bool operator==(const Values&) const = default;
};

// The braces fill Values by position. Keep the getters in the order of the fields: all of them are
// bool, so a swapped pair would still compile.
Values valuesOf(const DesktopSettings& settings) {
    return {settings.reduceMotion(), settings.reduceTransparency(), settings.increaseContrast(),
            settings.darkAppearance(), settings.screenReaderRunning()};
}

// Snapshots are compared as text so that a failed check names each setting. With only reduced
// motion on, the text is "motion 1 transparency 0 contrast 0 dark 0 reader 0".
std::string describe(const Values& v) {
    return "motion " + std::to_string(v.reduceMotion) + " transparency " +
           std::to_string(v.reduceTransparency) + " contrast " +
           std::to_string(v.increaseContrast) + " dark " + std::to_string(v.darkAppearance) +
           " reader " + std::to_string(v.screenReaderRunning);
}

// QPalette derives its other colours from the one button colour given here, so background and text
// turn dark or light together. The palette belongs to the whole application and outlasts a test,
// so each test sets the one it needs before creating its settings.
void usePalette(bool dark) {
    QApplication::setPalette(QPalette(dark ? QColor(30, 30, 30) : QColor(239, 239, 239)));
}

// Waits until `settings` hold `expected`, then gives late answers a moment to spoil them.
void expectValues(const DesktopSettings& settings, const Values& expected) {
    // The result can be ignored: after a timeout the comparison below fails anyway and prints the
    // values that were reached.
    waitUntil([&] { return valuesOf(settings) == expected; }, 10000);
    letLateAnswersArrive(100);
    EXPECT_EQ(describe(valuesOf(settings)), describe(expected));
}

TEST(DesktopSettingsBus, ReadsTheDesktopAtStart) {
    struct Row {
        const char* name;
        PortalValues portal;
        // Empty means the question is refused, which is a different case from a stated false.
        std::optional<bool> screenReader;
        bool paletteDark;
        Values expected;
    };
    // A color-scheme of 1 states dark, 2 states light and 0 states no preference. The second row
    // shows that 2 wins over a dark palette, the third that 0 leaves the choice to the palette.
    // Animation keys work the other way round from the property: false, or a factor of 0.0,
    // expects reduceMotion to be true.
    const Row rows[] = {
        {"dark, high contrast, no animations, opaque, reader",
         {{{appearance, colorScheme}, 1u},
          {{appearance, contrast}, 1u},
          {{gnomeInterface, animations}, false},
          {{orvantoGroup, transparency}, true}},
         true,
         false,
         {.reduceMotion = true,
          .reduceTransparency = true,
          .increaseContrast = true,
          .darkAppearance = true,
          .screenReaderRunning = true}},
        {"light stated over a dark palette, animations on, no reader",
         {{{appearance, colorScheme}, 2u},
          {{appearance, contrast}, 0u},
          {{gnomeInterface, animations}, true}},
         false,
         true,
         {}},
        {"no preference follows the dark palette",
         {{{appearance, colorScheme}, 0u}},
         std::nullopt,
         true,
         {.darkAppearance = true}},
        {"Plasma's animation factor of 0",
         {{{QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor")},
           0.0}},
         std::nullopt,
         false,
         {.reduceMotion = true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The palette and both fakes have to be in place before the settings are created, because
        // this test is about what is read at start.
        usePalette(row.paletteDark);
        FakeDesktop desktop(row.portal, row.screenReader);
        // Without this check, a fake that failed to take its bus name would look like a setting
        // that was read wrongly.
        ASSERT_TRUE(desktop.portal.isServing() && desktop.a11y.isServing());
        DesktopSettings settings(DesktopSettings::desktopSource());
        // Expected values may already hold before any answer has come, so expectValues alone could
        // pass too early. Waiting for the questions first makes sure the fakes were really
        // consulted.
        EXPECT_TRUE(waitUntil([&] { return desktop.asked(); }, 10000));
        expectValues(settings, row.expected);
    }
}

TEST(DesktopSettingsBus, FollowsChangesWithoutRestart) {
    usePalette(false);
    // The portal starts by stating light, so the first change to 1 below is a real transition for
    // the spy to count.
    FakeDesktop desktop({{{appearance, colorScheme}, 2u}}, false);
    DesktopSettings settings(DesktopSettings::desktopSource());
    ASSERT_TRUE(waitUntil([&] { return desktop.asked(); }, 10000));
    // The answers to the first questions must be in before the spy is attached, or one of them
    // could be counted as a later change.
    letLateAnswersArrive(100);
    QSignalSpy darkChanges(&settings, &DesktopSettings::darkAppearanceChanged);

    auto portalChange = [&](const QString& group, const QString& key, const QVariant& value) {
        // The value travels in a single variant here, unlike the doubly wrapped Read reply.
        desktop.portal.emitSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                  QStringLiteral("SettingChanged"), {group, key, wrapped(value)});
    };
    portalChange(appearance, colorScheme, 1u);
    portalChange(appearance, contrast, 1u);
    portalChange(gnomeInterface, animations, false);
    portalChange(orvantoGroup, transparency, true);
    // Keys nobody reads, and the same interface name on another object, change nothing.
    portalChange(appearance, QStringLiteral("accent-color"), 3u);
    // Interface, property and value match the signal sent from a11yPath further down. Only the
    // object path differs, so the reader staying off here shows that the path is checked.
    desktop.a11y.emitSignal(
        QStringLiteral("/org/a11y/elsewhere"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"),
        {QStringLiteral("org.a11y.Status"),
         QVariantMap{{QStringLiteral("ScreenReaderEnabled"), true}}, QStringList()});
    expectValues(settings, {.reduceMotion = true,
                            .reduceTransparency = true,
                            .increaseContrast = true,
                            .darkAppearance = true});

    desktop.a11y.emitSignal(a11yPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("PropertiesChanged"),
                            {QStringLiteral("org.a11y.Status"),
                             QVariantMap{{QStringLiteral("ScreenReaderEnabled"), true}},
                             QStringList()});
    // Stating dark again, then no preference over a light palette.
    portalChange(appearance, colorScheme, 1u);
    portalChange(appearance, colorScheme, 0u);
    expectValues(settings, {.reduceMotion = true,
                            .reduceTransparency = true,
                            .increaseContrast = true,
                            .darkAppearance = false,
                            .screenReaderRunning = true});
    // The appearance goes from light to dark on the first 1, stays silent on the repeated 1, and
    // returns to light when 0 hands the choice to the light palette. That makes two notifications
    // for three signals.
    EXPECT_EQ(darkChanges.count(), 2);
}

TEST(DesktopSettingsBus, FollowsServicesThatStartAndStopLater) {
    usePalette(false);
    // No fake owns either name yet, so the values expected further down can arrive only if the
    // settings notice the services appearing.
    DesktopSettings settings(DesktopSettings::desktopSource());
    letLateAnswersArrive();
    EXPECT_EQ(describe(valuesOf(settings)), describe(Values{}));

    // A portal and an accessibility bus with a screen reader start after the program.
    auto desktop = std::make_unique<FakeDesktop>(
        PortalValues{{{appearance, colorScheme}, 1u}, {{appearance, contrast}, 1u}}, true);
    // No wait for asked() is needed, since these values differ from the defaults checked above and
    // cannot hold before the answers arrive.
    expectValues(settings,
                 {.increaseContrast = true, .darkAppearance = true, .screenReaderRunning = true});

    // They stop: the screen reader is gone with its bus; the last stated appearance stays.
    desktop.reset();
    expectValues(settings, {.increaseContrast = true, .darkAppearance = true});
}

// What the program sees where the desktop offers none of the services.
void expectQuietDefaults() {
    // Recording begins before the settings exist, so anything logged while they look for the
    // services is caught as well.
    MessageRecorder messages;
    usePalette(false);
    DesktopSettings settings(DesktopSettings::desktopSource());
    letLateAnswersArrive();
    EXPECT_EQ(describe(valuesOf(settings)), describe(Values{}));

    // The appearance still follows the application palette.
    QSignalSpy darkChanges(&settings, &DesktopSettings::darkAppearanceChanged);
    // No event loop runs between a palette change and the check after it, so the new appearance
    // has to be in effect as soon as setPalette returns.
    usePalette(true);
    EXPECT_TRUE(settings.darkAppearance());
    usePalette(false);
    EXPECT_FALSE(settings.darkAppearance());
    EXPECT_EQ(darkChanges.count(), 2);
    EXPECT_EQ(messages.messages(), QStringList());
}

TEST(DesktopSettingsBus, WithoutTheServicesEverythingStaysOffQuietly) {
    // Here a bus exists but nobody owns the service names. The NoSessionBus test covers the case
    // where there is no bus at all.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    expectQuietDefaults();
}

TEST(NoSessionBus, DesktopSettingsStayOffQuietly) {
    // This needs the opposite environment from the DesktopSettingsBus tests. sessionBus() is one
    // connection shared by the process, so the two suites have to run in separate processes.
    ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    expectQuietDefaults();
}

TEST(DesktopSettings, SetNotifiesEachPropertyOnlyWhenItChanges) {
    usePalette(false);
    DesktopSettings settings;
    struct Row {
        Setting setting;
        void (DesktopSettings::*changed)();
        bool (DesktopSettings::*read)() const;
    };
    // Each row ties a setting to its own signal and getter through member pointers, so one loop
    // can check them all. A new setting needs a row here to be covered.
    const Row rows[] = {
        {Setting::reduceMotion, &DesktopSettings::reduceMotionChanged,
         &DesktopSettings::reduceMotion},
        {Setting::reduceTransparency, &DesktopSettings::reduceTransparencyChanged,
         &DesktopSettings::reduceTransparency},
        {Setting::increaseContrast, &DesktopSettings::increaseContrastChanged,
         &DesktopSettings::increaseContrast},
        {Setting::darkAppearance, &DesktopSettings::darkAppearanceChanged,
         &DesktopSettings::darkAppearance},
        {Setting::screenReaderRunning, &DesktopSettings::screenReaderRunningChanged,
         &DesktopSettings::screenReaderRunning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.setting));
        QSignalSpy changes(&settings, row.changed);
        settings.set(row.setting, true);
        settings.set(row.setting, true);
        EXPECT_TRUE((settings.*row.read)());
        settings.set(row.setting, false);
        EXPECT_FALSE((settings.*row.read)());
        // Setting true, true, false notifies twice, because the repeated true changes nothing.
        // Each row also leaves its setting off again.
        EXPECT_EQ(changes.count(), 2);
    }
    // A stated light appearance holds over a dark palette until it is dropped.
    settings.set(Setting::darkAppearance, false);
    usePalette(true);
    EXPECT_FALSE(settings.darkAppearance());
    // The palette is already dark at this point, so dropping the stated value must itself switch
    // the appearance, without another palette change.
    settings.followPaletteAppearance();
    EXPECT_TRUE(settings.darkAppearance());
    // Puts the application-wide palette back to light for whatever runs next in this process.
    usePalette(false);
}

} // namespace
} // namespace orvanto::test
