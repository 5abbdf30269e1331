// The desktop's Reduce Transparency and Increase Contrast reach the window while it runs:
// every glass panel on screen turns opaque grey or gets the strong border, and the open
// button's label turns black, the moment the setting changes.

#include "WindowRig.h"

#include <QColor>

#include <gtest/gtest.h>

namespace orvanto::test {
namespace {

using Setting = DesktopSettings::Setting;

// Reads the property by name through Qt's meta-object, so the tests need no C++ type for the QML
// items. A name the object lacks yields an invalid colour, not an error.
QColor colourOf(const QObject* object, const char* property) {
    return object->property(property).value<QColor>();
}

// The glass panels currently on screen, as pairs of fill and border.
std::vector<std::pair<QQuickItem*, QQuickItem*>> shownGlass(const WindowRig& rig) {
    std::vector<std::pair<QQuickItem*, QQuickItem*>> panels;
    for (QQuickItem* fill : rig.items(QStringLiteral("glassFill"))) {
        if (!WindowRig::shown(fill)) {
            continue;
        }
        // A panel's fill and border are siblings under one parent, so the pair is found by going
        // up from the fill and looking through the parent's children. A fill without such a
        // sibling adds no pair.
        for (QQuickItem* sibling : fill->parentItem()->childItems()) {
            if (sibling->objectName() == QLatin1String("glassBorder")) {
                panels.emplace_back(fill, sibling);
            }
        }
    }
    return panels;
}

TEST(WindowAppearance, GlassAndTheOpenButtonFollowTheDesktopWithoutRestart) {
    WindowRig rig;
    QQuickItem* open = rig.item(QStringLiteral("openButton"));
    ASSERT_NE(open, nullptr);
    auto* label = open->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(colourOf(label, "labelColor"), QColor(Qt::white));
    rig.desktop.set(Setting::increaseContrast, true);
    // Checked straight after the setting changes, with no wait: the new colour has to arrive
    // within the call to set, not on a later pass of the event loop.
    EXPECT_EQ(colourOf(label, "labelColor"), QColor(Qt::black));
    rig.desktop.set(Setting::increaseContrast, false);
    EXPECT_EQ(colourOf(label, "labelColor"), QColor(Qt::white));

    ASSERT_TRUE(rig.openAndWait({fixtureUrl(QStringLiteral("h264-aac.mp4"))}));
    // Pausing keeps the control bar from hiding, so its panel stays available for all the rows
    // below.
    rig.controller->togglePlayPause();
    ASSERT_TRUE(rig.waitPhase(QStringLiteral("paused")));
    // Paused, the control bar stays up on its glass.
    ASSERT_TRUE(waitUntil([&] { return !shownGlass(rig).empty(); }));

    struct Row {
        bool reduceTransparency;
        bool increaseContrast;
        QColor fill;
        double borderWidth;
        QColor border;
    };
    // From one row to the next a single setting changes, and the last row has both off again, so
    // turning each one off is tested as well as turning it on. The fill depends only on reduced
    // transparency, the border's width and alpha only on increased contrast.
    const Row rows[] = {
        {true, false, QColor::fromRgbF(0.11f, 0.11f, 0.11f, 1), 0.75,
         QColor::fromRgbF(1, 1, 1, 0.1f)},
        {true, true, QColor::fromRgbF(0.11f, 0.11f, 0.11f, 1), 1.5,
         QColor::fromRgbF(1, 1, 1, 0.7f)},
        {false, true, QColor::fromRgbF(0, 0, 0, 0.4f), 1.5, QColor::fromRgbF(1, 1, 1, 0.7f)},
        {false, false, QColor::fromRgbF(0, 0, 0, 0.4f), 0.75, QColor::fromRgbF(1, 1, 1, 0.1f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "reduce transparency " << row.reduceTransparency
                                        << ", increase contrast " << row.increaseContrast);
        rig.desktop.set(Setting::reduceTransparency, row.reduceTransparency);
        rig.desktop.set(Setting::increaseContrast, row.increaseContrast);
        // The panels are collected afresh for each row. An empty list would check nothing, which
        // is why the test waits for a shown panel before the loop.
        for (const auto& [fill, border] : shownGlass(rig)) {
            SCOPED_TRACE(fill->parentItem()->parentItem()->metaObject()->className());
            // Comparing packed 8-bit channels ignores tiny differences in how the colours were
            // stored: an alpha of 0.4 becomes 102 on both sides.
            EXPECT_EQ(colourOf(fill, "color").rgba(), row.fill.rgba());
            // The border is a grouped QML property, an object with its own width and colour, so it
            // is fetched as a QObject first.
            const QObject* pen = border->property("border").value<QObject*>();
            ASSERT_NE(pen, nullptr);
            EXPECT_DOUBLE_EQ(pen->property("width").toDouble(), row.borderWidth);
            EXPECT_EQ(colourOf(pen, "color").rgba(), row.border.rgba());
        }
        // With transparency reduced nothing blurs behind a panel.
        if (row.reduceTransparency) {
            // Goes through hidden panels too, unlike shownGlass, so a blur left active in a panel
            // that is off screen also fails. An inactive Loader keeps no item instantiated.
            for (QQuickItem* fill : rig.items(QStringLiteral("glassFill"))) {
                for (QQuickItem* sibling : fill->parentItem()->childItems()) {
                    if (sibling->inherits("QQuickLoader")) {
                        EXPECT_FALSE(sibling->property("active").toBool());
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace orvanto::test
