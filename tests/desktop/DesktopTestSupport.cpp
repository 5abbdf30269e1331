/*
 * Gathers messages logged through Qt in one mutex-guarded list while a recorder's handler is
 * installed, and runs the event loop for a fixed time.
 */
#include "desktop/DesktopTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace orvanto::test {
namespace {

QMutex recordedMutex;
QStringList recorded; // guarded by recordedMutex

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&recordedMutex);
    recorded << message;
}

} // namespace

void letLateAnswersArrive(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

MessageRecorder::MessageRecorder() {
    {
        // Clearing comes before installing the handler, so nothing from an earlier recorder
        // remains and no new message is wiped.
        QMutexLocker lock(&recordedMutex);
        recorded.clear();
    }
    previous_ = qInstallMessageHandler(record);
}

MessageRecorder::~MessageRecorder() {
    qInstallMessageHandler(previous_);
}

QStringList MessageRecorder::messages() const {
    QMutexLocker lock(&recordedMutex);
    return recorded;
}

} // namespace orvanto::test
