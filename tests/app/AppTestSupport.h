#pragma once
// Shared by the application tests: waiting on the Qt event loop, generated media, and
// recording stand-ins for the desktop facilities the controller calls.

#include "Orvanto/Clock.h"
#include "Orvanto/PlatformServices.h"
#include "Orvanto/PlayerController.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "MediaPlatform/NullDisplay.h"
#include "support/EventLoopWait.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orvanto::test {

// Media generated once per build folder (safe when test processes run in parallel).
// clip.mp4: 40 s, 320×240 H.264 + AAC; long.mp4: 120 s of the same at 10 pictures a second,
// for checks that must not race real-time playback into the last 15 s, where resume points
// are no longer kept; short.mp4: 1.5 s like clip.mp4; tone.m4a: 3 s of
// AAC only; undecodable.mkv: 4 s whose video codec is unknown, with decodable audio;
// broken.mp4: text that is no media; subs.srt: two cues; notsubs.srt: no cues.
QString mediaPath(const QString& name);
QUrl mediaUrl(const QString& name);

class FakePanels final : public FilePanels {
public:
    QList<QUrl> chooseMediaFiles() override;
    std::optional<QUrl> chooseSubtitleFile(const QString& startFolder) override;
    std::optional<QString> chooseFrameDestination(const QString& suggestedName) override;

    // Answers, used once each; an empty queue answers "cancelled".
    std::deque<QList<QUrl>> mediaAnswers;
    std::deque<std::optional<QUrl>> subtitleAnswers;
    std::deque<std::optional<QString>> destinationAnswers;
    // What the panels were asked.
    QStringList subtitleStartFolders;
    QStringList suggestedNames;
};

class FakeClipboard final : public Clipboard {
public:
    void setPng(const QByteArray& png) override { this->png = png; }
    void setText(const QString& text) override { this->text = text; }
    std::optional<QByteArray> png;
    std::optional<QString> text;
};

class CountingBeeper final : public Beeper {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text) override { texts << text; }
    QStringList texts;
};

// A controller wired to the stand-ins above, a manual clock and the real engine, with the
// key router left uninstalled unless asked for.
struct ControllerRig {
    explicit ControllerRig(bool installKeyRouter = false);
    ~ControllerRig();

    // Opens `names` as the playlist and waits until the first is open (or failed).
    bool openAndWait(const QStringList& names);
    // Waits until no job runs and, when a file is open, the engine has published.
    bool settle();
    // Engines made so far; engines alive and not closed when another was made.
    int enginesMade() const { return *enginesMade_; }
    int overlappingEngines() const { return *overlapping_; }
    // The engine made last, while it lives.
    std::shared_ptr<PlaybackEngine> lastEngine() const {
        return engines_->empty() ? nullptr : engines_->back().lock();
    }

    std::shared_ptr<FakePanels> panels = std::make_shared<FakePanels>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<CountingBeeper> beeper = std::make_shared<CountingBeeper>();
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Seeks the controller sent: (seconds, precise).
    std::shared_ptr<std::vector<std::pair<double, bool>>> seeks =
        std::make_shared<std::vector<std::pair<double, bool>>>();
    std::unique_ptr<PlayerController> controller;

private:
    // Pulls pictures as a window would, so they count as shown.
    std::unique_ptr<NullDisplay> display_;
    std::shared_ptr<int> enginesMade_ = std::make_shared<int>(0);
    std::shared_ptr<int> overlapping_ = std::make_shared<int>(0);
    std::shared_ptr<std::vector<std::weak_ptr<PlaybackEngine>>> engines_ =
        std::make_shared<std::vector<std::weak_ptr<PlaybackEngine>>>();
};

// Collects the warnings logged under one category while it lives (others go on to the
// previous handler). One at a time; main thread only.
class LogCapture {
public:
    explicit LogCapture(QString category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QString category;
    QStringList warnings;
};

// Forgets every stored preference and the library file of this test process.
void resetUserState();

} // namespace orvanto::test
