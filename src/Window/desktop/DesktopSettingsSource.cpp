// The desktop's settings over the session bus: the settings portal's appearance, contrast
// and animation keys (read at start, then followed through SettingChanged), and the
// accessibility bus's ScreenReaderEnabled flag (read when the service is there, then followed
// through PropertiesChanged). Every call is asynchronous; a missing bus or service states
// nothing.

#include "Window/desktop/ApplicationId.h"
#include "Window/desktop/DesktopBus.h"
#include "Window/desktop/DesktopSettings.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QHash>

namespace orvanto {
namespace {

using DesktopBus::portalPath;
using DesktopBus::portalService;
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";

constexpr char a11yService[] = "org.a11y.Bus";
constexpr char a11yPath[] = "/org/a11y/bus";
constexpr char a11yStatusInterface[] = "org.a11y.Status";
constexpr char propertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char screenReaderProperty[] = "ScreenReaderEnabled";

using Setting = DesktopSettings::Setting;

// One portal key and what its value means here.
struct PortalKey {
    const char* group;
    const char* key;
    void (*apply)(DesktopSettings& settings, const QVariant& value);
};

const PortalKey portalKeys[] = {
    // 1 prefers dark, 2 prefers light, 0 states no preference.
    {"org.freedesktop.appearance", "color-scheme",
     [](DesktopSettings& settings, const QVariant& value) {
         switch (value.toUInt()) {
         case 1:
             settings.set(Setting::darkAppearance, true);
             break;
         case 2:
             settings.set(Setting::darkAppearance, false);
             break;
         default:
             settings.followPaletteAppearance();
             break;
         }
     }},
    // 1 asks for higher contrast, 0 states no preference.
    {"org.freedesktop.appearance", "contrast",
     [](DesktopSettings& settings, const QVariant& value) {
         settings.set(Setting::increaseContrast, value.toUInt() == 1);
     }},
    {"org.gnome.desktop.interface", "enable-animations",
     [](DesktopSettings& settings, const QVariant& value) {
         settings.set(Setting::reduceMotion, !value.toBool());
     }},
    // No desktop states Reduce Transparency through the portal; the program reads its own
    // key there, which a desktop (or a test's portal) may serve.
    {ApplicationId::name, "reduce-transparency",
     [](DesktopSettings& settings, const QVariant& value) {
         settings.set(Setting::reduceTransparency, value.toBool());
     }},
    // Plasma turns animations off with a duration factor of 0.
    {"org.kde.kdeglobals.KDE", "AnimationDurationFactor",
     [](DesktopSettings& settings, const QVariant& value) {
         settings.set(Setting::reduceMotion, value.toDouble() <= 0.0);
     }},
};

const PortalKey* findKey(const QString& group, const QString& key) {
    for (const PortalKey& row : portalKeys) {
        if (group == QLatin1String(row.group) && key == QLatin1String(row.key)) {
            return &row;
        }
    }
    return nullptr;
}

class BusSettingsSource final : public QObject, public DesktopSettings::Source {
    Q_OBJECT

public:
    void start(DesktopSettings& settings) override {
        settings_ = &settings;
        const auto bus = DesktopBus::session();
        if (!bus) {
            return;
        }
        bus_ = *bus;
        bus_.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                     SLOT(portalSettingChanged(QDBusMessage)));
        // A portal that starts (again) is read afresh.
        auto* portalWatcher = new QDBusServiceWatcher(
            portalService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
        connect(portalWatcher, &QDBusServiceWatcher::serviceRegistered, this,
                &BusSettingsSource::readPortal);
        readPortal();

        bus_.connect(a11yService, a11yPath, propertiesInterface, "PropertiesChanged", this,
                     SLOT(a11yPropertiesChanged(QDBusMessage)));
        // No accessibility bus, no screen reader.
        auto* a11yWatcher = new QDBusServiceWatcher(a11yService, bus_,
                                                    QDBusServiceWatcher::WatchForRegistration |
                                                        QDBusServiceWatcher::WatchForUnregistration,
                                                    this);
        connect(a11yWatcher, &QDBusServiceWatcher::serviceRegistered, this,
                &BusSettingsSource::readScreenReader);
        connect(a11yWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { settings_->set(Setting::screenReaderRunning, false); });
        readScreenReader();
    }

private slots:
    // SettingChanged(namespace, key, value).
    void portalSettingChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() != 3) {
            return;
        }
        const QString group = arguments[0].toString();
        const QString key = arguments[1].toString();
        if (const PortalKey* row = findKey(group, key)) {
            ++changes_[group + QLatin1Char('/') + key];
            row->apply(*settings_, DesktopBus::unwrap(arguments[2]));
        }
    }

    // PropertiesChanged(interface, changed properties, invalidated names).
    void a11yPropertiesChanged(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() != 3 ||
            arguments[0].toString() != QLatin1String(a11yStatusInterface)) {
            return;
        }
        const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
        if (const auto found = changed.constFind(screenReaderProperty); found != changed.cend()) {
            settings_->set(Setting::screenReaderRunning, DesktopBus::unwrap(*found).toBool());
        } else if (qdbus_cast<QStringList>(arguments[2])
                       .contains(QLatin1String(screenReaderProperty))) {
            readScreenReader();
        }
    }

private:
    void readPortal() {
        for (const PortalKey& row : portalKeys) {
            readPortalKey(row);
        }
    }

    void readPortalKey(const PortalKey& row) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
        call << QString::fromLatin1(row.group) << QString::fromLatin1(row.key);
        const QString name = QLatin1String(row.group) + QLatin1Char('/') + row.key;
        const int changesBefore = changes_.value(name);
        DesktopBus::callAsync(
            bus_, call, this, [this, row, name, changesBefore](const QDBusMessage& reply) {
                // A change signalled while the read was under way is newer than its answer.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
                    changes_.value(name) != changesBefore) {
                    return;
                }
                row.apply(*settings_, DesktopBus::unwrap(reply.arguments().constFirst()));
            });
    }

    void readScreenReader() {
        QDBusMessage call =
            QDBusMessage::createMethodCall(a11yService, a11yPath, propertiesInterface, "Get");
        call << QString::fromLatin1(a11yStatusInterface)
             << QString::fromLatin1(screenReaderProperty);
        // A screen reader would have started the accessibility bus: never start it just to ask.
        call.setAutoStartService(false);
        DesktopBus::callAsync(bus_, call, this, [this](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                settings_->set(Setting::screenReaderRunning,
                               DesktopBus::unwrap(reply.arguments().constFirst()).toBool());
            }
        });
    }

    DesktopSettings* settings_ = nullptr;
    QDBusConnection bus_{QString()};
    // Changes signalled per portal key ("group/key"): a read answered after a change is stale.
    QHash<QString, int> changes_;
};

} // namespace

std::unique_ptr<DesktopSettings::Source> DesktopSettings::desktopSource() {
    return std::make_unique<BusSettingsSource>();
}

} // namespace orvanto

#include "DesktopSettingsSource.moc"
