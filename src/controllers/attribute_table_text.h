#pragma once
// The short texts of the layer panel and the attribute table.
#include "models/map_attributes.h"

#include <QString>

#include <cstdint>

namespace formloom {

// A feature count in short form: 999, 1.5K, 10K, 1.0M, 12M (one decimal below ten
// thousand and below ten million, rounded).
QString formatFeatureCount(std::int64_t count);

// The text form of an attribute value as the table shows and searches it: a text as it
// is, an integer in decimal, a decimal number as the field app writes it, true or false,
// and an empty text for nothing.
QString attributeValueText(const MapAttributeValue& value);

// The search text as the filter uses it: trimmed and in lower case.
QString searchNeedle(const QString& searchText);

} // namespace formloom
