// Serves the desktop settings the window follows, on the session bus, for screenshots and
// manual checks of the window in another appearance (run it and the program under one
// dbus-run-session). Prints "ready" once the names are owned and serves until killed.
// usage: desktop_fake_portal [dark|light] [high-contrast] [no-animations]
//        [reduce-transparency] [screen-reader]

#include "desktop/FakeBusService.h"

#include <QCoreApplication>
#include <QDBusVariant>

#include <cstdio>
#include <map>
#include <memory>

// Turns the command line into a table of settings and answers calls on the session bus from it.
// The table is complete before the portal's handler copies it, so the values stay fixed while the
// program serves. A second service for the screen reader exists only on request. "ready" comes
// after the check that the names are held, so a script can wait for it before starting the
// program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The value types matter as well as the values: the first two travel as unsigned numbers, the
    // others as booleans. "dark high-contrast" sets both numbers to 1; of "dark light" the later
    // one wins, giving 2.
    std::map<QString, QVariant> values{{QStringLiteral("color-scheme"), 0u},
                                       {QStringLiteral("contrast"), 0u},
                                       {QStringLiteral("enable-animations"), true},
                                       {QStringLiteral("reduce-transparency"), false}};
    bool screenReader = false;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (argument == QLatin1String("dark") || argument == QLatin1String("light")) {
            values[QStringLiteral("color-scheme")] = argument == QLatin1String("dark") ? 1u : 2u;
        } else if (argument == QLatin1String("high-contrast")) {
            values[QStringLiteral("contrast")] = 1u;
        } else if (argument == QLatin1String("no-animations")) {
            values[QStringLiteral("enable-animations")] = false;
        } else if (argument == QLatin1String("reduce-transparency")) {
            values[QStringLiteral("reduce-transparency")] = true;
        } else if (argument == QLatin1String("screen-reader")) {
            screenReader = true;
        } else {
            std::fprintf(stderr, "desktop_fake_portal: unknown setting %s\n", qPrintable(argument));
            return 2;
        }
    }

    using orvanto::test::FakeBusService;
    FakeBusService portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"));
    // Looks up the second argument, the key, and ignores the first. A missing argument reads as an
    // empty string and finds nothing.
    portal.handle("Read", [values](const QDBusMessage& call) -> std::optional<QVariantList> {
        const auto found = values.find(call.arguments().value(1).toString());
        if (found == values.end()) {
            return std::nullopt;
        }
        return QVariantList{QVariant::fromValue(QDBusVariant(found->second))};
    });
    // Declared outside the block so that the service lives until the event loop ends; null means
    // it was not asked for.
    std::unique_ptr<FakeBusService> a11y;
    if (screenReader) {
        a11y = std::make_unique<FakeBusService>(QStringLiteral("org.a11y.Bus"),
                                                QStringLiteral("/org/a11y/bus"));
        // Answers true whichever property is asked for.
        a11y->handle("Get", [](const QDBusMessage&) {
            return QVariantList{QVariant::fromValue(QDBusVariant(true))};
        });
    }
    if (!portal.isServing() || (a11y && !a11y->isServing())) {
        std::fputs("desktop_fake_portal: could not take the names on the session bus\n", stderr);
        return 1;
    }
    std::puts("ready");
    // Stdout to a pipe is buffered and exec() keeps running, so a waiting script would not see
    // "ready" without this.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
