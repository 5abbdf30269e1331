#pragma once
// The desktop's media-player interface on the session bus: org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2, under the bus name
// org.mpris.MediaPlayer2.orvanto (org.mpris.MediaPlayer2.orvanto.instance<pid> when another
// process holds it). Media keys, lock screens and panel widgets read the player's state here
// and act through the controller, so every rule of its operations applies to them as well.
//
// Values cross the bus in the interface's units: times are microseconds, rates and volumes
// plain doubles. Every published property change goes out as one PropertiesChanged signal
// per interface; Position is read on demand and never published (clients extrapolate it from
// Rate and the Seeked signal).
//
// The bus name is requested without waiting, so start-up does not wait for the bus: the
// service is registered once registrationFinished() has been emitted with a name. Without a
// session bus it stays unregistered and does nothing; the player runs without it. Thread:
// main thread only.

#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace orvanto {

class MprisPlayerAdaptor;
class PlayerController;
enum class StartState;

class MprisService : public QObject {
    Q_OBJECT

public:
    // The bus name without an instance suffix.
    static const QString busName;
    // The application id: names the desktop file (DesktopEntry).
    static const QString applicationId;

    // Puts its object on the session bus when there is one and requests the bus name;
    // registrationFinished() follows from the event loop. `controller` must outlive the
    // service (both belong to the composition root).
    explicit MprisService(PlayerController* controller, QObject* parent = nullptr);
    ~MprisService() override;

    // Raise: brings the player window to the front. Without a handler CanRaise is false.
    void setRaiseHandler(std::function<void()> raise);
    // Quit: runs the application's quit sequence. Called after the method's reply is sent,
    // from the event loop. Without a handler CanQuit is false.
    void setQuitHandler(std::function<void()> quit);

    // True when the object and a bus name are registered (from registrationFinished() on).
    bool isRegistered() const { return !registeredName_.isEmpty(); }
    // The bus name held; empty when unregistered.
    const QString& registeredName() const { return registeredName_; }

    // --- org.mpris.MediaPlayer2 (called by its adaptor) -------------------------------------
    bool canQuit() const { return bool(quit_); }
    bool canRaise() const { return bool(raise_); }
    static QStringList supportedUriSchemes();
    static QStringList supportedMimeTypes();
    void raise();
    void quit();

    // --- org.mpris.MediaPlayer2.Player (called by its adaptor) ------------------------------
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // Microseconds.
    qlonglong position() const;
    double rate() const;
    // 0 pauses; any other value is clamped to minimumRate…maximumRate; NaN is ignored.
    void setRate(double rate);
    double volume() const;
    // Clamped to 0…1; NaN is ignored.
    void setVolume(double volume);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

    void play();
    void pause();
    void playPause();
    // Pauses and returns to the start; the file stays open.
    void stop();
    void next();
    void previous();
    // Relative, microseconds. Before the start: the start. Past the end: the next playlist
    // entry when there is one, else the end.
    void seek(qlonglong offset);
    // Absolute, microseconds. Ignored unless `trackId` names the open file and the position
    // lies within 0…length.
    void setPosition(const QDBusObjectPath& trackId, qlonglong position);
    // Opens a file URI as the playlist; other schemes are ignored.
    void openUri(const QString& uri);

    // Interface limits of Rate.
    static constexpr double minimumRate = 0.25;
    static constexpr double maximumRate = 4;

signals:
    // The name requests are answered (or there is no bus to ask): registeredName() is the
    // name held, or empty. Emitted once, from the event loop.
    void registrationFinished();

private:
    // Requests the first of `names` without queueing for it; on refusal the next one.
    void requestName(QStringList names);
    // The published properties of each interface with their current values.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;
    // Compares the published properties with what was last sent and signals the differences.
    void publishChanges();
    void schedulePublish();
    void emitPropertiesChanged(const QString& interface, const QVariantMap& changed);
    void noteSeek(double seconds);
    void noteMedia();
    QDBusObjectPath trackId() const;
    double lengthSeconds() const;
    // How Next and Previous start the entry they open: as the current one is.
    StartState currentStartState() const;

    QPointer<PlayerController> controller_;
    std::function<void()> raise_;
    std::function<void()> quit_;
    QString registeredName_;
    // Counts successful opens; names the open file's track id.
    quint64 trackSerial_ = 0;
    bool publishScheduled_ = false;
    // The values last sent, per interface.
    QVariantMap sentRoot_;
    QVariantMap sentPlayer_;
    // Owned by this object (its QObject child); sends Seeked.
    MprisPlayerAdaptor* playerAdaptor_ = nullptr;
};

} // namespace orvanto
