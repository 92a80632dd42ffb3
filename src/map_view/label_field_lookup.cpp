/*
 * Remembers the field's position in the last list of attribute names it saw, so features that
 * share that list skip the name search.
 */
#include "map_view/label_field_lookup.h"

namespace formloom {

std::optional<QString> LabelFieldLookup::textOf(const MapAttributes& attributes, const QString& field)
{
    // A different names list or field triggers a fresh search; a miss stores a negative index.
    if (!attributes.names().sharesWith(names_) || field != field_) {
        names_ = attributes.names();
        field_ = field;
        index_ = names_.indexOf(field);
    }
    // A negative index, or one past this feature's values, gives nothing instead of reading out of
    // range.
    if (index_ < 0 || static_cast<std::size_t>(index_) >= attributes.size())
        return std::nullopt;
    return labelTextOfValue(attributes.value(static_cast<std::size_t>(index_)));
}

} // namespace formloom
