#pragma once
// The transient feedback the player window shows: a toast (a short notice over the video)
// and an alert. Both are value types readable from QML; each instance gets a fresh id, so
// two toasts with the same text are different values.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvanto {

class Toast {
    Q_GADGET
    Q_PROPERTY(QString systemImage MEMBER systemImage CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString id READ idText CONSTANT)
public:
    Toast() = default;
    Toast(QString systemImage, QString text)
        : systemImage(std::move(systemImage)), text(std::move(text)), id(QUuid::createUuid()) {}

    QString systemImage; // icon identifier (a system symbol name)
    QString text;
    QUuid id;

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    bool operator==(const Toast&) const = default;
};

class PlayerAlert {
    Q_GADGET
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message READ messageText CONSTANT)
    Q_PROPERTY(bool hasMessage READ hasMessage CONSTANT)
    Q_PROPERTY(QString missingRecentPath READ missingRecentPathText CONSTANT)
    Q_PROPERTY(bool hasMissingRecentPath READ hasMissingRecentPath CONSTANT)
public:
    PlayerAlert() = default;
    PlayerAlert(QString title, std::optional<QString> message,
                std::optional<QString> missingRecentPath = std::nullopt)
        : id(QUuid::createUuid()), title(std::move(title)), message(std::move(message)),
          missingRecentPath(std::move(missingRecentPath)) {}

    QUuid id;
    QString title;
    std::optional<QString> message;
    // Path of a file that could not be found; the window then offers "Remove from Recents".
    std::optional<QString> missingRecentPath;

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    QString messageText() const { return message.value_or(QString()); }
    bool hasMessage() const { return message.has_value(); }
    QString missingRecentPathText() const { return missingRecentPath.value_or(QString()); }
    bool hasMissingRecentPath() const { return missingRecentPath.has_value(); }
    bool operator==(const PlayerAlert&) const = default;
};

} // namespace orvanto

Q_DECLARE_METATYPE(orvanto::Toast)
Q_DECLARE_METATYPE(orvanto::PlayerAlert)
