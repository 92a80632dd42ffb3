/*
 * Finds a template's active feature and the values that depend on it, builds the selection values
 * the designer compares, and normalises typed identifiers. activeFeature writes a repaired index
 * back, so sections() and geometryType(), which both go through it, can reset activeFeatureIndex
 * to 0. peekActiveFeature applies the same fallback without writing, so it returns the feature
 * that activeFeature would return.
 */
#include "models/template_model.h"

#include "core/text_util.h"

namespace formloom {

TemplateFeaturePtr TemplateModel::activeFeature()
{
    if (features.empty())
        return nullptr;
    // With three features, an index of 5 or -1 is stored as 0 and features[0] is returned; later
    // calls then find the index in range.
    if (activeFeatureIndex < 0 || activeFeatureIndex >= static_cast<std::int64_t>(features.size()))
        activeFeatureIndex = 0;
    return features[static_cast<size_t>(activeFeatureIndex)];
}

TemplateFeaturePtr TemplateModel::peekActiveFeature() const
{
    if (features.empty())
        return nullptr;
    if (activeFeatureIndex < 0 || activeFeatureIndex >= static_cast<std::int64_t>(features.size()))
        return features.front();
    return features[static_cast<size_t>(activeFeatureIndex)];
}

TemplateSectionList& TemplateModel::sections()
{
    if (const TemplateFeaturePtr feature = activeFeature())
        return feature->sections;
    // Clearing here drops whatever a caller added to the detached list through an earlier call.
    detachedSections_.clear();
    return detachedSections_;
}

TemplateGeometryType TemplateModel::geometryType()
{
    const TemplateFeaturePtr feature = activeFeature();
    return feature ? feature->geometryType : TemplateGeometryType::point;
}

const TemplateSelection& TemplateSelection::none()
{
    // Built once on first use; every call returns a reference to this same object.
    static const TemplateSelection selection{SelectionKind::none, nullptr, nullptr, nullptr};
    return selection;
}

const TemplateSelection& TemplateSelection::templateSelection()
{
    static const TemplateSelection selection{SelectionKind::template_, nullptr, nullptr, nullptr};
    return selection;
}

TemplateSelection TemplateSelection::forFeature(TemplateFeaturePtr feature)
{
    return {SelectionKind::feature, std::move(feature), nullptr, nullptr};
}

TemplateSelection TemplateSelection::forSection(TemplateSectionPtr section)
{
    return {SelectionKind::section, nullptr, std::move(section), nullptr};
}

TemplateSelection TemplateSelection::forField(TemplateSectionPtr section, TemplateFieldPtr field)
{
    return {SelectionKind::field, nullptr, std::move(section), std::move(field)};
}

QString normalizeIdentifier(const QString& typed)
{
    const QString lowered = trimWhiteSpace(typed).toLower();
    QString out;
    out.reserve(lowered.size());
    bool pendingSeparator = false;
    // Only ASCII letters and digits are kept, so "  Plot ID-2 " becomes "plot_id_2", "é" acts as a
    // separator, and "--" alone gives "".
    for (QChar c : lowered) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!keep) {
            pendingSeparator = true;
            continue;
        }
        // Separators only between kept runs: leading and trailing ones vanish.
        if (pendingSeparator && !out.isEmpty())
            out += QLatin1Char('_');
        pendingSeparator = false;
        out += c;
    }
    return out;
}

} // namespace formloom
