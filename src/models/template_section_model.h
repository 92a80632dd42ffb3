#pragma once
// A section of a feature: a titled group of fields.
#include "models/template_field_model.h"

#include <QString>

#include <memory>
#include <vector>

#include <rapidjson/fwd.h>

namespace formloom {

class JsonWriter;

struct TemplateSectionModel {
    QString id;
    QString title;
    // True for the section the controller creates by itself when a field is added to a
    // feature without sections.
    bool isDefault = false;
    QString description;
    std::vector<TemplateFieldPtr> fields;

    void toJson(JsonWriter& writer) const;
    static std::shared_ptr<TemplateSectionModel> fromJson(const rapidjson::Value& object);
};

using TemplateSectionPtr = std::shared_ptr<TemplateSectionModel>;
using TemplateSectionList = std::vector<TemplateSectionPtr>;

} // namespace formloom
