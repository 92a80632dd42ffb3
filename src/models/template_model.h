#pragma once
// One survey template: features, each with sections of fields. The in-memory form of a
// KVF file, owned by the editing controller and read in place by the views.
#include "core/date_time.h"
#include "models/template_section_model.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <rapidjson/fwd.h>

namespace formloom {

class JsonWriter;

// A set of geometry types that iterates in insertion order; repeats collapse.
class GeometryTypeSet {
public:
    GeometryTypeSet() = default;
    GeometryTypeSet(std::initializer_list<TemplateGeometryType> types)
    {
        for (TemplateGeometryType type : types)
            insert(type);
    }

    // Adds `type` at the end unless present; returns whether it was added.
    bool insert(TemplateGeometryType type)
    {
        if (contains(type))
            return false;
        types_.push_back(type);
        return true;
    }
    bool remove(TemplateGeometryType type)
    {
        const auto it = std::find(types_.begin(), types_.end(), type);
        if (it == types_.end())
            return false;
        types_.erase(it);
        return true;
    }
    bool contains(TemplateGeometryType type) const
    {
        return std::find(types_.begin(), types_.end(), type) != types_.end();
    }
    void clear() { types_.clear(); }
    bool isEmpty() const { return types_.empty(); }
    size_t size() const { return types_.size(); }
    auto begin() const { return types_.begin(); }
    auto end() const { return types_.end(); }

    friend bool operator==(const GeometryTypeSet&, const GeometryTypeSet&) = default;

private:
    std::vector<TemplateGeometryType> types_;
};

// One feature of a template, with one geometry type.
struct TemplateFeatureModel {
    QString id;
    QString title;
    TemplateGeometryType geometryType = TemplateGeometryType::point;
    QString description;
    TemplateSectionList sections;

    void toJson(JsonWriter& writer) const;
    static std::shared_ptr<TemplateFeatureModel> fromJson(const rapidjson::Value& object);
};

using TemplateFeaturePtr = std::shared_ptr<TemplateFeatureModel>;

struct TemplateModel {
    QString id;
    QString title;
    QString description;
    QString version = QStringLiteral("1.0.0"); // the file key "templateVersion"
    QString author = QStringLiteral("Lumecarta One - Formloom");
    std::int64_t schemaVersion = 2;
    QString minimumAppVersion = QStringLiteral("1.0.0");
    QString createdWith = QStringLiteral("Lumecarta One - Formloom 1.0");
    DateTime createdAt = DateTime::nowUtc();
    DateTime modifiedAt = DateTime::nowUtc();
    std::vector<TemplateFeaturePtr> features;
    GeometryTypeSet includedGeometryTypes;
    // Index into `features` of the feature that the designer and the preview show.
    std::int64_t activeFeatureIndex = 0;

    // The feature at activeFeatureIndex, or null without features. An index out of range
    // is first set back to 0 and the first feature returned.
    TemplateFeaturePtr activeFeature();
    // The same feature without touching activeFeatureIndex (for readers such as the evaluator).
    TemplateFeaturePtr peekActiveFeature() const;

    // The active feature's live section list, so callers change the feature through it.
    // Without an active feature: an empty list that belongs to no feature and is emptied
    // again on every call, so changes to it are lost.
    TemplateSectionList& sections();

    // The active feature's geometry type; point without features.
    TemplateGeometryType geometryType();

    // Sets modifiedAt to the current time in UTC.
    void touch() { modifiedAt = DateTime::nowUtc(); }

    // Writes the template object. Throws JsonWriteError for a non-finite field limit.
    void toJson(JsonWriter& writer) const;
    // Builds a template from a decoded template object. Throws TemplateFormatError when the
    // object's fileType/signature pair is not the KVF one. `now` stands in for missing or
    // unreadable times.
    static std::shared_ptr<TemplateModel> fromJson(const rapidjson::Value& object, const DateTime& now);
    static std::shared_ptr<TemplateModel> fromJson(const rapidjson::Value& object)
    {
        return fromJson(object, DateTime::nowUtc());
    }

private:
    TemplateSectionList detachedSections_;
};

using TemplateModelPtr = std::shared_ptr<TemplateModel>;

// What the designer has selected.
// `template_` stands for the whole template (the word itself is reserved in C++).
enum class SelectionKind { none, template_, feature, section, field };

// A selection: its kind and at most the objects of that kind. A section or field selection
// never names its feature; operations that need it use the template's active feature.
struct TemplateSelection {
    SelectionKind kind = SelectionKind::none;
    TemplateFeaturePtr feature;
    TemplateSectionPtr section;
    TemplateFieldPtr field;

    static const TemplateSelection& none();
    static const TemplateSelection& templateSelection();
    static TemplateSelection forFeature(TemplateFeaturePtr feature);
    static TemplateSelection forSection(TemplateSectionPtr section);
    // A field selection names the section that holds the field.
    static TemplateSelection forField(TemplateSectionPtr section, TemplateFieldPtr field);

    // Same kind and the same objects (by identity).
    friend bool operator==(const TemplateSelection&, const TemplateSelection&) = default;
};

// Normalises a typed identifier: trim, lower-case, each run of characters outside a-z and
// 0-9 becomes one "_", leading and trailing "_" removed. The result may be empty.
QString normalizeIdentifier(const QString& typed);

} // namespace formloom
