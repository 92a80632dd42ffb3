// Template file reader on arbitrary bytes: it must either refuse them with a message or
// build a template that can always be saved, whose saved text then reads back stably.
#include "core/user_error.h"
#include "models/template_kvf.h"

#include <cstdint>
#include <cstdlib>

using namespace formloom;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DateTime now = DateTime::fromMicroseconds(1'700'000'000'000'000, true);
    TemplateModelPtr model;
    try {
        model = readTemplateKvf(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), now);
    } catch (const UserError&) {
        return 0;
    }
    // From here on nothing may throw: whatever was read has a JSON form, and the writer's
    // own output is a valid template.
    const QByteArray first = writeTemplateKvf(*model);
    const QByteArray second = writeTemplateKvf(*readTemplateKvf(first, now));
    // One pass may still change the text (a required message built from an untrimmed label
    // is trimmed when written again); after that it must be fixed.
    const QByteArray third = writeTemplateKvf(*readTemplateKvf(second, now));
    if (second != third)
        std::abort();
    return 0;
}
