#pragma once
// The desktop settings the views follow: Reduce Motion, Reduce Transparency, Increase
// Contrast, the dark appearance and whether a screen reader runs. One Source feeds them (the
// desktop over the session bus, see desktopSource()); tests and screenshots set them through
// set(). Until a value is stated everything is off and the appearance follows the
// application palette. Main thread only.

#include <QObject>

#include <memory>
#include <optional>

namespace orvanto {

class DesktopSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(bool darkAppearance READ darkAppearance NOTIFY darkAppearanceChanged)
    Q_PROPERTY(bool screenReaderRunning READ screenReaderRunning NOTIFY screenReaderRunningChanged)

public:
    enum class Setting {
        reduceMotion,
        reduceTransparency,
        increaseContrast,
        darkAppearance,
        screenReaderRunning
    };
    Q_ENUM(Setting)

    // Where the values come from. start() is called once, from the constructor; from then on
    // the source calls set() or followPaletteAppearance() on the main thread with every value
    // the desktop states, now or later. It is destroyed before the settings object.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void start(DesktopSettings& settings) = 0;
    };

    // No source: values change only through set().
    explicit DesktopSettings(QObject* parent = nullptr);
    explicit DesktopSettings(std::unique_ptr<Source> source, QObject* parent = nullptr);
    ~DesktopSettings() override;

    // The desktop's own settings: the settings portal (appearance, contrast, animations) and
    // the accessibility bus's screen-reader flag, followed while they change. Without a
    // session bus or those services it states nothing, silently.
    static std::unique_ptr<Source> desktopSource();

    bool reduceMotion() const { return reduceMotion_; }
    bool reduceTransparency() const { return reduceTransparency_; }
    bool increaseContrast() const { return increaseContrast_; }
    // The stated appearance, else the application palette's (a dark window colour).
    bool darkAppearance() const { return statedDark_.value_or(paletteDark_); }
    bool screenReaderRunning() const { return screenReaderRunning_; }

    void set(Setting setting, bool on);
    // Drops a stated appearance: darkAppearance follows the palette again.
    void followPaletteAppearance();

signals:
    void reduceMotionChanged();
    void reduceTransparencyChanged();
    void increaseContrastChanged();
    void darkAppearanceChanged();
    void screenReaderRunningChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateAppearance(std::optional<bool> stated, bool paletteDark);

    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    bool increaseContrast_ = false;
    bool screenReaderRunning_ = false;
    std::optional<bool> statedDark_;
    bool paletteDark_ = false;
    std::unique_ptr<Source> source_;
};

} // namespace orvanto
