/*
 * Presents a PlayerController on the session bus as an MPRIS media player. Construction attaches
 * the adaptors, exports the object and then requests a bus name asynchronously; change signals
 * wait until a name is held. Client actions are checked against the current state and turned into
 * controller calls. In the other direction, controller signals schedule a single deferred
 * comparison of the current properties with the last set sent, and the differences go out as
 * PropertiesChanged. Seeks are announced separately through Seeked.
 */
#include "Window/desktop/MprisService.h"

#include "Window/desktop/ApplicationId.h"
#include "Window/desktop/DesktopBus.h"
#include "Window/desktop/MprisAdaptors.h"

#include "Orvanto/MediaTypes.h"
#include "Orvanto/MediaValues.h"
#include "Orvanto/PlayerController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanto {

const QString MprisService::applicationId = QString::fromLatin1(ApplicationId::name);
const QString MprisService::busName = QStringLiteral("org.mpris.MediaPlayer2.orvanto");

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// RequestName's flag and answers (the D-Bus specification's numbers).
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The interface's track id for "no track".
const QString noTrackPath = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Track ids of opened files: this prefix and a serial number.
const QString trackPathPrefix =
    QString::fromLatin1(ApplicationId::objectPath) + QStringLiteral("/track/");

constexpr double microsPerSecond = 1e6;

// Converts to the interface's microseconds, rounding to the nearest: 1.2345678 s gives 1234568,
// where truncation would give 1234567.
qlonglong toMicros(double seconds) {
    return std::llround(seconds * microsPerSecond);
}

// The controller signals after which a published property may have changed.
constexpr std::array stateSignals{
    &PlayerController::mediaChanged,        &PlayerController::snapshotChanged,
    &PlayerController::currentIndexChanged, &PlayerController::playlistChanged,
    &PlayerController::hasNextChanged,      &PlayerController::durationChanged,
    &PlayerController::titleChanged,        &PlayerController::currentURLChanged,
    &PlayerController::volumeChanged,
};

// The value of the first tag named `key` in any letter case; empty when there is none.
QString tagValue(const OpenedMedia& media, QStringView key) {
    for (const MetadataTag& tag : media.info.metadata) {
        // A matching tag with an empty value is passed over, so a later one with the same key can
        // still supply the value.
        if (toQString(tag.key).compare(key, Qt::CaseInsensitive) == 0 && !tag.value.empty()) {
            return toQString(tag.value);
        }
    }
    return {};
}

} // namespace

MprisService::MprisService(PlayerController* controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    // Both adaptors must exist before registerObject, which exports the adaptors it finds on this
    // object. They are children of the service, so no delete is needed.
    new MprisRootAdaptor(this);
    playerAdaptor_ = new MprisPlayerAdaptor(this);

    // The track id must change before the metadata is compared.
    connect(controller, &PlayerController::mediaChanged, this, &MprisService::noteMedia);
    for (auto signal : stateSignals) {
        connect(controller, signal, this, &MprisService::schedulePublish);
    }
    connect(controller, &PlayerController::seeked, this, &MprisService::noteSeek);
    // The controller may already have media open, in which case no mediaChanged would come to
    // number it.
    noteMedia();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        // Queued rather than emitted directly, so that the creator can connect to
        // registrationFinished after the constructor returns.
        QMetaObject::invokeMethod(this, &MprisService::registrationFinished, Qt::QueuedConnection);
        return;
    }
    // The plain name is tried first. When another instance holds it, the process id makes a second
    // one, such as "org.mpris.MediaPlayer2.orvanto.instance4242".
    requestName(
        {busName, busName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())});
}

// Tries the names in order, calling itself from the reply with one name fewer each time. An empty
// list means that every name was refused: the object is withdrawn from the bus, and
// registrationFinished is still emitted so that a listener is not left waiting.
void MprisService::requestName(QStringList names) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (names.isEmpty()) {
        bus.unregisterObject(objectPath);
        emit registrationFinished();
        return;
    }
    const QString name = names.takeFirst();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    call << name << doNotQueue;
    DesktopBus::callAsync(bus, call, this, [this, name, names](const QDBusMessage& reply) {
        // A reply without arguments gives 0, which matches neither accepted answer.
        const uint answer = reply.arguments().value(0).toUInt();
        if (reply.type() != QDBusMessage::ReplyMessage ||
            (answer != primaryOwner && answer != alreadyOwner)) {
            requestName(names);
            return;
        }
        registeredName_ = name;
        // The state at registration becomes the baseline. Clients read the properties for
        // themselves when they find the player, so only later differences need to be signalled.
        sentRoot_ = rootProperties();
        sentPlayer_ = playerProperties();
        emit registrationFinished();
    });
}

MprisService::~MprisService() {
    if (isRegistered()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPath);
        bus.unregisterService(registeredName_);
    }
}

void MprisService::setRaiseHandler(std::function<void()> raise) {
    raise_ = std::move(raise);
    // CanRaise is among the compared root properties, so a change that comes with the handler is
    // announced.
    schedulePublish();
}

void MprisService::setQuitHandler(std::function<void()> quit) {
    quit_ = std::move(quit);
    schedulePublish();
}

// --- org.mpris.MediaPlayer2 ------------------------------------------------------------------

QStringList MprisService::supportedUriSchemes() {
    return {QStringLiteral("file")};
}

QStringList MprisService::supportedMimeTypes() {
    // Built on the first call and kept, since the extension lists are looked up one by one in the
    // MIME database.
    static const QStringList types = [] {
        QMimeDatabase database;
        QStringList names;
        for (const QString& extension :
             MediaTypes::videoExtensions() + MediaTypes::audioExtensions()) {
            // Only the name is matched, so no such file has to exist: "mp4" is looked up as
            // "a.mp4".
            const QMimeType type = database.mimeTypeForFile(QStringLiteral("a.") + extension,
                                                            QMimeDatabase::MatchExtension);
            // An unknown extension yields the database's default type, which would claim arbitrary
            // binary files. Several extensions can share one type, hence the duplicate check.
            if (type.isValid() && !type.isDefault() && !names.contains(type.name())) {
                names << type.name();
            }
        }
        return names;
    }();
    return types;
}

void MprisService::raise() {
    if (raise_) {
        raise_();
    }
}

void MprisService::quit() {
    // The timer holds its own copy of the handler, so replacing quit_ before it fires does not
    // affect this request. Destroying the service first cancels it.
    if (quit_) {
        // From the event loop, so that the caller gets its reply before the sequence starts.
        QTimer::singleShot(0, this, [quit = quit_] { quit(); });
    }
}

// --- org.mpris.MediaPlayer2.Player: state ----------------------------------------------------

QString MprisService::playbackStatus() const {
    if (!controller_ || !controller_->hasMedia()) {
        return QStringLiteral("Stopped");
    }
    switch (controller_->snapshot().phase.kind()) {
    case PlaybackPhase::Kind::playing:
        return QStringLiteral("Playing");
    // A file that has played to its end is still open, so it is reported as paused rather than
    // stopped.
    case PlaybackPhase::Kind::paused:
    case PlaybackPhase::Kind::ended:
        return QStringLiteral("Paused");
    case PlaybackPhase::Kind::idle:
    case PlaybackPhase::Kind::loading:
    case PlaybackPhase::Kind::failed:
        break;
    }
    return QStringLiteral("Stopped");
}

// The serial grows with each opened medium, so opening the same file twice gives two ids, for
// example ".../track/3" and then ".../track/4". That lets setPosition recognise a request meant
// for the earlier one.
QDBusObjectPath MprisService::trackId() const {
    if (!controller_ || !controller_->hasMedia()) {
        return QDBusObjectPath(noTrackPath);
    }
    return QDBusObjectPath(trackPathPrefix + QString::number(trackSerial_));
}

double MprisService::lengthSeconds() const {
    return controller_ ? controller_->duration() : 0;
}

QVariantMap MprisService::metadata() const {
    // The track id is present even with nothing open; the other entries are added only when there
    // is a value for them.
    QVariantMap values{{QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())}};
    if (!controller_ || !controller_->hasMedia()) {
        return values;
    }
    values.insert(QStringLiteral("xesam:title"), controller_->title());
    // An unknown duration leaves the entry out instead of stating a length of 0.
    if (const double length = lengthSeconds(); length > 0) {
        values.insert(QStringLiteral("mpris:length"), toMicros(length));
    }
    if (const QUrl url = controller_->currentURL(); url.isValid()) {
        values.insert(QStringLiteral("xesam:url"), QString::fromUtf8(url.toEncoded()));
    }
    // Relies on the hasMedia() check above; do not move this line before it.
    const OpenedMedia& media = *controller_->media();
    if (const QString artist = tagValue(media, u"artist"); !artist.isEmpty()) {
        // The interface defines the artist as a list of strings, so the single tag value is
        // wrapped in one.
        values.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    }
    if (const QString album = tagValue(media, u"album"); !album.isEmpty()) {
        values.insert(QStringLiteral("xesam:album"), album);
    }
    return values;
}

qlonglong MprisService::position() const {
    return controller_ ? toMicros(controller_->snapshot().time) : 0;
}

double MprisService::rate() const {
    return controller_ ? double(controller_->snapshot().rate) : 1.0;
}

double MprisService::volume() const {
    return controller_ ? controller_->volume() : 0;
}

bool MprisService::canGoNext() const {
    return controller_ && controller_->hasNext();
}

bool MprisService::canGoPrevious() const {
    // Needs open media only, not an earlier playlist entry; what Previous does is left to the
    // controller.
    return controller_ && controller_->hasMedia();
}

bool MprisService::canPlay() const {
    return controller_ && controller_->hasMedia();
}

bool MprisService::canPause() const {
    // Does not depend on the phase: a paused file still counts as one that can be paused.
    return canPlay();
}

bool MprisService::canSeek() const {
    // Without a known length there is no range to seek in, so seek and setPosition do nothing.
    return canPlay() && lengthSeconds() > 0;
}

// --- org.mpris.MediaPlayer2.Player: actions --------------------------------------------------

void MprisService::setRate(double rate) {
    // NaN must be stopped here, because std::clamp would pass it through: its comparisons with the
    // limits are both false.
    if (!controller_ || std::isnan(rate)) {
        return;
    }
    // The interface treats a rate of 0 as a pause. This comes before the clamp, which only yields
    // speeds between the two limits.
    if (rate == 0) {
        pause();
        return;
    }
    controller_->setRate(float(std::clamp(rate, minimumRate, maximumRate)));
}

void MprisService::setVolume(double volume) {
    if (!controller_ || std::isnan(volume)) {
        return;
    }
    // Out-of-range volumes are limited, not refused: 1.4 becomes 1.0 and -0.2 becomes 0.0.
    controller_->setVolume(std::clamp(volume, 0.0, 1.0));
}

void MprisService::play() {
    // The action used here is a toggle, so the phase is checked first; otherwise a second Play
    // would pause the file.
    if (canPlay() && !controller_->snapshot().phase.is(PlaybackPhase::Kind::playing)) {
        controller_->togglePlayPause();
    }
}

void MprisService::pause() {
    // The counterpart of play(): a Pause outside the playing phase must not start playback.
    if (canPause() && controller_->snapshot().phase.is(PlaybackPhase::Kind::playing)) {
        controller_->togglePlayPause();
    }
}

void MprisService::playPause() {
    if (canPause()) {
        controller_->togglePlayPause();
    }
}

void MprisService::stop() {
    if (!canPause()) {
        return;
    }
    // Stop pauses and rewinds but leaves the file open, so a later Play can start it from the
    // beginning.
    pause();
    controller_->seek(0);
}

void MprisService::next() {
    if (canGoNext()) {
        controller_->playNext(currentStartState());
    }
}

void MprisService::previous() {
    if (canGoPrevious()) {
        controller_->previous(currentStartState());
    }
}

StartState MprisService::currentStartState() const {
    // Paused or stopped stays that way across Next and Previous; playing goes on playing.
    return controller_->snapshot().phase.is(PlaybackPhase::Kind::playing) ? StartState::playing
                                                                          : StartState::paused;
}

void MprisService::seek(qlonglong offset) {
    if (!canSeek()) {
        return;
    }
    const double length = lengthSeconds();
    const double target = controller_->snapshot().time + double(offset) / microsPerSecond;
    // Seeking beyond the end acts like Next. With a length of 100 s and the time at 95 s, an
    // offset of 10000000 gives 105 s and moves on; without a next item the clamp below lands on
    // 100 s. A target of exactly 100 s stays in the file.
    if (target > length && canGoNext()) {
        controller_->playNext(currentStartState());
        return;
    }
    // Going back past the start lands on 0: at 10 s, an offset of -15000000 gives -5 s before the
    // clamp.
    controller_->seek(std::clamp(target, 0.0, length));
}

// Unlike seek, a position outside the file is ignored, not clamped, and so is one for a track that
// is no longer current. The limit is rounded by toMicros just as mpris:length is, so a client may
// send back the exact length it was given.
void MprisService::setPosition(const QDBusObjectPath& trackId, qlonglong position) {
    if (!canSeek() || trackId != this->trackId() || position < 0 ||
        position > toMicros(lengthSeconds())) {
        return;
    }
    controller_->seek(double(position) / microsPerSecond);
}

void MprisService::openUri(const QString& uri) {
    // Strict parsing rejects a malformed URI instead of repairing it into some other path.
    const QUrl url(uri, QUrl::StrictMode);
    if (!controller_ || !url.isValid() || !url.isLocalFile()) {
        return;
    }
    // A file on another host is not this computer's file; a relative path names no file.
    if ((!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) ||
        !QDir::isAbsolutePath(url.path())) {
        return;
    }
    controller_->open({QUrl::fromLocalFile(url.path())});
}

// --- Change signals --------------------------------------------------------------------------

void MprisService::noteMedia() {
    // Closing the media keeps the serial, as trackId() then answers with the "no track" path; the
    // next file continues the count.
    if (controller_ && controller_->hasMedia()) {
        ++trackSerial_;
    }
}

void MprisService::noteSeek(double seconds) {
    if (!isRegistered()) {
        return;
    }
    // The engine keeps a seek within the file; say where it lands.
    const double length = lengthSeconds();
    const double landing = std::max(seconds, 0.0);
    // With a length of 120 s, a seek to 130 s is announced as 120000000. When the length is
    // unknown only the lower bound of 0 applies.
    emit playerAdaptor_->Seeked(toMicros(length > 0 ? std::min(landing, length) : landing));
}

// Holds just the root properties that can change at run time; the rest are fixed and need no
// change signal.
QVariantMap MprisService::rootProperties() const {
    return {{QStringLiteral("CanQuit"), canQuit()}, {QStringLiteral("CanRaise"), canRaise()}};
}

// Position is left out because it moves constantly during playback; clients read it and correct
// themselves on Seeked. The rate limits and CanControl are constant. A new property that can
// change belongs here, or its changes are never announced.
QVariantMap MprisService::playerProperties() const {
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void MprisService::schedulePublish() {
    // One comparison for the several signals a single state change raises.
    if (!isRegistered() || publishScheduled_) {
        return;
    }
    publishScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before publishing, so a state change raised while publishing schedules another
        // round instead of being lost.
        publishScheduled_ = false;
        publishChanges();
    });
}

void MprisService::publishChanges() {
    const auto publish = [this](const QString& interface, QVariantMap current, QVariantMap& sent) {
        QVariantMap changed;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            // Metadata is compared and sent as one value: a new title sends the whole map again,
            // while a pause normally sends just PlaybackStatus.
            if (sent.value(it.key()) != it.value()) {
                changed.insert(it.key(), it.value());
            }
        }
        // The baseline is replaced before the signal goes out, and only after the loop, which
        // still iterates over the map moved from here.
        sent = std::move(current);
        if (!changed.isEmpty()) {
            emitPropertiesChanged(interface, changed);
        }
    };
    publish(rootInterface, rootProperties(), sentRoot_);
    publish(playerInterface, playerProperties(), sentPlayer_);
}

// QtDBus does not send PropertiesChanged for adaptor properties by itself, so the signal is built
// by hand. It must come from the exported object's path for clients to match it to the player.
void MprisService::emitPropertiesChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument lists properties whose new value is not included; it is empty because the
    // values are sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace orvanto
