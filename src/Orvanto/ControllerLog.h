#pragma once
// The controller's logging category, "orvanto.controller", and the one way a job reports a
// failure it recovers from instead of passing on. Main thread only.

#include <QLoggingCategory>

namespace orvanto {

Q_DECLARE_LOGGING_CATEGORY(controllerLog)

// Call only inside a catch block: writes one warning naming `what` was being done and the
// exception's message when it has one.
void logFailure(const char* what);

} // namespace orvanto
