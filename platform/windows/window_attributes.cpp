/*
 * Stores window attributes as dynamic Qt properties on a top-level widget, one property per
 * attribute. setWindowAttribute writes and windowAttribute reads the same name, which propertyName
 * builds.
 */
#include "platform/windows/window_attributes.h"

#include <QByteArray>
#include <QVariant>
#include <QWidget>

namespace formloom::platform {

namespace {

QByteArray propertyName(WindowAttribute attribute)
{
    // The name ends in the attribute's number, so UseImmersiveDarkMode (20) becomes
    // formloomWindowAttribute20.
    return QByteArrayLiteral("formloomWindowAttribute") + QByteArray::number(static_cast<uint32_t>(attribute));
}

} // namespace

bool setWindowAttribute(QWidget* window, WindowAttribute attribute, uint32_t value)
{
    if (!window || !window->isWindow())
        return false;
    window->setProperty(propertyName(attribute).constData(), QVariant::fromValue(value));
    return true;
}

std::optional<uint32_t> windowAttribute(const QWidget* window, WindowAttribute attribute)
{
    if (!window)
        return std::nullopt;
    const QVariant value = window->property(propertyName(attribute).constData());
    if (!value.isValid())
        return std::nullopt;
    return value.value<uint32_t>();
}

} // namespace formloom::platform
