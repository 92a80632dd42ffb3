/*
 * Gives the short texts that the layer panel and attribute table show and search: feature counts
 * in K and M form, the text of each attribute value kind, and the normalized search needle.
 */
#include "controllers/attribute_table_text.h"

#include "core/number_format.h"
#include "core/text_util.h"

#include <type_traits>
#include <variant>

namespace formloom {

namespace {

// `count` in units of `unit` with one decimal below ten units' worth, else none.
QString scaled(std::int64_t count, double unit, const char* suffix)
{
    const double value = double(count) / unit;
    // Example: 1500 gives 1.5 and is below 10000, so "1.5K"; 12345678 is at least 10000000, so no
    // decimal and "12M".
    return QString::number(value, 'f', count < std::int64_t(unit * 10) ? 1 : 0) + QLatin1String(suffix);
}

} // namespace

QString formatFeatureCount(std::int64_t count)
{
    if (count >= 1000000)
        return scaled(count, 1e6, "M");
    if (count >= 1000)
        return scaled(count, 1e3, "K");
    return QString::number(count);
}

QString attributeValueText(const MapAttributeValue& value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // An empty value gives an empty text; the last branch covers the remaining
            // alternative, the text, which is returned unchanged.
            if constexpr (std::is_same_v<T, std::monostate>)
                return QString();
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return formatDouble(v);
            else
                return v;
        },
        value);
}

QString searchNeedle(const QString& searchText)
{
    // Lower-cased like the index text, so needle and text compare in one case.
    return trimWhiteSpace(searchText).toLower();
}

} // namespace formloom
