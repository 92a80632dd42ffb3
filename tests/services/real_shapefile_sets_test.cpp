/*
 * Compiles the real shapefile sets that realShapefileSets() fetches into a cache folder, and
 * compares each compiled layer with figures recorded from the files. Those figures are the
 * geometry type, feature and position counts, two order-sensitive checksums, field names, the
 * extent, and a few features looked up by id. For those features the parts, end points, geometry
 * JSON and attribute JSON must match. A second test checks that the multipatch set is refused with
 * its message and that coordinate-system text is kept only for a set that has it. Both tests skip
 * instead of failing when the sets cannot be had.
 */
#include "services/shapefile_compiler_service.h"

#include "support/real_shapefile_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formloom;
using formloom::test::realShapefileSets;

namespace {

// One feature to find by id and check in detail.
struct Sample {
    std::int64_t id;
    // The type name as MapGeometry::typeName spells it, such as "Polygon" or "MultiPoint".
    const char* type;
    std::size_t parts;
    // Number of x,y positions in the feature, summed over all its parts.
    std::size_t positions;
    // First and last pairs of the flat coordinate list. For a one-ring polygon they are equal, as
    // the ring is closed; with several parts the last pair ends the final part.
    double firstX, firstY, lastX, lastY;
    const char* geometry; // the whole geometry for small shapes, else empty
    // Exact JSON text, so key order and number formatting must match too; a field without a value
    // appears as null.
    const char* attributes;
};

struct RealSet {
    // Relative to the cache folder, made by joining a folder macro and a file name as adjacent
    // string literals.
    const char* path;
    // The layer's type text; the multipoint sets give "multipoint", not "point".
    const char* geometryType;
    // Asserted before the loops below, which rely on it.
    std::size_t features;
    std::size_t positions;
    // Feature by feature: the sum of id times position count, and the sum of all
    // coordinates, x then y, in file order.
    std::size_t idWeightedPositions;
    // Compared with exact equality, so the sum must run x then y in file order; adding in another
    // order can change the last bits.
    double coordinateSum;
    // The type of QStringList::size, so the comparison needs no cast.
    qsizetype fieldCount;
    // The first three field names joined with commas, fewer when the set has fewer fields, and
    // empty for a set with none.
    const char* firstFields;
    // Minimum x, minimum y, maximum x, maximum y, compared exactly.
    std::vector<double> extent;
    std::vector<Sample> samples;
};

// What the files hold, read with pyshp and a plain reading of the dBASE records (Latin-1,
// as none of these sets has a code-page file).
const RealSet
    kSets[] =
        {
            {kSpData "NY8_utm18.shp",
             "polygon",
             281,
             26655,
             3623032,
             137096806930.4152,
             17,
             "AREANAME,AREAKEY,X",
             {358241.91715807805, 4649755.395748327, 480393.1116550604, 4808545.206169604},
             {
                 {1, "Polygon", 1, 48, 421840.39324503165, 4662874.472562207, 421840.39324503165, 4662874.472562207,
                  R"()",
                  R"({"AREANAME":"Binghamton city","AREAKEY":"36007000100","X":4.069397,"Y":-67.3533,"POP8":3540.0,"TRACTCAS":3.08,"PROPCAS":0.00087,"PCTOWNHOME":0.32773109,"PCTAGE65P":0.14661017,"Z":0.14197,"AVGIDIST":0.2373852,"PEXPOSURE":3.167099,"Cases":3.08284,"Xm":4069.3970000000004,"Ym":-67353.3,"Xshift":423390.976541859,"Yshift":4661501.766455792})"},
                 {97, "Polygon", 2, 323, 438877.6439443177, 4778742.519754895, 439283.42778190214, 4772264.026179699,
                  R"()",
                  R"({"AREANAME":"NA","AREAKEY":"36053030200","X":18.84625,"Y":45.4129,"POP8":3766.0,"TRACTCAS":0.35,"PROPCAS":0.000093,"PCTOWNHOME":0.68702734,"PCTAGE65P":0.1165693,"Z":-1.02591,"AVGIDIST":0.0191885,"PEXPOSURE":0.651726,"Cases":0.34683,"Xm":18846.25,"Ym":45412.9,"Xshift":438167.829541859,"Yshift":4774267.966455792})"},
             }},
            {kSpData "world.shp",
             "polygon",
             177,
             10657,
             786987,
             319345.3868439261,
             10,
             "iso_a2,name_long,continent",
             {-180.0, -89.9, 179.99999, 83.64513000000001},
             {
                 {26, "Polygon", 2, 94, 16.344976840895242, -28.576705010697705, 28.978262566857243,
                  -28.955596612261715, R"()",
                  R"({"iso_a2":"ZA","name_long":"South Africa","continent":"Africa","region_un":"Africa","subregion":"Southern Africa","type":"Sovereign country","area_km2":1216400.8310803103,"pop":54539571.0,"lifeExp":60.993,"gdpPercap":12389.7146679241})"},
                 {4, "Polygon", 30, 794, -132.71000788443126, 54.04000931542356, -55.600218268442056, 51.31707469339794,
                  R"()",
                  R"({"iso_a2":"CA","name_long":"Canada","continent":"North America","region_un":"Americas","subregion":"Northern America","type":"Sovereign country","area_km2":10036042.97678732,"pop":35535348.0,"lifeExp":81.9530487804878,"gdpPercap":43079.1425247165})"},
                 {61, "Polygon", 1, 46, -8.02994361004862, 10.206534939001713, -8.02994361004862, 10.206534939001713,
                  R"()",
                  R"({"iso_a2":"CI","name_long":"Côte d'Ivoire","continent":"Africa","region_un":"Africa","subregion":"Western Africa","type":"Sovereign country","area_km2":329825.9514404848,"pop":22531350.0,"lifeExp":52.52,"gdpPercap":3054.53487386428})"},
             }},
            {kSpData "columbus.shp",
             "polygon",
             49,
             1196,
             28526,
             25475.058202266693,
             20,
             "AREA,PERIMETER,COLUMBUS_",
             {5.87490701675415, 10.788629531860352, 11.287420272827148, 14.742449760437012},
             {
                 {1, "Polygon", 1, 15, 8.624129295349121, 14.236980438232422, 8.624129295349121, 14.236980438232422,
                  R"()",
                  R"({"AREA":0.309441,"PERIMETER":2.440629,"COLUMBUS_":2,"COLUMBUS_I":5,"POLYID":1,"NEIG":5,"HOVAL":80.467003,"INC":19.531,"CRIME":15.72598,"OPEN":2.850747,"PLUMB":0.217155,"DISCBD":5.03,"X":38.799999,"Y":44.07,"NSA":1.0,"NSB":1.0,"EW":1.0,"CP":0.0,"THOUS":1000.0,"NEIGNO":1005.0})"},
             }},
            {kSpData "baltim.shp",
             "point",
             211,
             211,
             22366,
             307189.2,
             17,
             "STATION,PRICE,NROOM",
             {860.0, 505.5, 987.5, 581.0},
             {
                 {1, "Point", 1, 1, 907.0, 534.0, 907.0, 534.0, R"({"type":"Point","coordinates":[907.0,534.0]})",
                  R"({"STATION":1,"PRICE":47.0,"NROOM":4.0,"DWELL":0.0,"NBATH":1.0,"PATIO":0.0,"FIREPL":0.0,"AC":0.0,"BMENT":2.0,"NSTOR":3.0,"GAR":0.0,"AGE":148.0,"CITCOU":0.0,"LOTSZ":5.7,"SQFT":11.25,"X":907.0,"Y":534.0})"},
                 {211, "Point", 1, 1, 914.0, 558.0, 914.0, 558.0, R"({"type":"Point","coordinates":[914.0,558.0]})",
                  R"({"STATION":211,"PRICE":29.5,"NROOM":5.0,"DWELL":0.0,"NBATH":1.0,"PATIO":0.0,"FIREPL":0.0,"AC":0.0,"BMENT":2.0,"NSTOR":2.0,"GAR":0.0,"AGE":22.0,"CITCOU":0.0,"LOTSZ":35.84,"SQFT":10.64,"X":914.0,"Y":558.0})"},
             }},
            {kSf "olinda1.shp",
             "polygon",
             470,
             12705,
             2907050,
             -544549.0323829788,
             6,
             "ID,CD_GEOCODI,TIPO",
             {-34.916923007056496, -8.044467, -34.8277892089179, -7.9546719999999995},
             {
                 {50, "Polygon", 1, 30, -34.856336999999996, -8.002588, -34.856336999999996, -8.002588, R"()",
                  R"({"ID":28850.0,"CD_GEOCODI":"260960005000050","TIPO":"URBANO","CD_GEOCODB":"260960005007","NM_BAIR":"Alto da Nação","V014":1006})"},
             }},
            {kSf "storms_xyz.shp",
             "line",
             71,
             2135,
             71874,
             -72365.99999999981,
             0,
             "",
             {-102.2, 8.3, 0.0, 59.5},
             {
                 {1, "LineString", 1, 20, -50.8, 20.1, -28.6, 30.9,
                  R"({"type":"LineString","coordinates":[[-50.8,20.1],[-51.2,20.4],[-51.5,20.8],[-51.7,21.3],[-51.8,21.9],[-51.8,22.5],[-51.6,23.6],[-51.3,24.7],[-50.6,25.7],[-49.6,26.5],[-48.5,27.2],[-46.8,27.9],[-44.7,28.7],[-42.4,29.5],[-40.0,30.1],[-37.6,30.6],[-35.1,31.0],[-32.6,31.3],[-30.5,31.2],[-28.6,30.9]]})",
                  R"({})"},
             }},
            {kSf "storms_xyzm.shp",
             "line",
             71,
             2135,
             71874,
             -72365.99999999981,
             0,
             "",
             {-102.2, 8.3, 0.0, 59.5},
             {
                 {71, "LineString", 1, 15, -75.4, 30.6, -58.6, 41.0,
                  R"({"type":"LineString","coordinates":[[-75.4,30.6],[-75.6,31.7],[-75.5,32.7],[-75.2,33.6],[-74.6,34.5],[-73.8,35.3],[-72.9,36.1],[-71.8,36.9],[-70.3,37.5],[-68.6,38.0],[-66.8,38.6],[-65.0,39.3],[-63.1,40.0],[-61.0,40.6],[-58.6,41.0]]})",
                  R"({})"},
             }},
            {kSf "nc.shp",
             "polygon",
             100,
             2529,
             133005,
             -111236.28522491455,
             14,
             "AREA,PERIMETER,CNTY_",
             {-84.3238525390625, 33.88199234008789, -75.45697784423828, 36.58964920043945},
             {
                 {4, "Polygon", 3, 38, -76.00897216796875, 36.31959533691406, -75.90198516845703, 36.55619812011719,
                  R"()",
                  R"({"AREA":0.07,"PERIMETER":2.968,"CNTY_":1831.0,"CNTY_ID":1831.0,"NAME":"Currituck","FIPS":"37053","FIPSNO":37053.0,"CRESS_ID":27,"BIR74":508.0,"SID74":1.0,"NWBIR74":123.0,"BIR79":830.0,"SID79":2.0,"NWBIR79":145.0})"},
             }},
            {kGoShp "point.shp",
             "point",
             3,
             3,
             6,
             40.0,
             1,
             "point_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "Point", 1, 1, 10.0, 10.0, 10.0, 10.0, R"({"type":"Point","coordinates":[10.0,10.0]})",
                  R"({"point_ID":null})"},
             }},
            {kGoShp "pointz.shp",
             "point",
             3,
             3,
             6,
             40.0,
             1,
             "pointz_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "Point", 1, 1, 10.0, 10.0, 10.0, 10.0, R"({"type":"Point","coordinates":[10.0,10.0]})",
                  R"({"pointz_ID":null})"},
             }},
            {kGoShp "pointm.shp",
             "point",
             3,
             3,
             6,
             40.0,
             1,
             "pointm_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "Point", 1, 1, 10.0, 10.0, 10.0, 10.0, R"({"type":"Point","coordinates":[10.0,10.0]})",
                  R"({"pointm_ID":null})"},
             }},
            {kGoShp "polyline.shp",
             "line",
             2,
             6,
             9,
             150.0,
             1,
             "polylin_ID",
             {0.0, 0.0, 25.0, 25.0},
             {
                 {1, "LineString", 1, 3, 0.0, 0.0, 10.0, 10.0,
                  R"({"type":"LineString","coordinates":[[0.0,0.0],[5.0,5.0],[10.0,10.0]]})", R"({"polylin_ID":null})"},
             }},
            {kGoShp "polylinez.shp",
             "line",
             2,
             6,
             9,
             150.0,
             1,
             "polylin_ID",
             {0.0, 0.0, 25.0, 25.0},
             {
                 {1, "LineString", 1, 3, 0.0, 0.0, 10.0, 10.0,
                  R"({"type":"LineString","coordinates":[[0.0,0.0],[5.0,5.0],[10.0,10.0]]})", R"({"polylin_ID":null})"},
             }},
            {kGoShp "polylinem.shp",
             "line",
             2,
             6,
             9,
             150.0,
             1,
             "polylin_ID",
             {0.0, 0.0, 25.0, 25.0},
             {
                 {1, "LineString", 1, 3, 0.0, 0.0, 10.0, 10.0,
                  R"({"type":"LineString","coordinates":[[0.0,0.0],[5.0,5.0],[10.0,10.0]]})", R"({"polylin_ID":null})"},
             }},
            {kGoShp "polygon.shp",
             "polygon",
             1,
             5,
             5,
             20.0,
             2,
             "polygon_ID,AREA",
             {0.0, 0.0, 5.0, 5.0},
             {
                 {1, "Polygon", 1, 5, 0.0, 0.0, 0.0, 0.0,
                  R"({"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,5.0],[5.0,5.0],[5.0,0.0],[0.0,0.0]]]})",
                  R"({"polygon_ID":null,"AREA":null})"},
             }},
            {kGoShp "polygonz.shp",
             "polygon",
             1,
             5,
             5,
             20.0,
             1,
             "polygon_ID",
             {0.0, 0.0, 5.0, 5.0},
             {
                 {1, "Polygon", 1, 5, 0.0, 0.0, 0.0, 0.0,
                  R"({"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,5.0],[5.0,5.0],[5.0,0.0],[0.0,0.0]]]})",
                  R"({"polygon_ID":null})"},
             }},
            {kGoShp "polygonm.shp",
             "polygon",
             1,
             5,
             5,
             20.0,
             1,
             "polygon_ID",
             {0.0, 0.0, 5.0, 5.0},
             {
                 {1, "Polygon", 1, 5, 0.0, 0.0, 0.0, 0.0,
                  R"({"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,5.0],[5.0,5.0],[5.0,0.0],[0.0,0.0]]]})",
                  R"({"polygon_ID":null})"},
             }},
            {kGoShp "multipoint.shp",
             "multipoint",
             1,
             3,
             3,
             40.0,
             1,
             "multipo_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "MultiPoint", 1, 3, 10.0, 10.0, 0.0, 10.0,
                  R"({"type":"MultiPoint","coordinates":[[10.0,10.0],[5.0,5.0],[0.0,10.0]]})",
                  R"({"multipo_ID":null})"},
             }},
            {kGoShp "multipointz.shp",
             "multipoint",
             1,
             3,
             3,
             40.0,
             1,
             "multipo_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "MultiPoint", 1, 3, 10.0, 10.0, 0.0, 10.0,
                  R"({"type":"MultiPoint","coordinates":[[10.0,10.0],[5.0,5.0],[0.0,10.0]]})",
                  R"({"multipo_ID":null})"},
             }},
            {kGoShp "multipointm.shp",
             "multipoint",
             1,
             3,
             3,
             40.0,
             1,
             "multipo_ID",
             {0.0, 5.0, 10.0, 10.0},
             {
                 {1, "MultiPoint", 1, 3, 10.0, 10.0, 0.0, 10.0,
                  R"({"type":"MultiPoint","coordinates":[[10.0,10.0],[5.0,5.0],[0.0,10.0]]})",
                  R"({"multipo_ID":null})"},
             }},
};

// Serialises any value with a toJson(JsonWriter&) member and returns the text, for the geometry
// and attribute comparisons.
template <typename T>
std::string jsonOf(const T& value)
{
    JsonWriter out;
    value.toJson(out);
    return out.takeText();
}

} // namespace

TEST(RealShapefileSets, CompileToWhatTheFilesHold)
{
    // Holds no value when the sets could not be fetched.
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    for (const RealSet& set : kSets) {
        SCOPED_TRACE(set.path);
        // A fresh service per set; the call returns the finished layer on this thread, or throws
        // ShapefileCompilerException as the second test shows.
        const MapLayerSource layer = ShapefileCompilerService().compileInWorker(*cache + "/" + set.path);
        EXPECT_EQ(layer.geometryType, QString::fromLatin1(set.geometryType));
        // An ASSERT leaves the whole test, so a count mismatch in one set stops the checks of
        // every later set.
        ASSERT_EQ(layer.features.size(), set.features);
        std::size_t positions = 0;
        std::size_t weighted = 0;
        double sum = 0.0;
        for (const MapFeaturePointer& feature : layer.features) {
            positions += feature->geometry().positionCount();
            // Catches ids swapped between features with different position counts. Example: ids 1
            // and 2 with 3 and 5 positions give 1·3 + 2·5 = 13, but swapped they give 1·5 + 2·3 =
            // 11.
            weighted += std::size_t(feature->id()) * feature->geometry().positionCount();
            for (const double ordinate : feature->geometry().coordinates())
                sum += ordinate;
        }
        // The Z and M variants carry the same figures as their plain sets, so these sums show the
        // extra ordinates never reach coordinates().
        EXPECT_EQ(positions, set.positions);
        EXPECT_EQ(weighted, set.idWeightedPositions);
        EXPECT_EQ(sum, set.coordinateSum);
        EXPECT_EQ(layer.fields.size(), set.fieldCount);
        // mid(0, 3) takes only as many names as there are, so a set without fields joins to an
        // empty text.
        EXPECT_EQ(layer.fields.mid(0, 3).join(QLatin1Char(',')), QString::fromLatin1(set.firstFields));
        EXPECT_EQ(layer.extent, set.extent);
        for (const Sample& sample : set.samples) {
            SCOPED_TRACE(sample.id);
            MapFeaturePointer feature;
            // Scans the whole list, so if an id repeats, the last feature with it is the one
            // checked.
            for (const MapFeaturePointer& candidate : layer.features) {
                if (candidate->id() == sample.id)
                    feature = candidate;
            }
            // Stops before the dereferences below when no feature has the sample's id.
            ASSERT_TRUE(feature);
            const MapGeometry& geometry = feature->geometry();
            EXPECT_EQ(MapGeometry::typeName(geometry.type()), sample.type);
            EXPECT_EQ(geometry.partCount(), sample.parts);
            // Asserted so the indexing below only runs on the expected count; every sample has at
            // least one position, so xy holds at least two numbers.
            ASSERT_EQ(geometry.positionCount(), sample.positions);
            // Flat x,y pairs: the first pair is at 0 and 1, the last at size − 2 and size − 1.
            const std::span<const double> xy = geometry.coordinates();
            EXPECT_EQ(xy[0], sample.firstX);
            EXPECT_EQ(xy[1], sample.firstY);
            EXPECT_EQ(xy[xy.size() - 2], sample.lastX);
            EXPECT_EQ(xy[xy.size() - 1], sample.lastY);
            // An empty geometry text marks a shape too large to write out, so only its counts and
            // end points are checked.
            if (*sample.geometry != '\0') {
                EXPECT_EQ(jsonOf(geometry), sample.geometry);
            }
            EXPECT_EQ(jsonOf(feature->attributes()), sample.attributes);
        }
    }
}

TEST(RealShapefileSets, RefuseTheMultipatchSetAndKnowTheirCoordinateSystems)
{
    const std::optional<QString>& cache = realShapefileSets();
    if (!cache)
        GTEST_SKIP() << "the real shapefile sets could not be fetched from the Debian archive (offline?)";
    try {
        // Multipatch is refused with an exception; reaching the next statement means it compiled.
        ShapefileCompilerService().compileInWorker(*cache + "/" kGoShp "multipatch.shp");
        ADD_FAILURE() << "multipatch compiled";
    } catch (const ShapefileCompilerException& error) {
        // The message names the shapefile's numeric geometry type, 31.
        EXPECT_EQ(error.message(), "Shapefile geometry type 31 is not supported yet.");
    }
    const MapLayerSource utm = ShapefileCompilerService().compileInWorker(*cache + "/" kSpData "NY8_utm18.shp");
    // The UTM set has a projection text; only its opening name and closing unit are checked, not
    // the whole WKT.
    ASSERT_TRUE(utm.crsWkt);
    EXPECT_TRUE(utm.crsWkt->startsWith(QLatin1String("PROJCS[\"WGS_1984_UTM_Zone_18N\",")));
    EXPECT_TRUE(utm.crsWkt->endsWith(QLatin1String("UNIT[\"Meter\",1]]")));
    // The columbus set gives no coordinate-system text, so crsWkt stays empty.
    EXPECT_FALSE(ShapefileCompilerService().compileInWorker(*cache + "/" kSpData "columbus.shp").crsWkt);
}
