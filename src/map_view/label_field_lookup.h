#pragma once
// Finds the label text of feature after feature of one layer quickly: the features of a
// layer share one list of attribute names, so the field's position in it is looked up once
// per list instead of once per feature.
#include "map_view/label_text.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace formloom {

class LabelFieldLookup {
public:
    // The label text of a feature with `attributes` under `field` (as labelTextOf gives it).
    std::optional<QString> textOf(const MapAttributes& attributes, const QString& field);

private:
    MapAttributeNames names_;
    QString field_;
    std::ptrdiff_t index_ = -1;
};

} // namespace formloom
