// kvf-roundtrip IN OUT [--now ISO]: reads a template file and writes the model read back
// out, so the reader and the writer can be checked together on any file.
#include "probe_command.h"

#include "core/atomic_file.h"
#include "core/date_time.h"
#include "models/template_kvf.h"

namespace formloom::probe {

namespace {

int runKvfRoundtrip(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString nowText = takeOption(args, QStringLiteral("--now"));
    if (args.size() != 2)
        throw UsageError("kvf-roundtrip needs IN and OUT");
    DateTime now = DateTime::nowUtc();
    if (!nowText.isNull()) {
        const std::optional<DateTime> parsed = DateTime::parse(nowText);
        if (!parsed)
            throw UsageError("--now needs an ISO-8601 time");
        now = *parsed;
    }
    const TemplateModelPtr model = readTemplateKvf(readWholeFile(args.at(0)), now);
    writeFileAtomically(args.at(1), writeTemplateKvf(*model));
    return kExitOk;
}

} // namespace

extern const ProbeCommand kKvfRoundtripCommand = {"kvf-roundtrip", "IN OUT [--now ISO]", &runKvfRoundtrip};

} // namespace formloom::probe
