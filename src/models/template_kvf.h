#pragma once
// Whole template files (.kvf): the template object as indented JSON text, and back.
// The per-object writers and readers are the toJson / fromJson members of the model classes.
#include "core/date_time.h"
#include "models/template_model.h"

#include <QByteArray>
#include <QByteArrayView>

namespace formloom {

// The file text of `model`: UTF-8 JSON, two spaces per level, no trailing line break.
// Throws JsonWriteError for a field whose minimum or maximum is not a finite number.
QByteArray writeTemplateKvf(const TemplateModel& model);

// Reads a template file. `now` stands in for missing or unreadable times. Throws
// JsonParseError for bytes that are not readable JSON (bad UTF-8, malformed, nested too
// deeply), TemplateFileError for JSON that is not an object and TemplateFormatError for an
// object that declares another file type.
TemplateModelPtr readTemplateKvf(QByteArrayView bytes, const DateTime& now);
// The same with the current time in UTC.
TemplateModelPtr readTemplateKvf(QByteArrayView bytes);

} // namespace formloom
