/*
 * Reports whether the desktop prefers a dark colour scheme, read from the Settings portal over the
 * session D-Bus. The constructor does one bounded blocking Read through readOnce, then subscribes
 * the Impl QObject to the portal's SettingChanged signal. The slot keeps Impl::prefersDark current
 * and calls the stored listener only when the value actually changes. prefersDark() returns the
 * cached value without touching the bus.
 */
#include "platform/desktop/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

namespace formloom::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// The portal answers at once when it runs; a missing one must not hold a window up.
constexpr int kReadTimeoutMs = 250;
// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr uint kPreferDark = 1;

// Returns nullopt when the value is not a number; both 0 and 2 map to false, so only 1 gives true.
std::optional<bool> fromPortalValue(QVariant value)
{
    // Older portals wrap the value in one more variant.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme == kPreferDark;
}

} // namespace

// A QObject so that QDBus can deliver the signal to its slot; it owns the cached value and the
// listener that both the constructor and the slot use.
struct PortalColorScheme::Impl : QObject {
    Q_OBJECT

public:
    std::optional<bool> prefersDark;
    std::function<void()> listener;

public Q_SLOTS:
    // Every SettingChanged on the interface arrives here, so other namespaces and keys are
    // filtered out first.
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
    {
        if (nameSpace != kNamespace || key != kKey)
            return;
        const std::optional<bool> now = fromPortalValue(value.variant());
        // An unreadable value becomes nullopt and is stored as such, and the listener fires when a
        // real value turns into nullopt.
        if (now == prefersDark)
            return;
        prefersDark = now;
        if (listener)
            listener();
    }
};

std::optional<bool> PortalColorScheme::readOnce()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // QDBus::Block waits at most kReadTimeoutMs; an error reply, a timeout or a reply with no
    // arguments all give nullopt.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return fromPortalValue(reply.arguments().constFirst());
}

PortalColorScheme::PortalColorScheme() : impl_(std::make_unique<Impl>())
{
    // With no session bus this stores nullopt and no change signal is connected, so the listener
    // is never called.
    impl_->prefersDark = readOnce();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), impl_.get(),
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

PortalColorScheme::~PortalColorScheme() = default;

std::optional<bool> PortalColorScheme::prefersDark() const
{
    return impl_->prefersDark;
}

void PortalColorScheme::setChangeListener(std::function<void()> listener)
{
    impl_->listener = std::move(listener);
}

} // namespace formloom::platform

#include "desktop_color_scheme.moc"
