// The window presenter on a real window under a window manager: fitting to the video after
// an open, resizing on command, the aspect kept while the user resizes, full screen
// followed from the window's own state, floating, and the key router's hooks.

#include "Window/WindowPresenter.h"
#include "Orvanto/KeyRouter.h"
#include "Orvanto/PlayerController.h"
#include "Orvanto/PreferencesObject.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace orvanto {
namespace {

using test::waitUntil;

QUrl fixture(const QString& name) {
    return QUrl::fromLocalFile(qEnvironmentVariable("ORVANTO_FIXTURES") + QLatin1Char('/') + name);
}

class WindowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("Orvanto"), QStringLiteral("Orvanto")).clear();
        PlayerController::Options options;
        options.installKeyRouter = false;
        controller = std::make_unique<PlayerController>(std::move(options));
        preferences = std::make_unique<Preferences>();
        presenter = std::make_unique<WindowPresenter>(controller.get(), preferences.get());
        window.setGeometry(100, 100, 300, 200);
        // On a loaded machine a first map is now and then never exposed by the window
        // manager; mapping the window again recovers it.
        bool exposed = false;
        for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
            window.show();
            exposed = waitUntil([&] { return window.isExposed(); }, 10000);
            if (!exposed) {
                qWarning("the test window was not exposed; mapping it again");
                window.hide();
                QCoreApplication::processEvents();
            }
        }
        ASSERT_TRUE(exposed) << "on " << qgetenv("DISPLAY").toStdString();
    }
    void TearDown() override {
        presenter.reset();
        controller->closeMedia();
        waitUntil([&] { return controller->runningJobs() == 0 && !controller->hasEngine(); });
        controller.reset();
    }

    bool open(const QString& name) {
        QSignalSpy opened(controller.get(), &PlayerController::videoOpened);
        controller->open({fixture(name)});
        return waitUntil([&] {
                   return controller->runningJobs() == 0 &&
                          (controller->hasMedia() || controller->alert().has_value());
               }) &&
               controller->hasMedia();
    }
    // Waits until the window's content has `size` (the window manager answers later).
    bool contentSizeBecomes(QSize size) {
        return waitUntil([&] { return window.geometry().size() == size; }, 10000);
    }

    QWindow window;
    std::unique_ptr<PlayerController> controller;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<WindowPresenter> presenter;
};

TEST_F(WindowPresenterTest, FitsTheWindowAfterAnOpenAndResizesOnCommand) {
    presenter->setWindow(&window);
    const QRect visible = window.screen()->availableGeometry();
    ASSERT_GE(visible.width(), 1200);
    ASSERT_GE(visible.height(), 700);

    ASSERT_TRUE(open("h264-aac.mp4"));
    EXPECT_EQ(presenter->contentAspect(), QSizeF(320, 240));
    // 320 × 240 fits at scale 1; the content area is at least 480 × 270.
    EXPECT_TRUE(contentSizeBecomes(QSize(480, 270)))
        << window.geometry().width() << "x" << window.geometry().height();

    presenter->resizeVideo(2);
    EXPECT_TRUE(contentSizeBecomes(QSize(640, 480)));
    presenter->fitVideoToScreen();
    const double k = std::min(visible.height() / 240.0, visible.width() / 320.0);
    // The frame (content and the window manager's decorations) fills the visible area in
    // one direction; the content keeps the picture's shape.
    ASSERT_TRUE(waitUntil([&] { return window.geometry().width() > 640; }, 10000));
    const QMargins margins = window.frameMargins();
    const QSize content = window.geometry().size();
    EXPECT_NEAR(content.width() / double(content.height()), 320.0 / 240.0, 0.01);
    EXPECT_LE(content.height() + margins.top() + margins.bottom(), visible.height());
    EXPECT_LE(content.width(), std::lround(320 * k));
    EXPECT_TRUE(waitUntil([&] { return visible.contains(window.frameGeometry()); }, 10000));
}

// Pictures are sized as displayed: a pixel aspect of 64:45 makes 720 × 576 a 1024 × 576
// picture, and a rotation of 90 degrees swaps width and height.
TEST_F(WindowPresenterTest, FitsToTheDisplayedShape) {
    presenter->setWindow(&window);
    struct Case {
        const char* file;
        QSizeF aspect;
        QSize content;
    };
    const Case cases[] = {
        {"anamorphic-720x576.mp4", QSizeF(1024, 576), QSize(1024, 576)},
        {"rotate-90.mp4", QSizeF(240, 320), QSize(480, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!QFileInfo::exists(fixture(c.file).toLocalFile())) {
            GTEST_SKIP() << "fixture missing";
        }
        ASSERT_TRUE(open(c.file));
        EXPECT_EQ(presenter->contentAspect(), c.aspect);
        EXPECT_TRUE(contentSizeBecomes(c.content))
            << window.geometry().width() << "x" << window.geometry().height();
    }
}

// Files given on the command line may open before the window is made.
TEST_F(WindowPresenterTest, AWindowSetAfterTheOpenIsFittedThen) {
    ASSERT_TRUE(open("h264-aac.mp4"));
    EXPECT_FALSE(presenter->contentAspect());
    presenter->setWindow(&window);
    EXPECT_EQ(presenter->contentAspect(), QSizeF(320, 240));
    EXPECT_TRUE(contentSizeBecomes(QSize(480, 270)));
}

TEST_F(WindowPresenterTest, WithoutThePreferenceOnlyTheShapeIsKeptAndClosingLiftsIt) {
    presenter->setWindow(&window);
    preferences->setResizeWindowToVideo(false);
    window.setGeometry(50, 60, 700, 500);
    ASSERT_TRUE(contentSizeBecomes(QSize(700, 500)));
    ASSERT_TRUE(open("h264-aac.mp4"));
    EXPECT_EQ(presenter->contentAspect(), QSizeF(320, 240));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry().size(), QSize(700, 500));

    // A resize by the user is corrected to the picture's shape, following the side that
    // changed more.
    window.resize(800, 510);
    EXPECT_TRUE(contentSizeBecomes(QSize(800, 600)));

    controller->closeMedia();
    ASSERT_TRUE(
        waitUntil([&] { return !controller->hasMedia() && controller->runningJobs() == 0; }));
    EXPECT_FALSE(presenter->contentAspect());
}

// Full screen follows the window, whoever changes it; sizing does nothing while it lasts.
TEST_F(WindowPresenterTest, FullScreenFollowsTheWindowAndStopsSizing) {
    QSignalSpy changed(presenter.get(), &WindowPresenter::isFullScreenChanged);
    presenter->setWindow(&window);
    ASSERT_TRUE(open("h264-aac.mp4"));
    ASSERT_TRUE(contentSizeBecomes(QSize(480, 270)));
    EXPECT_FALSE(presenter->isFullScreen());

    presenter->toggleFullScreen();
    EXPECT_TRUE(presenter->isFullScreen());
    EXPECT_TRUE(waitUntil([&] { return window.geometry().size() == window.screen()->size(); }));
    const QRect full = window.geometry();
    presenter->resizeVideo(1);
    presenter->fitWindowToVideo();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), full);

    // Changed by someone else (the window manager, a double click handled by the view).
    window.setWindowStates(Qt::WindowNoState);
    EXPECT_TRUE(waitUntil([&] { return !presenter->isFullScreen(); }));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(WindowPresenterTest, FloatingIsKeptBeforeTheWindowAndAppliedToIt) {
    QSignalSpy changed(presenter.get(), &WindowPresenter::isFloatingChanged);
    presenter->toggleFloating();
    EXPECT_TRUE(presenter->isFloating());
    presenter->setWindow(&window);
    EXPECT_TRUE(window.flags() & Qt::WindowStaysOnTopHint);
    presenter->toggleFloating();
    EXPECT_FALSE(presenter->isFloating());
    EXPECT_FALSE(window.flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(changed.count(), 2);
}

// The router learns the player window and drives full screen through the presenter; F
// enters it and Escape leaves it.
TEST_F(WindowPresenterTest, TheKeyRouterTogglesFullScreenThroughThePresenter) {
    presenter->setWindow(&window);
    KeyRouter& router = *controller->keyRouter();
    EXPECT_EQ(router.window(), &window);
    ASSERT_TRUE(open("h264-aac.mp4"));

    QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
    EXPECT_TRUE(router.handle(f, &window));
    EXPECT_TRUE(presenter->isFullScreen());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(router.handle(escape, &window));
    EXPECT_FALSE(presenter->isFullScreen());
    EXPECT_FALSE(router.handle(escape, &window)) << "outside full screen Escape passes on";

    presenter.reset();
    EXPECT_EQ(router.window(), nullptr);
    EXPECT_FALSE(router.handle(f, &window));
}

TEST_F(WindowPresenterTest, RaiseShowsAMinimisedWindow) {
    presenter->setWindow(&window);
    window.showMinimized();
    presenter->raise();
    EXPECT_FALSE(window.windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace orvanto
