/*
 * Turns the exception currently being handled into one warning line, choosing the text by the
 * exception's type.
 */
#include "Orvanto/ControllerLog.h"

#include "PlaybackCore/Foundation/PlaybackError.h"

#include <exception>

namespace orvanto {

Q_LOGGING_CATEGORY(controllerLog, "orvanto.controller")

void logFailure(const char* what) {
    try {
        // Rethrows the exception being handled so the clauses below can sort it by type; with none
        // active, this would terminate the process.
        throw;
    } catch (const PlaybackError& error) {
        qCWarning(controllerLog).noquote()
            << what << "failed:" << QString::fromStdString(error.errorDescription());
    } catch (const std::exception& error) {
        qCWarning(controllerLog).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(controllerLog).noquote() << what << "failed with an unknown error";
    }
}

} // namespace orvanto
