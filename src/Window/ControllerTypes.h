#pragma once
// The controller's types as the window's QML sees them: the controller itself (made by the
// program, never by QML) and the read-only values it publishes.

#include "Orvanto/Feedback.h"
#include "Orvanto/MediaValues.h"
#include "Orvanto/PlayerController.h"

#include <QtQml/qqml.h>

namespace orvanto::qml {

struct PlayerControllerForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::PlayerController)
    QML_NAMED_ELEMENT(PlayerController)
    QML_UNCREATABLE("The controller is made by the program")
};

struct MediaValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::MediaValue)
    QML_VALUE_TYPE(mediaValue)
};

struct StreamValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::StreamValue)
    QML_VALUE_TYPE(streamValue)
};

struct VideoValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::VideoValue)
    QML_VALUE_TYPE(videoValue)
};

struct AudioValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::AudioValue)
    QML_VALUE_TYPE(audioValue)
};

struct SnapshotValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::SnapshotValue)
    QML_VALUE_TYPE(snapshotValue)
};

struct RecentValueForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::RecentValue)
    QML_VALUE_TYPE(recentValue)
};

struct ToastForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::Toast)
    QML_VALUE_TYPE(toast)
};

struct PlayerAlertForeign {
    Q_GADGET
    QML_FOREIGN(orvanto::PlayerAlert)
    QML_VALUE_TYPE(playerAlert)
};

} // namespace orvanto::qml
