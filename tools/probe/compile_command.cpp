// compile IN.shp OUT.kvx [--created-at ISO]: the home shell's shapefile conversion without
// its dialogs: compiles IN, names the layer after OUT and writes the package.
#include "probe_command.h"

#include "core/date_time.h"
#include "services/shapefile_conversion.h"

#include <QFileInfo>

namespace formloom::probe {

namespace {

// The creation time asked for; a time without a zone is taken as UTC.
DateTime creationTime(const QString& text)
{
    if (text.isNull())
        return DateTime::nowUtc();
    const std::optional<DateTime> parsed = DateTime::parse(text);
    if (!parsed)
        throw UsageError("--created-at needs an ISO-8601 time");
    return DateTime::fromMicroseconds(parsed->microsecondsSinceEpoch(), true);
}

int runCompile(const QStringList& arguments)
{
    QStringList args = arguments;
    const DateTime createdAt = creationTime(takeOption(args, QStringLiteral("--created-at")));
    if (args.size() != 2)
        throw UsageError("compile needs IN.shp and OUT.kvx");
    QString packageName = QFileInfo(args.at(1)).fileName();
    if (packageName.endsWith(QLatin1String(".kvx"), Qt::CaseInsensitive))
        packageName.chop(4);
    convertShapefileToPackage(args.at(0), args.at(1), packageName, createdAt);
    return kExitOk;
}

} // namespace

extern const ProbeCommand kCompileCommand = {"compile", "IN.shp OUT.kvx [--created-at ISO]", &runCompile};

} // namespace formloom::probe
