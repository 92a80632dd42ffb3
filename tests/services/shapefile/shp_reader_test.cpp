/*
 * Checks the .shp reader, including header type and extent, per-record geometry decoding, thinning
 * of long parts, how the record walk ends and which damage is refused. readShp takes the shape
 * bytes and, optionally, the bytes of a .shx index, while readShapeGeometry decodes the content of
 * one record, given its number for messages. ShpBytes and the *Content helpers from the test
 * support write the bytes, and geometryText renders a geometry as GeoJSON-like text so that
 * results compare as strings. With any index, the records read must equal an unindexed walk, and
 * only indexedRecords shows how far the index agreed.
 */
#include "services/shapefile/shp_reader.h"

#include "services/shapefile/shapefile_errors.h"
#include "support/map_geometry_support.h"
#include "support/shapefile_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace formloom;
using namespace formloom::test;

namespace {

std::span<const std::uint8_t> view(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

ShpContent read(const QByteArray& bytes)
{
    return readShp(view(bytes));
}

std::string geometryOf(const QByteArray& content)
{
    const std::optional<MapGeometry> geometry = readShapeGeometry(view(content), 1);
    return geometry ? geometryText(*geometry) : std::string("none");
}

// Builds a part of `count` positions (i, i % 7). With `closed` set, the last position is replaced
// by the first, so the count stays the same.
Part line(std::size_t count, bool closed = false)
{
    Part part;
    for (std::size_t i = 0; i < count; ++i)
        part.emplace_back(double(i), double(i % 7));
    if (closed)
        part.back() = part.front();
    return part;
}

// Returns the UserError message, or "no failure" so that a read that succeeds never matches an
// expected message.
QString failureOf(const QByteArray& bytes)
{
    try {
        read(bytes);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

TEST(ShpReader, HeaderGivesTypeTextAndExtent)
{
    const struct {
        std::int32_t type;
        const char* text;
    } types[] = {{1, "point"},    {11, "point"},     {21, "point"},      {3, "line"},
                 {13, "line"},    {23, "line"},      {5, "polygon"},     {15, "polygon"},
                 {25, "polygon"}, {8, "multipoint"}, {18, "multipoint"}, {28, "multipoint"}};
    for (const auto& t : types)
        EXPECT_EQ(read(ShpBytes(t.type).bytes()).geometryType.toStdString(), t.text) << t.type;

    // The four extent values are copied as given, NaN included, and no record follows the header.
    const ShpContent content = read(ShpBytes(5, {-1.5, 2.0, 300.25, std::nan("")}).bytes());
    EXPECT_EQ(content.extent[0], -1.5);
    EXPECT_EQ(content.extent[2], 300.25);
    EXPECT_TRUE(std::isnan(content.extent[3]));
    EXPECT_TRUE(content.records.empty());
}

TEST(ShpReader, RecordsOfEveryTypeKeepXAndY)
{
    const struct {
        QByteArray content;
        const char* geometry;
    } cases[] = {
        {pointContent(1.5, -2.5), R"({"type":"Point","coordinates":[1.5,-2.5]})"},
        {pointContent(1.5, -2.5, 11), R"({"type":"Point","coordinates":[1.5,-2.5]})"},
        {pointContent(1.5, -2.5, 21), R"({"type":"Point","coordinates":[1.5,-2.5]})"},
        {partsContent(3, {{{0, 0}, {1, 1}}}), R"({"type":"LineString","coordinates":[[0.0,0.0],[1.0,1.0]]})"},
        {partsContent(13, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}}),
         R"({"type":"MultiLineString","coordinates":[[[0.0,0.0],[1.0,1.0]],[[2.0,2.0],[3.0,3.0]]]})"},
        {partsContent(23, {}), R"({"type":"MultiLineString","coordinates":[]})"},
        {partsContent(5, {{{0, 0}, {0, 4}, {4, 4}, {0, 0}}, {{1, 1}, {2, 1}, {1, 2}, {1, 1}}}),
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[0.0,4.0],[4.0,4.0],[0.0,0.0]],)"
         R"([[1.0,1.0],[2.0,1.0],[1.0,2.0],[1.0,1.0]]]})"},
        {partsContent(25, {{{0, 0}, {1, 0}, {1, 1}}}),
         R"({"type":"Polygon","coordinates":[[[0.0,0.0],[1.0,0.0],[1.0,1.0]]]})"},
        {multiPointContent({{1, 2}, {3, 4}}, 18), R"({"type":"MultiPoint","coordinates":[[1.0,2.0],[3.0,4.0]]})"},
        {nullContent(), "none"},
        {pointContent(1, 1, 31), "none"},
    };
    // Type 23 with no parts gives an empty MultiLineString, and a type 25 ring left open stays
    // open. A null record or a record of type 31 gives no geometry instead of a failure.
    for (const auto& c : cases)
        EXPECT_EQ(geometryOf(c.content), c.geometry) << c.geometry;
}

TEST(ShpReader, LongPartsAreThinnedByAFixedStride)
{
    const struct {
        std::size_t positions;
        bool closedRing;
        std::size_t kept;
    } cases[] = {
        {4000, false, 4000}, {4001, false, 2001}, {8001, false, 2668}, {8001, true, 2668}, {12000, false, 4001},
    };
    // The kept counts match a stride of one more for each started 4000 positions. For example,
    // 4001 at stride 2 keeps indices 0, 2, …, 4000, which is 2001 positions. At stride 3, 8001
    // keeps 0, 3, …, 7998 (2667) plus the last position, and 12000 keeps 4000 plus the last.
    for (const auto& c : cases) {
        const Part part = line(c.positions, c.closedRing);
        const std::optional<MapGeometry> shape = readShapeGeometry(view(partsContent(c.closedRing ? 5 : 3, {part})), 1);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->positionCount(), c.kept) << c.positions;
        EXPECT_EQ(thinnedPositionCount(c.positions), c.kept) << c.positions;
        const std::span<const double> xy = shape->coordinates();
        // The last kept x equals the part's last input x, so thinning never drops the end of a
        // part.
        EXPECT_EQ(xy[xy.size() - 2], part.back().first) << "the last position stays";
    }
    // Stride 2 keeps every other position of a line.
    const std::optional<MapGeometry> thinned = readShapeGeometry(view(partsContent(3, {line(4001)})), 1);
    // Index 2 of the flat x,y array is the x of the second kept position, which is input position
    // 2.
    EXPECT_EQ(thinned->coordinates()[2], 2.0);

    // A thinned ring that was open is closed; a short open ring is kept as it is.
    Part open = line(8001);
    const std::optional<MapGeometry> ring = readShapeGeometry(view(partsContent(5, {open})), 1);
    // The open ring thins to 2668 positions like the line, then gains a copy of its first
    // position, giving 2669. Its last y then equals its first y.
    EXPECT_EQ(ring->positionCount(), 2669u);
    EXPECT_EQ(ring->coordinates().back(), ring->coordinates()[1]);
    // A 10-position open ring is not thinned, so it is not closed either.
    EXPECT_EQ(readShapeGeometry(view(partsContent(5, {line(10)})), 1)->positionCount(), 10u);

    // Multipoints thin like lines.
    EXPECT_EQ(readShapeGeometry(view(multiPointContent(line(4001))), 1)->positionCount(), 2001u);
}

TEST(ShpReader, ARecordOfManyPositionsReadsAsItsPartsReadOneByOne)
{
    // Enough positions for the parts to be written side by side, in parts thinned and not,
    // rings closed and not, so that each part's place in the whole depends on those before it.
    for (const std::int32_t type : {3, 5}) {
        SCOPED_TRACE(type);
        std::vector<Part> parts;
        for (std::size_t k = 0; k < 160; ++k)
            parts.push_back(k % 2 == 0 ? line(3000 + k) : line(9001 + 7 * k, k % 4 == 1));
        const std::optional<MapGeometry> whole = readShapeGeometry(view(partsContent(type, parts)), 1);
        ASSERT_TRUE(whole);
        ASSERT_EQ(whole->partCount(), parts.size());
        ASSERT_GT(whole->positionCount(), std::size_t(1) << 18);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const std::optional<MapGeometry> alone = readShapeGeometry(view(partsContent(type, {parts[k]})), 1);
            const std::span<const double> expected = alone->coordinates();
            const std::span<const double> got = whole->part(k);
            // Each part of the whole must equal, coordinate for coordinate, the same part read as
            // a record of its own.
            ASSERT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end())) << "part " << k;
        }
    }
}

TEST(ShpReader, WalkStopsAtShortOrOverlongFramesAndReadsEachRecordsOwnType)
{
    const QByteArray tail = ShpBytes(1)
                                .record(pointContent(1, 1))
                                .record(nullContent())
                                .record(partsContent(3, {{{0, 0}, {5, 5}}}))
                                .bytes();
    // The file header says point, yet the third record reads as a line, because each record's own
    // type code chooses how it is decoded.
    const ShpContent mixed = read(tail);
    ASSERT_EQ(mixed.records.size(), 3u);
    EXPECT_TRUE(mixed.records[0]);
    EXPECT_FALSE(mixed.records[1]);
    EXPECT_EQ(mixed.records[2]->type(), MapGeometry::Type::LineString);

    // A content length of 1 word ends the walk: the record after it is not read.
    EXPECT_EQ(
        read(ShpBytes(1).record(pointContent(1, 1)).record(pointContent(2, 2), 1).record(pointContent(3, 3)).bytes())
            .records.size(),
        1u);
    // A record running past the end of the file ends the walk, as do trailing bytes too few for a frame.
    EXPECT_EQ(read(ShpBytes(1).record(pointContent(1, 1)).record(pointContent(2, 2), 1000).bytes()).records.size(), 1u);
    // Six bytes are fewer than the 8-byte frame of record number and length, so they end the walk
    // without a failure.
    EXPECT_EQ(read(ShpBytes(1).record(pointContent(1, 1)).raw(QByteArray("\0\0\0\2\0\0", 6)).bytes()).records.size(),
              1u);
    // Negative and huge content lengths end the walk too.
    EXPECT_EQ(read(ShpBytes(1).record(pointContent(1, 1), -4).bytes()).records.size(), 0u);
    EXPECT_EQ(
        read(ShpBytes(1).record(pointContent(1, 1), std::numeric_limits<std::int32_t>::max()).bytes()).records.size(),
        0u);
}

TEST(ShpReader, RefusesBadHeadersAndRecordsThatDoNotHoldTheirShape)
{
    const QByteArray valid = ShpBytes(3).bytes();
    QByteArray wrongCode = valid;
    // Overwrites the last byte of the big-endian file code that opens the header.
    wrongCode[3] = 0x0B;
    QByteArray multipatch = ShpBytes(31).bytes();

    // A line of 2 points whose record says 3: the third would come from the next record.
    QByteArray borrowing = partsContent(3, {{{0, 0}, {1, 1}}});
    // In a parts record, the little-endian part count starts at byte 36, the point count at byte
    // 40 and the part starts at byte 44. Here the point count becomes 3.
    borrowing[40] = 3;
    QByteArray negativeParts = partsContent(3, {{{0, 0}, {1, 1}}});
    negativeParts[36] = char(0xFF);
    negativeParts[37] = char(0xFF);
    negativeParts[38] = char(0xFF);
    negativeParts[39] = char(0xFF);
    QByteArray hugePoints = partsContent(3, {{{0, 0}, {1, 1}}});
    // Sets the high byte of the point count, so the record states far more points than it holds.
    hugePoints[43] = 0x7F;
    QByteArray decreasing = partsContent(3, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
    decreasing[44] = 1; // part starts 1, then 0
    decreasing[48] = 0;
    QByteArray startBeyond = partsContent(3, {{{0, 0}, {1, 1}}});
    // A part start of 3 lies past the record's two points.
    startBeyond[44] = 3;
    QByteArray hugeMultiPoint = multiPointContent({{1, 1}});
    // In a multipoint, the point count starts at byte 36, so byte 39 is its high byte.
    hugeMultiPoint[39] = 0x40;
    // Twelve bytes hold the type code and x, but not y.
    QByteArray shortPoint = pointContent(1, 1).left(12);

    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {valid.left(99), "The .shp file header is invalid or incomplete."},
        {QByteArray(), "The .shp file header is invalid or incomplete."},
        {wrongCode, "The selected file is not a valid ESRI Shapefile."},
        {multipatch, "Shapefile geometry type 31 is not supported yet."},
        {ShpBytes(0).bytes(), "Shapefile geometry type 0 is not supported yet."},
        {ShpBytes(3).record(borrowing).record(pointContent(9, 9)).bytes(),
         "The .shp file is damaged: record 1 holds fewer parts or points than it states."},
        {ShpBytes(3).record(negativeParts).bytes(),
         "The .shp file is damaged: record 1 has a negative part or point count."},
        {ShpBytes(3).record(pointContent(0, 0)).record(hugePoints).bytes(),
         "The .shp file is damaged: record 2 holds fewer parts or points than it states."},
        {ShpBytes(3).record(decreasing).bytes(),
         "The .shp file is damaged: record 1 has part starts that decrease or lie outside its points."},
        {ShpBytes(3).record(startBeyond).bytes(),
         "The .shp file is damaged: record 1 has part starts that decrease or lie outside its points."},
        {ShpBytes(8).record(hugeMultiPoint).bytes(),
         "The .shp file is damaged: record 1 holds fewer points than it states."},
        {ShpBytes(1).record(shortPoint).bytes(), "The .shp file is damaged: record 1 is shorter than its shape."},
        {ShpBytes(3).record(partsContent(3, {}).left(40)).bytes(),
         "The .shp file is damaged: record 1 is shorter than its shape."},
    };
    // Record numbers in the messages count from 1.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.bytes).toStdString(), c.message);

    // Exactly the header: a layer without records.
    EXPECT_TRUE(read(valid).records.empty());
}

TEST(ShpReader, ManyRecordsReadSideBySideKeepTheirOrderAndTheFirstDamagedRecord)
{
    // Records of very different sizes, enough bytes for many runs: each read alone and in
    // the whole file gives the same shape, and of two damaged records the first is named.
    ShpBytes shp(3);
    std::vector<QByteArray> contents;
    for (std::size_t i = 0; i < 6000; ++i) {
        // Every 500th record is a two-part line with a 3000-position part, and the others are
        // single parts of 2 to 10 positions.
        contents.push_back(i % 500 == 0 ? partsContent(3, {line(3000), line(5)}) : partsContent(3, {line(2 + i % 9)}));
        shp.record(contents.back());
    }
    const ShpContent content = read(shp.bytes());
    ASSERT_EQ(content.records.size(), contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i)
        ASSERT_EQ(geometryText(*content.records[i]), geometryOf(contents[i])) << "record " << i + 1;

    QByteArray damaged = partsContent(3, {{{0, 0}, {1, 1}}});
    damaged[40] = 3;
    ShpBytes twiceDamaged(3);
    for (std::size_t i = 0; i < contents.size(); ++i)
        twiceDamaged.record(i == 4000 || i == 5900 ? damaged : contents[i]);
    EXPECT_EQ(failureOf(twiceDamaged.bytes()).toStdString(),
              "The .shp file is damaged: record 4001 holds fewer parts or points than it states.");
}

namespace {

// Everything a read gives, as text: the records one per line, or the failure's message.
std::string readingOf(const QByteArray& shp, const QByteArray& index)
{
    try {
        // A failure is turned into its message, so failing and succeeding reads compare as one
        // string.
        const ShpContent content = readShp(view(shp), view(index));
        std::string text = content.geometryType.toStdString() + "\n";
        for (const std::optional<MapGeometry>& record : content.records)
            text += (record ? geometryText(*record) : std::string("none")) + "\n";
        return text;
    } catch (const UserError& error) {
        return error.message().toStdString();
    }
}

std::size_t indexedOf(const QByteArray& shp, const QByteArray& index)
{
    // The number of leading records whose index entries agreed with the file.
    return readShp(view(shp), view(index)).indexedRecords;
}

// Sets the big-endian word at `at`.
QByteArray withWord(QByteArray bytes, qsizetype at, std::int32_t value)
{
    // Writes the most significant byte first, so bytes[at] receives bits 24 to 31.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

std::int32_t wordAt(const QByteArray& bytes, qsizetype at)
{
    // Reads the four bytes big-endian and reinterprets them as signed, so a value such as -50
    // round-trips through withWord.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(value);
}

// Where index entry `entry` starts: its offset word, then its length word.
qsizetype entryAt(std::size_t entry)
{
    return 100 + 8 * static_cast<qsizetype>(entry);
}

} // namespace

TEST(ShpReader, FindsRecordsThroughTheIndexAsFarAsItAgreesAndWalksTheRest)
{
    ShpBytes set(3);
    set.record(partsContent(3, {line(5)}))
        .record(nullContent())
        .record(partsContent(3, {line(3), line(4)}))
        .record(pointContent(7, 8))
        .record(partsContent(3, {line(9000)}));
    const QByteArray shp = set.bytes();
    const QByteArray index = set.indexBytes();
    const std::string walked = readingOf(shp, QByteArray());
    // Record 3 has two parts, so finding MultiLineString shows the walk read on past the null
    // record.
    ASSERT_NE(walked.find("MultiLineString"), std::string::npos);

    QByteArray swapped = index;
    // After the swap, entry 2 points at record 3, so only entry 1 agrees.
    swapped.replace(entryAt(1), 8, index.mid(entryAt(2), 8));
    swapped.replace(entryAt(2), 8, index.mid(entryAt(1), 8));
    // A sixth entry repeats entry 5 and has no record of its own, while the five entries before it
    // still agree.
    QByteArray extra = index + index.mid(entryAt(4), 8);
    const struct {
        const char* what;
        QByteArray index;
        std::size_t indexed;
    } cases[] = {
        {"agreeing", index, 5},
        {"no index", QByteArray(), 0},
        {"only the header", index.left(100), 0},
        {"shorter than its header", index.left(60), 0},
        {"truncated after 3 entries", index.left(entryAt(3)), 3},
        {"truncated inside entry 4", index.left(entryAt(3) + 5), 3},
        {"entries 2 and 3 swapped", swapped, 1},
        {"entry 3 one word further", withWord(index, entryAt(2), wordAt(index, entryAt(2)) + 1), 2},
        {"entry 3 with another length", withWord(index, entryAt(2) + 4, 40), 2},
        {"entry 2 with a length below 2 words", withWord(index, entryAt(1) + 4, 1), 1},
        {"entry 1 at a negative offset", withWord(index, entryAt(0), -50), 0},
        {"entry 1 past the header", withWord(index, entryAt(0), 54), 0},
        {"an entry past the end of the file", extra, 5},
    };
    // Whatever the index holds, the records read equal the unindexed walk; only the indexed count
    // changes.
    for (const auto& c : cases) {
        EXPECT_EQ(readingOf(shp, c.index), walked) << c.what;
        EXPECT_EQ(indexedOf(shp, c.index), c.indexed) << c.what;
    }

    // The index never lengthens the walk: a record that states 1 word ends it, whatever the
    // index says of the records after it.
    ShpBytes cut(1);
    cut.record(pointContent(1, 1)).record(pointContent(2, 2), 1).record(pointContent(3, 3));
    EXPECT_EQ(readingOf(cut.bytes(), cut.indexBytes()), readingOf(cut.bytes(), QByteArray()));
    EXPECT_EQ(readShp(view(cut.bytes()), view(cut.indexBytes())).records.size(), 1u);
    // Nor shortens it: records after the last entry are walked.
    EXPECT_EQ(readShp(view(shp), view(index.left(entryAt(2)))).records.size(), 5u);
}

TEST(ShpReader, AnIndexChangesNoFailure)
{
    QByteArray borrowing = partsContent(3, {{{0, 0}, {1, 1}}});
    // Record 3 states three points but holds two.
    borrowing[40] = 3;
    ShpBytes damaged(3);
    for (int i = 0; i < 4; ++i)
        damaged.record(i == 2 ? borrowing : partsContent(3, {line(4)}));
    const std::string expected = "The .shp file is damaged: record 3 holds fewer parts or points than it states.";
    EXPECT_EQ(readingOf(damaged.bytes(), QByteArray()), expected);
    EXPECT_EQ(readingOf(damaged.bytes(), damaged.indexBytes()), expected);
    // No index, a full index and a one-entry index all give the same message for record 3.
    EXPECT_EQ(readingOf(damaged.bytes(), damaged.indexBytes().left(entryAt(1))), expected);

    QByteArray wrongCode = damaged.bytes();
    wrongCode[3] = 0x0B;
    // The header check fails first, even though the index is intact.
    EXPECT_EQ(readingOf(wrongCode, damaged.indexBytes()), "The selected file is not a valid ESRI Shapefile.");
}

TEST(ShpReader, LargeIndexesAreCheckedSideBySideUpToTheirFirstDisagreement)
{
    // More entries than one step of the check takes, with one wrong far in.
    ShpBytes set(1);
    // Every third record is null, so the entries point at records of two sizes.
    for (int i = 0; i < 100000; ++i)
        set.record(i % 3 == 0 ? nullContent() : pointContent(i, -i));
    const QByteArray shp = set.bytes();
    const QByteArray index = set.indexBytes();
    const std::string walked = readingOf(shp, QByteArray());
    EXPECT_EQ(indexedOf(shp, index), 100000u);
    EXPECT_EQ(readingOf(shp, index), walked);
    for (const std::size_t wrong :
         {std::size_t(1), std::size_t(32767), std::size_t(32768), std::size_t(70001), std::size_t(99999)}) {
        // Entry `wrong`, counted from 0, gets a length of 99, so exactly `wrong` entries agree
        // before it.
        const QByteArray disagreeing = withWord(index, entryAt(wrong) + 4, 99);
        EXPECT_EQ(indexedOf(shp, disagreeing), wrong) << wrong;
        EXPECT_EQ(readingOf(shp, disagreeing), walked) << wrong;
    }
}
