/*
 * Passes client calls and player state reads on to the service object, which is also each
 * adaptor's QObject parent. Nothing is cached or checked here, so an answer reflects the service
 * at the moment of the call, and a NaN or out-of-range argument reaches the service as the client
 * sent it. Seeked travels the other way: the service emits it on the player adaptor.
 */
#include "Window/desktop/MprisAdaptors.h"

#include "Window/desktop/MprisService.h"

namespace orvanto {

// The parent must be the object registered on the bus, because QtDBus finds adaptors among that
// object's children; the parent also deletes the adaptor.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

bool MprisRootAdaptor::canQuit() const {
    return service_->canQuit();
}

bool MprisRootAdaptor::canRaise() const {
    return service_->canRaise();
}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Orvanto");
}

QString MprisRootAdaptor::desktopEntry() const {
    return MprisService::applicationId;
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return MprisService::supportedUriSchemes();
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return MprisService::supportedMimeTypes();
}

void MprisRootAdaptor::Raise() {
    service_->raise();
}

void MprisRootAdaptor::Quit() {
    service_->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return service_->playbackStatus();
}

double MprisPlayerAdaptor::rate() const {
    return service_->rate();
}

// The service ignores NaN, treats 0 as a pause and clamps the rest.
void MprisPlayerAdaptor::setRate(double rate) {
    service_->setRate(rate);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_->metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service_->volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    service_->setVolume(volume);
}

// Microseconds. The service leaves this out of its change signals, so clients read it when they
// need it.
qlonglong MprisPlayerAdaptor::position() const {
    return service_->position();
}

double MprisPlayerAdaptor::minimumRate() const {
    return MprisService::minimumRate;
}

double MprisPlayerAdaptor::maximumRate() const {
    return MprisService::maximumRate;
}

bool MprisPlayerAdaptor::canGoNext() const {
    return service_->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return service_->canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const {
    return service_->canPlay();
}

bool MprisPlayerAdaptor::canPause() const {
    return service_->canPause();
}

bool MprisPlayerAdaptor::canSeek() const {
    return service_->canSeek();
}

void MprisPlayerAdaptor::Next() {
    service_->next();
}

void MprisPlayerAdaptor::Previous() {
    service_->previous();
}

void MprisPlayerAdaptor::Pause() {
    service_->pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_->playPause();
}

void MprisPlayerAdaptor::Stop() {
    service_->stop();
}

void MprisPlayerAdaptor::Play() {
    service_->play();
}

// Relative to the current time, in microseconds; negative goes back.
void MprisPlayerAdaptor::Seek(qlonglong offset) {
    service_->seek(offset);
}

// Absolute, in microseconds; the service drops the call when trackId is not the current track.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    service_->setPosition(trackId, position);
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    service_->openUri(uri);
}

} // namespace orvanto
