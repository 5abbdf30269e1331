// Single-key controls: synthesised key presses go through the application's event filter
// exactly as typed keys do; a key the router handles never reaches the window.

#include "app/AppTestSupport.h"

#include "Orvanto/KeyRouter.h"
#include "Orvanto/Preferences.h"

#include <QCoreApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace orvanto {
namespace {

using test::ControllerRig;
using test::waitUntil;
using Kind = PlaybackPhase::Kind;

// Stands in for a focused text field: accepts input-method text.
class TextFieldStub : public QObject {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::InputMethodQuery) {
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            query->setValue(Qt::ImEnabled, true);
            return true;
        }
        return QObject::event(event);
    }
};

// Stands in for a menu, popup or a control focused by Tab: no text input.
class ControlStub : public QObject {};

class RecordingWindow : public QWindow {
public:
    int keysReceived = 0;
    bool textFocus = false;
    // The focus object when set and there is no text focus.
    QObject* focus = nullptr;
    QObject* focusObject() const override {
        if (textFocus) {
            return const_cast<TextFieldStub*>(&field_);
        }
        return focus ? focus : QWindow::focusObject();
    }

protected:
    void keyPressEvent(QKeyEvent*) override { ++keysReceived; }

private:
    TextFieldStub field_;
};

struct Key {
    int code;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Sends the key press to `window`; true when the router swallowed it.
bool press(RecordingWindow& window, const Key& key) {
    const int before = window.keysReceived;
    QKeyEvent event(QEvent::KeyPress, key.code, key.modifiers, key.text);
    QCoreApplication::sendEvent(&window, &event);
    return window.keysReceived == before;
}

class KeyRouting : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetUserState();
        Pref::registerDefaults();
        rig = std::make_unique<ControllerRig>(/*installKeyRouter=*/true);
        router().setWindow(&window);
        router().setFullScreenHooks({[this] { return fullScreen; },
                                     [this] {
                                         fullScreen = !fullScreen;
                                     }});
    }
    void TearDown() override { rig.reset(); }

    PlayerController& c() { return *rig->controller; }
    KeyRouter& router() { return *rig->controller->keyRouter(); }
    // The 120 s file: the key table's jumps (a minute forward from the start at most) never
    // reach its end, so playing and paused alternate only as the keys say.
    bool openClip() {
        return rig->openAndWait({"long.mp4"}) &&
               waitUntil([&] { return c().snapshot().phase.is(Kind::playing); });
    }
    QString toastText() { return c().toast() ? c().toast()->text : QString(); }

    RecordingWindow window;
    // The window's full screen as the presenter's hooks report and toggle it.
    bool fullScreen = false;
    std::unique_ptr<ControllerRig> rig;
};

TEST_F(KeyRouting, WithNoFileOpenEveryKeyPassesOn) {
    for (const Key& key : {Key{Qt::Key_Space, " "}, Key{Qt::Key_Right, ""}, Key{Qt::Key_M, "m"},
                           Key{Qt::Key_I, "i"}}) {
        EXPECT_FALSE(press(window, key)) << key.code;
    }
    EXPECT_EQ(c().activityTick(), 0);
    EXPECT_FALSE(c().isMuted());
    EXPECT_FALSE(c().isInfoVisible());
}

TEST_F(KeyRouting, TheKeyTableDrivesTheController) {
    ASSERT_TRUE(openClip());
    struct Case {
        const char* name;
        Key key;
        std::function<bool(PlayerController&)> effect;
    };
    auto toastIs = [this](const char* text) {
        return [this, text](PlayerController&) {
            return toastText() == QString(text);
        };
    };
    const Case cases[] = {
        {"right arrow", {Qt::Key_Right, ""}, toastIs("+0:10")},
        {"left arrow", {Qt::Key_Left, ""}, toastIs("\u22120:10")},
        {"shift right arrow", {Qt::Key_Right, "", Qt::ShiftModifier}, toastIs("+1:00")},
        {"l", {Qt::Key_L, "l"}, toastIs("+0:10")},
        {"j", {Qt::Key_J, "j"}, toastIs("\u22120:10")},
        {"shift j", {Qt::Key_J, "J", Qt::ShiftModifier}, toastIs("\u22121:00")},
        {"up arrow",
         {Qt::Key_Up, ""},
         [](PlayerController& c) {
             return std::abs(c.volume() - 0.85) < 1e-9;
         }},
        {"down arrow",
         {Qt::Key_Down, ""},
         [](PlayerController& c) {
             return std::abs(c.volume() - 0.8) < 1e-9;
         }},
        {"m",
         {Qt::Key_M, "m"},
         [](PlayerController& c) {
             return c.isMuted();
         }},
        {"shift m",
         {Qt::Key_M, "M", Qt::ShiftModifier},
         [](PlayerController& c) {
             return !c.isMuted();
         }},
        {"i",
         {Qt::Key_I, "i"},
         [](PlayerController& c) {
             return c.isInfoVisible();
         }},
        {"s",
         {Qt::Key_S, "s"},
         [](PlayerController& c) {
             return c.isStatsVisible();
         }},
        // The next rate key steps from the snapshot's rate: wait until it shows.
        {"]",
         {Qt::Key_BracketRight, "]"},
         [this](PlayerController& c) {
             return toastText() == "Speed 1.25×" && c.snapshot().rate == 1.25f;
         }},
        {"[",
         {Qt::Key_BracketLeft, "["},
         [this](PlayerController& c) {
             return toastText() == "Speed 1×" && c.snapshot().rate == 1.0f;
         }},
        {"space",
         {Qt::Key_Space, " "},
         [](PlayerController& c) {
             return c.snapshot().phase.is(Kind::paused);
         }},
        {"k",
         {Qt::Key_K, "k"},
         [](PlayerController& c) {
             return c.snapshot().phase.is(Kind::playing);
         }},
        {".",
         {Qt::Key_Period, "."},
         [](PlayerController& c) {
             return c.snapshot().phase.is(Kind::paused);
         }},
        {",",
         {Qt::Key_Comma, ","},
         [](PlayerController& c) {
             return c.snapshot().phase.is(Kind::paused);
         }},
        {"f",
         {Qt::Key_F, "f"},
         [this](PlayerController&) {
             return fullScreen;
         }},
        {"escape in full screen",
         {Qt::Key_Escape, "\x1b"},
         [this](PlayerController&) {
             return !fullScreen;
         }},
    };
    for (const Case& k : cases) {
        const int tick = c().activityTick();
        EXPECT_TRUE(press(window, k.key)) << k.name;
        EXPECT_EQ(c().activityTick(), tick + 1) << k.name;
        EXPECT_TRUE(waitUntil([&] { return k.effect(c()); })) << k.name;
        ASSERT_TRUE(rig->settle());
    }
}

TEST_F(KeyRouting, UnhandledKeysPassOnButStillCountAsActivity) {
    ASSERT_TRUE(openClip());
    ASSERT_FALSE(fullScreen);
    for (const Key& key : {Key{Qt::Key_X, "x"}, Key{Qt::Key_Escape, "\x1b"}, Key{Qt::Key_F5, ""},
                           Key{Qt::Key_Dead_Acute, "´a"}}) {
        const int tick = c().activityTick();
        EXPECT_FALSE(press(window, key)) << key.code;
        EXPECT_EQ(c().activityTick(), tick + 1) << key.code;
    }
}

TEST_F(KeyRouting, KeysWithControlOptionOrCommandAreLeftToTheMenus) {
    ASSERT_TRUE(openClip());
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_FALSE(press(window, {Qt::Key_Right, "", modifier})) << modifier;
        EXPECT_FALSE(press(window, {Qt::Key_M, "m", modifier})) << modifier;
    }
    EXPECT_EQ(c().activityTick(), 0);
    EXPECT_FALSE(c().isMuted());
}

TEST_F(KeyRouting, TextFieldsAndOtherWindowsKeepTheirKeys) {
    ASSERT_TRUE(openClip());
    window.textFocus = true;
    EXPECT_FALSE(press(window, {Qt::Key_Space, " "}));
    window.textFocus = false;

    RecordingWindow settings;
    EXPECT_FALSE(press(settings, {Qt::Key_M, "m"}));
    EXPECT_EQ(c().activityTick(), 0);
    EXPECT_FALSE(c().isMuted());
}

// Menus, popups, dialogs and a control focused by Tab keep Space, arrows, letters and
// Escape (they activate, adjust and hand the focus back themselves); the stage does not.
TEST_F(KeyRouting, FocusObjectsTheKeeperClaimsKeepTheirKeys) {
    ASSERT_TRUE(openClip());
    ControlStub popup;
    ControlStub stage;
    std::vector<QObject*> asked;
    router().setFocusKeeper([&](QObject* focus) {
        asked.push_back(focus);
        return focus == &popup;
    });
    fullScreen = true;
    window.focus = &popup;
    for (const Key& key : {Key{Qt::Key_Space, " "}, Key{Qt::Key_Right, ""}, Key{Qt::Key_Up, ""},
                           Key{Qt::Key_M, "m"}, Key{Qt::Key_F, "f"}, Key{Qt::Key_Escape, "\x1b"}}) {
        EXPECT_FALSE(press(window, key)) << key.code;
    }
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked.front(), &popup);
    EXPECT_EQ(c().activityTick(), 0);
    EXPECT_FALSE(c().isMuted());
    EXPECT_TRUE(fullScreen);
    EXPECT_DOUBLE_EQ(c().volume(), 0.8);

    window.focus = &stage;
    EXPECT_TRUE(press(window, {Qt::Key_M, "m"}));
    EXPECT_TRUE(c().isMuted());
    EXPECT_TRUE(press(window, {Qt::Key_Escape, "\x1b"}));
    EXPECT_FALSE(fullScreen);
}

// Without the presenter's hooks there is no full screen to enter or leave: F and Escape
// pass on, and the router drives nothing once its window is gone.
TEST_F(KeyRouting, FullScreenKeysNeedTheHooksAndKeysNeedTheWindow) {
    ASSERT_TRUE(openClip());
    router().setFullScreenHooks({});
    EXPECT_FALSE(press(window, {Qt::Key_F, "f"}));
    EXPECT_FALSE(press(window, {Qt::Key_Escape, "\x1b"}));
    router().setWindow(nullptr);
    EXPECT_FALSE(press(window, {Qt::Key_M, "m"}));
    EXPECT_FALSE(c().isMuted());
}

TEST_F(KeyRouting, SkipIntervalComesFromThePreferenceAndIsAtLeastOneSecond) {
    ASSERT_TRUE(openClip());
    const std::pair<int, const char*> cases[] = {{30, "+0:30"}, {0, "+0:01"}, {-5, "+0:01"}};
    for (const auto& [interval, text] : cases) {
        Pref::set(Pref::skipInterval, interval);
        EXPECT_TRUE(press(window, {Qt::Key_Right, ""}));
        EXPECT_EQ(toastText(), text) << interval;
    }
}

TEST_F(KeyRouting, InstallingTwiceExaminesEachKeyOnce) {
    ASSERT_TRUE(openClip());
    c().keyRouter()->install();
    EXPECT_FALSE(press(window, {Qt::Key_X, "x"}));
    EXPECT_EQ(c().activityTick(), 1);
}

} // namespace
} // namespace orvanto
