/*
 * Builds the property form for one feature: three text editors and a geometry-type drop-down. Each
 * editor sends just the member it changed to the controller's updateFeature as a
 * designated-initializer patch. The form keeps the shared feature pointer, so refresh can read the
 * feature's current values back into every editor.
 */
#include "screens/designer/properties/feature_properties.h"

#include "controllers/formloom_controller.h"
#include "widgets/outlined_field.h"
#include "widgets/property_text_field.h"
#include "widgets/value_drop_down.h"

#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

FeatureProperties::FeatureProperties(FormloomController& controller, TemplateFeaturePtr feature, QWidget* parent)
    : PropertiesForm(controller, parent), feature_(std::move(feature))
{
    // The callbacks capture only this raw controller pointer, not the form.
    FormloomController* c = &controller_;
    title_ = addTextField(list(), content(), QStringLiteral("featureTitle"), QStringLiteral("Feature name"),
                          feature_->title, 1, [c](const QString& text) { c->updateFeature({.title = text}); });
    id_ = addTextField(list(), content(), QStringLiteral("featureId"), QStringLiteral("Feature ID"), feature_->id, 1,
                       [c](const QString& text) { c->updateFeature({.id = text}); });
    description_ =
        addTextField(list(), content(), QStringLiteral("featureDescription"), QStringLiteral("Description"),
                     feature_->description, 3, [c](const QString& text) { c->updateFeature({.description = text}); });

    list()->addWidget(makeFormText(QStringLiteral("Geometry type"), content()));
    list()->addWidget(makeDropDownField(QString(), geometryType_, content()));
    geometryType_->setObjectName(QStringLiteral("geometryType"));
    // Each entry pairs a display label with the JSON text of a type, in kTemplateGeometryTypes
    // order. That JSON text is the value that setValue and the picked callback use, and
    // templateGeometryTypeFromJsonText converts it back to a type.
    ChoiceList types;
    for (TemplateGeometryType type : kTemplateGeometryTypes)
        types.append({label(type), jsonValue(type)});
    geometryType_->setEntries(types);
    geometryType_->setValue(jsonValue(feature_->geometryType));
    geometryType_->setOnPicked(
        [c](const QString& value) { c->updateFeature({.geometryType = templateGeometryTypeFromJsonText(value)}); });
    list()->addStretch(1);
}

void FeatureProperties::refresh()
{
    title_->setValue(feature_->title);
    id_->setValue(feature_->id);
    description_->setValue(feature_->description);
    geometryType_->setValue(jsonValue(feature_->geometryType));
}

} // namespace formloom
