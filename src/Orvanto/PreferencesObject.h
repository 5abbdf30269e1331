#pragma once
// The preferences the views read and the settings write, as one object with a notifying
// property per key. It keeps nothing itself: every read goes to the Pref store, every write
// is stored there at once, and a property notifies whenever its key's value changes through
// Pref, whoever wrote it (this object, another one, or the controller). A key never written
// reads as its registered default. Main thread only.

#include <QObject>
#include <QString>

namespace orvanto {

class Preferences : public QObject {
    Q_OBJECT
    // Factor of the subtitle text size.
    Q_PROPERTY(
        double subtitleScale READ subtitleScale WRITE setSubtitleScale NOTIFY subtitleScaleChanged)
    // Seconds of idle time before the stage hides its controls.
    Q_PROPERTY(double controlsHideDelay READ controlsHideDelay WRITE setControlsHideDelay NOTIFY
                   controlsHideDelayChanged)
    // The control bar shows the remaining time instead of the duration.
    Q_PROPERTY(bool showRemainingTime READ showRemainingTime WRITE setShowRemainingTime NOTIFY
                   showRemainingTimeChanged)
    // Seconds, as stored (readers that jump raise it to at least 1 themselves).
    Q_PROPERTY(int skipInterval READ skipInterval WRITE setSkipInterval NOTIFY skipIntervalChanged)
    Q_PROPERTY(bool resizeWindowToVideo READ resizeWindowToVideo WRITE setResizeWindowToVideo NOTIFY
                   resizeWindowToVideoChanged)
    Q_PROPERTY(bool resumePlayback READ resumePlayback WRITE setResumePlayback NOTIFY
                   resumePlaybackChanged)
    Q_PROPERTY(bool autoAdvance READ autoAdvance WRITE setAutoAdvance NOTIFY autoAdvanceChanged)
    // Takes effect with the next file opened.
    Q_PROPERTY(bool hardwareDecoding READ hardwareDecoding WRITE setHardwareDecoding NOTIFY
                   hardwareDecodingChanged)

public:
    // Registers the store's defaults.
    explicit Preferences(QObject* parent = nullptr);

    double subtitleScale() const;
    double controlsHideDelay() const;
    bool showRemainingTime() const;
    int skipInterval() const;
    bool resizeWindowToVideo() const;
    bool resumePlayback() const;
    bool autoAdvance() const;
    bool hardwareDecoding() const;

    void setSubtitleScale(double scale);
    void setControlsHideDelay(double seconds);
    void setShowRemainingTime(bool show);
    void setSkipInterval(int seconds);
    void setResizeWindowToVideo(bool resize);
    void setResumePlayback(bool resume);
    void setAutoAdvance(bool advance);
    void setHardwareDecoding(bool preferHardware);

signals:
    void subtitleScaleChanged();
    void controlsHideDelayChanged();
    void showRemainingTimeChanged();
    void skipIntervalChanged();
    void resizeWindowToVideoChanged();
    void resumePlaybackChanged();
    void autoAdvanceChanged();
    void hardwareDecodingChanged();

private:
    void keyChanged(const QString& key);
};

} // namespace orvanto
