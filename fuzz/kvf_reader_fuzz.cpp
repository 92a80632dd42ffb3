// Template file reader on arbitrary bytes: it must either refuse them with a message or
// build a template that saves (unless a field limit is not a finite number, which has no
// JSON form), whose saved text then reads back stably.
#include "core/json_writer.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "models/template_kvf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace formloom;

using formloom::fuzz::require;

namespace {

bool hasNonFiniteLimit(const TemplateModel& model)
{
    for (const TemplateFeaturePtr& feature : model.features) {
        for (const TemplateSectionPtr& section : feature->sections) {
            for (const TemplateFieldPtr& field : section->fields) {
                if ((field->minimum && !std::isfinite(*field->minimum)) ||
                    (field->maximum && !std::isfinite(*field->maximum)))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DateTime now = DateTime::fromMicroseconds(1'700'000'000'000'000, true);
    TemplateModelPtr model;
    try {
        model = readTemplateKvf(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), now);
    } catch (const UserError&) {
        return 0;
    }
    QByteArray first;
    try {
        first = writeTemplateKvf(*model);
    } catch (const JsonWriteError&) {
        require(hasNonFiniteLimit(*model));
        return 0;
    }
    // From here on nothing may throw: the writer's own output is a valid template.
    const QByteArray second = writeTemplateKvf(*readTemplateKvf(first, now));
    // One pass may still change the text (a required message built from an untrimmed label
    // is trimmed when written again); after that it must be fixed.
    const QByteArray third = writeTemplateKvf(*readTemplateKvf(second, now));
    require(second == third);
    return 0;
}
