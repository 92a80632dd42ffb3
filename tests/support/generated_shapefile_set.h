/*
 * Writes a made-up line shapefile set whose bytes depend only on the arguments, because one
 * fixed-seed generator is drawn in the same order on every run. All geometry is built first, and
 * the running bounding box goes into the .shp header. Each line then becomes one shape record and
 * one attribute row, and the four files are written separately.
 */
#pragma once
// A large shapefile set made up for tests and benchmarks: random walks of lines in UTM
// zone 33N metres, with four attribute columns (number, text, decimal, date). The same
// arguments give the same bytes.
#include "core/atomic_file.h"
#include "support/shapefile_bytes.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace formloom::test {

// Writes `features` lines of `verticesPerLine` vertices as <folder>/<baseName>.shp, .shx,
// .dbf and .prj; returns the path of the .shp file.
inline QString writeGeneratedLineSet(const QString& folder, int features, int verticesPerLine,
                                     const QString& baseName = QStringLiteral("generated_roads"))
{
    // The fixed seed makes every run draw the same sequence, so the same arguments give the same
    // files.
    std::mt19937_64 random(20240501);
    std::uniform_real_distribution<double> start(0.0, 1.0);
    std::uniform_real_distribution<double> step(1.0, 50.0);
    std::uniform_real_distribution<double> length(10.0, 5000.0);
    std::vector<Part> lines;
    lines.reserve(std::size_t(features));
    // Starts at opposite extremes so the first vertex sets the box; with no features or no
    // vertices it keeps these values.
    std::vector<double> box = {1e300, 1e300, -1e300, -1e300};
    for (int f = 0; f < features; ++f) {
        double x = 300000.0 + 400000.0 * start(random);
        double y = 4000000.0 + 1000000.0 * start(random);
        Part& line = lines.emplace_back();
        for (int v = 0; v < verticesPerLine; ++v) {
            x += step(random);
            // x always grows, by 1 to 50 per vertex, while y drifts by between -24 and +25, so
            // lines wander sideways without folding back in x.
            y += step(random) - 25.0;
            line.emplace_back(x, y);
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    }
    // The box must be final here because the header takes it before any record is added.
    ShpBytes shp(3, box);
    DbfBytes dbf;
    dbf.field("ID", 'N', 10).field("NAME", 'C', 24).field("LENGTH", 'N', 18, 6).field("SURVEYED", 'D', 8);
    char number[64];
    char date[16];
    for (int f = 0; f < features; ++f) {
        shp.record(partsContent(3, {lines[std::size_t(f)]}));
        // Lengths come from the same generator after all geometry draws, so changing the vertex
        // count also changes every length; the width and six decimals match the LENGTH field's 18
        // and 6.
        std::snprintf(number, sizeof number, "%18.6f", length(random));
        // Months cycle through 1 to 12 and days through 1 to 28, so every date exists in any
        // month; for f = 13 the month is 02 and the day 14.
        std::snprintf(date, sizeof date, "2024%02d%02d", 1 + f % 12, 1 + f % 28);
        dbf.record({std::to_string(f + 1), "Road segment " + std::to_string(f + 1), number, date});
    }

    // Each file is written atomically on its own, so a failure part way can leave some of the four
    // files in place.
    const QString base = QDir(folder).filePath(baseName);
    writeFileAtomically(base + QStringLiteral(".shp"), shp.bytes());
    writeFileAtomically(base + QStringLiteral(".shx"), shp.indexBytes());
    writeFileAtomically(base + QStringLiteral(".dbf"), dbf.bytes());
    writeFileAtomically(
        base + QStringLiteral(".prj"),
        QByteArrayLiteral("PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                          "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                          "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                          "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                          "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
                          "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]"));
    return base + QStringLiteral(".shp");
}

} // namespace formloom::test
