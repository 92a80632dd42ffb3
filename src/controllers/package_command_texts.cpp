/*
 * Builds the texts the package commands show: file names cleaned of unsafe characters, a short CRS
 * description from projection text, layer and package names without the .kvx suffix, unique layer
 * names, a layers-added status line and a multi-line layer summary. Each function is pure and
 * works only on the values it is given.
 */
#include "controllers/package_command_texts.h"

#include "core/path_text.h"
#include "core/text_util.h"

#include <QRegularExpression>

namespace formloom::package_command_texts {

namespace {

const QString kKvxSuffix = QStringLiteral(".kvx");

QString plural(qsizetype n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

// The name between the first two double quotes of a WKT that opens with PROJCS[" or GEOGCS[".
std::optional<QString> wktName(const QString& text)
{
    if (!text.startsWith(QLatin1String("PROJCS[\"")) && !text.startsWith(QLatin1String("GEOGCS[\"")))
        return std::nullopt;
    // 8 is the length of both PROJCS[" and GEOGCS[", so for PROJCS["Foo",... the name runs from
    // "F" to the next quote and gives "Foo".
    const qsizetype start = 8;
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    // A missing closing quote (index -1) or an empty name (quote at 8) gives no name.
    if (end <= start)
        return std::nullopt;
    return text.mid(start, end - start);
}

} // namespace

QString safeFileName(const QString& text)
{
    // Each run of these characters becomes one underscore, so "a<>b" becomes "a_b"; a result that
    // is empty after trimming becomes "field_data".
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*]+"));
    const QString safe = trimWhiteSpace(QString(text).replace(unsafe, QStringLiteral("_")));
    return safe.isEmpty() ? QStringLiteral("field_data") : safe;
}

QString describeCrs(const std::optional<QString>& crsText)
{
    if (!crsText || trimWhiteSpace(*crsText).isEmpty())
        return QStringLiteral("Unknown (.prj missing)");
    const QString upper = crsText->toUpper();
    auto has = [&upper](const char* part) { return upper.contains(QLatin1String(part)); };
    // The UTM zones are checked before the general WGS 84 test, since their texts also contain
    // WGS_1984 and would otherwise match it first.
    if (has("WGS_1984_UTM_ZONE_37S") || has("UTM ZONE 37S"))
        return QStringLiteral("WGS 84 / UTM zone 37S (EPSG:32737)");
    if (has("WGS_1984_UTM_ZONE_36S") || has("UTM ZONE 36S"))
        return QStringLiteral("WGS 84 / UTM zone 36S (EPSG:32736)");
    if (has("WGS_1984") || has("WGS 84"))
        return has("PROJCS") ? QStringLiteral("WGS 84 projected CRS") : QStringLiteral("WGS 84 (EPSG:4326)");
    return wktName(*crsText).value_or(QStringLiteral("Projection found in .prj"));
}

QString layerBaseName(const QString& path)
{
    // Only "/" separates folders here, so the name is everything after the last "/" (the whole
    // text when there is none).
    return withoutSuffix(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), kKvxSuffix);
}

QString packageNameOf(const QString& path)
{
    return withoutSuffix(fileNameOf(path), kKvxSuffix);
}

QString uniqueLayerName(const QString& name, const QStringList& taken)
{
    // A name that is empty or only white space becomes "Layer"; any other name is used untrimmed.
    const QString base = trimWhiteSpace(name).isEmpty() ? QStringLiteral("Layer") : name;
    if (!taken.contains(base))
        return base;
    // With "Roads" and "Roads 2" taken, "Roads" gives "Roads 3"; numbering starts at 2.
    for (qsizetype n = 2;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString layersAddedStatus(qsizetype added, qsizetype total)
{
    // For one layer added of three the status reads "1 layer added · 3 total layers loaded."
    return QStringLiteral("%1 layer%2 added · %3 total layer%4 loaded.")
        .arg(added)
        .arg(plural(added))
        .arg(total)
        .arg(plural(total));
}

QString layerInformation(const MapLayerSource& layer)
{
    QStringList extent;
    // Each extent value is written with six decimals, joined by ", ".
    for (double value : layer.extent)
        extent << QString::number(value, 'f', 6);
    const QStringList lines = {
        QStringLiteral("Geometry: ") + layer.geometryType,
        QStringLiteral("Features: ") + QString::number(layer.featureCount()),
        QStringLiteral("Preview features: ") + QString::number(layer.features.size()),
        QStringLiteral("Fields: ") + QString::number(layer.fields.size()),
        QStringLiteral("CRS: ") + describeCrs(layer.crsWkt),
        QStringLiteral("Extent: ") + extent.join(QStringLiteral(", ")),
        QStringLiteral("Source: ") + layer.sourcePath,
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace formloom::package_command_texts
