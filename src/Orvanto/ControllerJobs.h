#pragma once
// Private to the controller's implementation files: the bookkeeping of one job.
//
// A job is a QCoro coroutine started on the main thread and left running. JobScope counts
// it in runningJobs() and holds the controller weakly: after every co_await the job checks
// `if (!job) co_return;` before touching the controller, which may have been destroyed
// while the request was served.

#include "Orvanto/PlayerController.h"

#include <QPointer>

namespace orvanto {

class JobScope {
public:
    explicit JobScope(PlayerController* controller) : controller_(controller) {
        ++controller->runningJobs_;
    }
    ~JobScope() {
        if (controller_) {
            --controller_->runningJobs_;
        }
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

    explicit operator bool() const { return !controller_.isNull(); }

private:
    QPointer<PlayerController> controller_;
};

// The UTF-8 form of a local file URL's path (not percent-encoded).
std::string localPath(const QUrl& url);

} // namespace orvanto
