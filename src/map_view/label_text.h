#pragma once
// The text a map label shows: the text form of one attribute value of its feature.
#include "models/map_attributes.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace formloom {

// The text form of an attribute value: a text as it is, an integer in decimal, a decimal
// number as the field app prints it (12.5, 5.0, 1e-7), a boolean as "true" or "false";
// nothing for a null.
std::optional<QString> attributeTextForm(const MapAttributeValue& value);

// The label text of an attribute value: its text form, nothing when it has none or the
// text is blank once trimmed.
std::optional<QString> labelTextOfValue(const MapAttributeValue& value);

// The label text of a feature: the text form of its value under `field`, surrounding blanks
// kept; nothing when it has no such value or the text is blank once trimmed.
std::optional<QString> labelTextOf(const MapAttributes& attributes, QStringView field);

} // namespace formloom
