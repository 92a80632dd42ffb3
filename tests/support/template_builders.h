#pragma once
// Small builders for template model objects in tests.
#include "models/template_field_model.h"

#include <memory>

namespace formloom::test {

// A field with the given id, label and type and every other property at its default.
inline TemplateFieldPtr field(const char* id, const char* label, TemplateFieldType type)
{
    auto f = std::make_shared<TemplateFieldModel>();
    f->id = QString::fromUtf8(id);
    f->label = QString::fromUtf8(label);
    f->type = type;
    return f;
}

} // namespace formloom::test
