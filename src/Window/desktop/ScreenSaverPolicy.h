#pragma once
// Decides when the screen saver is held off: while a file with a picture plays. Pausing,
// the end of the file, closing it, a failure, an audio-only file and quitting all let it go.
// Follows the controller's signals on the main thread.

#include <QObject>
#include <QPointer>

namespace orvanto {

class PlayerController;
class ScreenSaverInhibitor;
struct PlaybackSnapshot;

class ScreenSaverPolicy : public QObject {
    Q_OBJECT

public:
    // The controller must outlive this object.
    ScreenSaverPolicy(const PlayerController& controller, ScreenSaverInhibitor& inhibitor,
                      QObject* parent = nullptr);

    static bool wantsInhibit(const PlaybackSnapshot& snapshot, bool hasVideo);

private:
    void update();

    const PlayerController& controller_;
    QPointer<ScreenSaverInhibitor> inhibitor_;
};

} // namespace orvanto
