/*
 * Turns one attribute value into the text a label shows, with a visitor that gives each kind of
 * value its text form, and makes a blank result count as no text.
 */
#include "map_view/label_text.h"

#include "core/number_format.h"
#include "core/text_util.h"

namespace formloom {

std::optional<QString> attributeTextForm(const MapAttributeValue& value)
{
    struct Text {
        // A null has no text form, but an empty string is returned as it is and only found blank
        // later.
        std::optional<QString> operator()(std::monostate) const { return std::nullopt; }
        std::optional<QString> operator()(bool b) const
        {
            return b ? QStringLiteral("true") : QStringLiteral("false");
        }
        std::optional<QString> operator()(std::int64_t i) const { return QString::number(i); }
        std::optional<QString> operator()(double d) const { return formatDouble(d); }
        std::optional<QString> operator()(const QString& s) const { return s; }
    };
    return std::visit(Text{}, value);
}

std::optional<QString> labelTextOfValue(const MapAttributeValue& value)
{
    std::optional<QString> text = attributeTextForm(value);
    // Blankness is judged on a trimmed view, but the returned text keeps its blanks, so " A "
    // labels as " A ".
    if (!text || trimWhiteSpaceView(*text).isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> labelTextOf(const MapAttributes& attributes, QStringView field)
{
    const std::optional<MapAttributeValue> value = attributes.find(field);
    // A missing field and a value without text both give nothing.
    return value ? labelTextOfValue(*value) : std::nullopt;
}

} // namespace formloom
