// The features read straight from a data file's text against those built from its parsed
// document, field by field, bit for bit: the committed packages, and texts of every odd form.
#include "services/kvx/kvx_feature_reader.h"

#include "core/json_reader.h"
#include "services/kvx/coordinate_split.h"
#include "services/kvx/feature_list_scan.h"
#include "services/kvx/zip_archive.h"
#include "support/map_geometry_support.h"
#include "support/no_free_thread_executor.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

using namespace formloom;

namespace {

struct Reference {
    std::vector<std::int64_t> ids;
    std::vector<MapGeometry> geometries;
    std::vector<MapAttributes> attributes;
};

// The features as a parsed document gives them.
Reference referenceOf(const QByteArray& text)
{
    Reference out;
    const rapidjson::Document document = parseJson(text);
    const rapidjson::Value* list = jsonMember(document, "features");
    if (list == nullptr || !list->IsArray())
        return out;
    AttributeNamePool names;
    for (const rapidjson::Value& feature : list->GetArray()) {
        const rapidjson::Value* shape = jsonMember(feature, "geometry");
        if (shape == nullptr || !shape->IsObject())
            continue;
        const rapidjson::Value* id = jsonMember(feature, "id");
        out.ids.push_back(id == nullptr ? std::int64_t(out.ids.size()) + 1 : jsonInteger(*id));
        out.geometries.push_back(MapGeometry::fromJson(*shape));
        const rapidjson::Value* attributes = jsonMember(feature, "attributes");
        out.attributes.push_back(attributes != nullptr ? MapAttributes::fromJson(*attributes, &names)
                                                       : MapAttributes());
    }
    return out;
}

bool sameBits(std::span<const double> a, std::span<const double> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

std::string written(const MapGeometry& geometry)
{
    JsonWriter out;
    geometry.toJson(out);
    return std::string(out.text());
}

// A deep copy of `text`, which a reader may give back to the system as it reads it.
QByteArray ownCopy(const QByteArray& text)
{
    return QByteArray(text.constData(), text.size());
}

// How pieces reach a stream: copied from the caller's text, lying one after another in a
// block (as a package member inflates), or so in one block up to the middle of the text and
// then in another, where the stream copies what it holds.
enum class Handing { Copied, InBlock, InTwoBlocks };

// The text handed to a stream in pieces of `piece` bytes, read in runs of the smallest size.
std::optional<KvxFeatureReader> streamed(const QByteArray& text, qsizetype piece,
                                         platform::Executor& executor = platform::ThreadPool::processPool(),
                                         Handing handing = Handing::Copied)
{
    // Each piece is written into its block just before it is handed over, as a slice is
    // inflated: pages the stream gives back meanwhile serve again ahead of it.
    std::shared_ptr<TextBlock> blocks[2];
    if (handing != Handing::Copied)
        blocks[0] = TextBlock::make(std::size_t(text.size()));
    if (handing == Handing::InTwoBlocks)
        blocks[1] = TextBlock::make(std::size_t(text.size()));
    KvxFeatureStream stream(std::nullopt, 0, executor);
    for (qsizetype at = 0; at < text.size(); at += piece) {
        const std::size_t size = std::size_t(std::min(piece, text.size() - at));
        const std::shared_ptr<TextBlock>& block =
            blocks[handing == Handing::InTwoBlocks && 2 * at >= text.size() ? 1 : 0];
        if (block) {
            block->prepareUpTo(std::size_t(at) + size);
            std::memcpy(block->data() + at, text.constData() + at, size);
        }
        const bool added = block ? stream.add(std::string_view(block->data() + at, size), block)
                                 : stream.add(std::string_view(text.constData() + at, size));
        if (!added)
            return std::nullopt;
    }
    return stream.finish();
}

void expectFeatures(KvxFeatureReader& reader, const Reference& expected);

// With `handedOver`, the reader reads a copy of the text that it gives back as it goes. The
// text handed to a stream in pieces of every size tried gives the same features, or nothing
// (then it is read whole), which `plain` text never does.
void expectSame(const QByteArray& text, bool handedOver = false, bool plain = false)
{
    const Reference expected = referenceOf(text);
    KvxFeatureReader reader = handedOver ? KvxFeatureReader(
                                               ownCopy(text), [&] { return ownCopy(text); }, std::nullopt)
                                         : KvxFeatureReader(text, std::nullopt);
    expectFeatures(reader, expected);
    const std::vector<qsizetype> pieces =
        text.size() < (64 << 10) ? std::vector<qsizetype>{1, 7, text.size()} : std::vector<qsizetype>{4093, 256 << 10};
    // The runs are read on the pool's threads, and on the caller's alone with the last size;
    // the pieces are copied, or lie in a block.
    test::NoFreeThread noFreeThread;
    for (const qsizetype piece : pieces) {
        for (const Handing handing : {Handing::Copied, Handing::InBlock}) {
            SCOPED_TRACE(testing::Message() << piece << (handing == Handing::Copied ? " copied" : " in a block"));
            platform::Executor& executor = piece == pieces.back()
                                               ? static_cast<platform::Executor&>(noFreeThread)
                                               : platform::ThreadPool::processPool();
            std::optional<KvxFeatureReader> stream = streamed(text, piece, executor, handing);
            EXPECT_TRUE(stream || !plain);
            if (stream) {
                EXPECT_EQ(stream->geometryType(), reader.geometryType());
                expectFeatures(*stream, expected);
            }
        }
    }
}

void expectFeatures(KvxFeatureReader& reader, const Reference& expected)
{
    ASSERT_FALSE(reader.hasBadId());
    const std::vector<MapFeaturePointer> features = reader.takeFeatures();
    ASSERT_EQ(features.size(), expected.ids.size());
    for (std::size_t i = 0; i < features.size(); ++i) {
        SCOPED_TRACE(i);
        const CompiledMapFeature& feature = *features[i];
        EXPECT_EQ(feature.id(), expected.ids[i]);
        const MapGeometry& g = feature.geometry();
        const MapGeometry& e = expected.geometries[i];
        EXPECT_EQ(g.type(), e.type());
        EXPECT_TRUE(sameBits(g.coordinates(), e.coordinates()));
        EXPECT_EQ(g.partCount(), e.partCount());
        for (std::size_t p = 0; p < std::min(g.partCount(), e.partCount()); ++p)
            EXPECT_EQ(g.partEnd(p), e.partEnd(p));
        EXPECT_EQ(g.polygonCount(), e.polygonCount());
        for (std::size_t p = 0; p < std::min(g.polygonCount(), e.polygonCount()); ++p)
            EXPECT_EQ(g.polygonPartEnd(p), e.polygonPartEnd(p));
        EXPECT_EQ(g.hasPassThrough(), e.hasPassThrough());
        EXPECT_EQ(written(g), written(e));
        const MapAttributes& a = feature.attributes();
        const MapAttributes& b = expected.attributes[i];
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a.name(k), b.name(k));
            const MapAttributeValue read = a.value(k);
            const MapAttributeValue reference = b.value(k);
            EXPECT_EQ(read.index(), reference.index());
            if (const double* x = std::get_if<double>(&read)) {
                EXPECT_TRUE(sameBits({x, 1}, {std::get_if<double>(&reference), 1}));
            } else {
                EXPECT_EQ(read, reference);
            }
            // A null text stays null, an empty one empty.
            if (const QString* text = std::get_if<QString>(&read)) {
                EXPECT_EQ(text->isNull(), std::get<QString>(reference).isNull());
            }
        }
    }
}

} // namespace

TEST(KvxFeatureReader, ReadsTheCommittedPackagesAsTheirDocumentsDo)
{
    for (const char* name : {"lines_pyshp", "Río Grande (2019)"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(FORMLOOM_FIXTURES "/kvx/") + QString::fromUtf8(name) + QStringLiteral(".kvx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ZipReader zip(file.readAll(), std::uint64_t(1) << 30);
        bool seen = false;
        for (std::uint64_t i = 0; i < zip.memberCount(); ++i) {
            if (zip.memberName(i).rfind("layers/", 0) != 0)
                continue;
            seen = true;
            expectSame(zip.read(i), false, true);
        }
        EXPECT_TRUE(seen);
    }
}

TEST(KvxFeatureReader, ReadsOddFeaturesAsTheirDocumentsDo)
{
    const char* const features[] = {
        R"({"id":1,"geometry":{"type":"Point","coordinates":[1.5,-0]},"attributes":{"a":1,"b":"x","c":null}})",
        R"({"geometry":{"type":"LineString","coordinates":[[0.1,0.2],[3,4e-320],[1e308,-2.5E3]]}})",
        R"({"id":3.9,"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]],[]]}})",
        R"({"id":-7,"geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,1]]],[],[[[2,2]],[[3,3]]]]}})",
        R"({"id":4,"geometry":{"type":"MultiLineString","coordinates":[[[1,2]],[[3,4],[5,6]]]},"x":[{"y":1}]})",
        R"({"id":5,"geometry":{"type":"MultiPoint","coordinates":[[1,2,3],[4,5]]}})",
        R"({"id":6,"geometry":{"coordinates":[1,2],"type":"Point"}})",
        R"({"id":7,"geometry":{"type":"Circle","coordinates":[1,2]}})",
        R"({"id":8,"geometry":{"type":"Point","coordinates":[9007199254740993,2]}})",
        R"({"id":9,"geometry":{"type":"Point","coordinates":[1,2],"extra":true}})",
        R"({"id":10,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"a":1,"a":2,"b":[1,2]}})",
        R"({"id":11,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"n":18446744073709551615,"m":-0}})",
        R"({"id":12,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"\ufeffk\u00e9":"\ud83d\ude00"}})",
        R"({"id":13,"geometry":null})",
        R"({"id":"no geometry","geometry":[1,2]})",
        R"([1,{"geometry":{}}])",
        R"("text")",
        R"({"geometry":{"type":"Point","coordinates":[1,2]},"attributes":[1]})",
        R"({"id":1e30,"geometry":{"type":"Point","coordinates":[1,2]},"id":-1e30})",
        R"({"id":null,"geometry":{"type":"Point","coordinates":{"x":1}}})",
        R"({"id":99999999999999999999,"geometry":{"type":"Point","coordinates":[]}})",
        R"({"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"a":1,"b":2}})",
        R"({"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"a":1,"b":2}})",
        R"({"geometry":{},"geometry":{"type":"Point","coordinates":[1,2]}})",
    };
    // Also with each object led by a long member, so that its coordinates are read apart.
    for (const bool padded : {false, true}) {
        std::string text = R"({"geometryType":"Point","features":[)";
        for (std::size_t i = 0; i < std::size(features); ++i) {
            std::string feature = features[i];
            if (padded && feature.front() == '{')
                feature.insert(1, R"("pad":")" + std::string(kDirectFeatureText, 'x') + "\",");
            text.append(i == 0 ? "" : ",\n ").append(feature);
        }
        text.append("]}");
        SCOPED_TRACE(text);
        expectSame(QByteArray::fromStdString(text));
        EXPECT_EQ(KvxFeatureReader(QByteArray::fromStdString(text), std::nullopt).geometryType(),
                  QStringLiteral("Point"));
    }
}

// One feature whose attributes are `count` keys "k0", "k1", …, the key at `repeatAt` (when
// given) the same as the first.
std::string featureWithKeys(std::size_t count, std::optional<std::size_t> repeatAt)
{
    std::string text = R"({"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{)";
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t key = repeatAt && *repeatAt == i ? 0 : i;
        text.append(i == 0 ? "" : ",").append("\"k").append(std::to_string(key)).append("\":");
        text.append(std::to_string(i));
    }
    return text + "}}";
}

TEST(KvxFeatureReader, FeaturesWithVeryManyAttributesReadAsTheirDocumentsDo)
{
    // Large enough that comparing every key with every earlier one would take minutes.
    const std::string features[] = {
        featureWithKeys(200000, std::nullopt),
        featureWithKeys(200000, 199999),
        featureWithKeys(40, 39),
        featureWithKeys(32, 31),
        featureWithKeys(33, std::nullopt),
    };
    std::string text = R"({"geometryType":"Point","features":[)";
    for (std::size_t i = 0; i < std::size(features); ++i)
        text.append(i == 0 ? "" : ",").append(features[i]);
    text.append("]}");
    expectSame(QByteArray::fromStdString(text));
}

TEST(KvxFeatureStream, EndsNoEntryAtQuotesBackslashesOrBracketsInsideTexts)
{
    expectSame(
        QByteArray(
            R"({"features":[ {"id":1,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"q":"}]\"{[\\","r":"\\\""}},)"
            R"({"id":2,"geometry":{"type":"Point","coordinates":[3,4]},"attributes":{"s":"],{\\\\"}} ] ,"geometryType":"point"})"),
        false, true);
}

TEST(KvxFeatureStream, EndsEntriesAtTheirBracketsWhereverTextsAndEscapesFallInTheScannedBlocks)
{
    // Texts full of brackets, of every length from 0 to 150, so that their quotes and the
    // brackets around them fall at every place of a block of 64 bytes; every third one holds
    // an escaped quote and a backslash.
    std::string text = R"({"features":[)";
    for (int i = 0; i <= 150; ++i) {
        std::string value;
        for (int k = 0; k < i; ++k)
            value += "{[]}"[k % 4];
        if (i % 3 == 1)
            value.insert(value.size() / 2, R"(\"\\)");
        text += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
                R"(,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"a":")" + value + R"(","b":[[{}]]}})";
    }
    text += R"(],"geometryType":"point"})";
    expectSame(QByteArray::fromStdString(text), false, true);
}

// A feature whose coordinates run past the size from which they are read in chunks: `parts`
// lists of positions, nested in `open` and closed by `close`, around the text `middle` placed
// among the positions of the middle part.
std::string longFeature(const std::string& type, const std::string& open, const std::string& close, int parts,
                        const std::string& middle = "")
{
    std::string text = R"({"id":5,"geometry":{"type":")" + type + R"(","coordinates":)" + open;
    char position[64];
    for (int p = 0; p < parts; ++p) {
        text += p == 0 ? "[" : "],[";
        const int positions = int(kSplitFeatureText) / 10 / parts + 3;
        for (int i = 0; i < positions; ++i) {
            std::snprintf(position, sizeof position, "%s[%d.%03d,%d]", i == 0 ? "" : ",", p, i % 997, i);
            text += position;
            if (p == parts / 2 && i == positions / 2)
                text += middle;
        }
    }
    return text + "]" + close + R"(},"attributes":{"s":"[1,[2"}})";
}

TEST(KvxFeatureReader, LongFeaturesReadAsTheirDocumentsDo)
{
    const std::string features[] = {
        longFeature("LineString", "", "", 1),
        longFeature("Polygon", "[", "]", 700),
        longFeature("MultiPolygon", "[[", "],[],[[[1,2],[3,4],[1,2]]]]", 300),
        longFeature("MultiLineString", "[", ",[]]", 2, ",[1,2,3]"),
        longFeature("MultiPoint", "", "", 1, R"(,["x",1])"),
        longFeature("LineString", "", "", 1, ",[9007199254740993,1]"),
    };
    std::string text = R"({"geometryType":"Polygon","features":[)";
    for (std::size_t i = 0; i < std::size(features); ++i)
        text.append(i == 0 ? "" : ",").append(features[i]);
    text.append("]}");
    expectSame(QByteArray::fromStdString(text), false, true);
}

TEST(KvxFeatureStream, LongEntriesArrivingInSmallPiecesReadAsTheirDocumentsDo)
{
    // Their coordinates are read ahead in chunks as they arrive; an odd one is read whole.
    const std::string features[] = {
        longFeature("MultiPolygon", "[[", "],[],[[[1,2],[3,4],[1,2]]]]", 300),
        longFeature("MultiLineString", "[", ",[]]", 2, ",[1,2,3]"),
        longFeature("LineString", "", "", 1, ",[9007199254740993,1]"),
    };
    std::string text = R"({"features":[)";
    for (std::size_t i = 0; i < std::size(features); ++i)
        text.append(i == 0 ? "" : ",").append(features[i]);
    text.append("]}");
    const QByteArray bytes = QByteArray::fromStdString(text);
    const Reference expected = referenceOf(bytes);
    // Malformed long entries, whose chunks read ahead fail: the stream fails as before.
    const std::string malformed[] = {
        R"({"features":[)" + longFeature("LineString", "", "", 1, ",[1e999,2]") + "]}",
        R"({"features":[)" + longFeature("Polygon", "[", "]", 9, ",[1,2]]") + "]}",
    };
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(1) << 20}) {
        for (const Handing handing : {Handing::Copied, Handing::InBlock, Handing::InTwoBlocks}) {
            SCOPED_TRACE(testing::Message() << piece << " handed " << int(handing));
            std::optional<KvxFeatureReader> stream = streamed(bytes, piece, platform::ThreadPool::processPool(), handing);
            ASSERT_TRUE(stream);
            expectFeatures(*stream, expected);
            for (const std::string& bad : malformed)
                EXPECT_FALSE(streamed(QByteArray::fromStdString(bad), piece, platform::ThreadPool::processPool(), handing));
        }
    }
}

TEST(KvxFeatureReader, RefusesMalformedTextAsTheWholeParseDoes)
{
    // A list long enough to be cut into its entries on all cores, with a zero byte and more
    // text after one entry, or a byte order mark before one.
    std::string longList = R"({"features":[)";
    while (longList.size() < kMinParallelListText)
        longList += R"({"id":1,"geometry":{"type":"Point","coordinates":[1,2]}},)";
    const std::string texts[] = {
        longList + std::string("{\"id\":2}\0\0x]}", 13),
        longList + "\xEF\xBB\xBF{\"id\":2}]}",
        std::string("{\"features\":[{\"id\":1}]}\0{\"id\":2}", 32),
        "{\"features\":[{\"id\":1},\xEF\xBB\xBF{\"id\":2}]}",
        R"({"features":[{"geometry":{"type":"Point","coordinates":[1,2]}},{"geometry":{"type":"Point","coordinates":[1,]}}]})",
        R"({"features":[{"geometry":{"type":"Point","coordinates":[1e999,2]}}]})",
        R"({"features":[{"attributes":{"a":"\udc00"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
        R"({"features":[{"attributes":{"a":"\xff"}}]})",
        R"({"features":[{"id":1}],"name":tru})",
        R"({"features":[{"id":1} {"id":2}]})",
        R"({"features":[{"id":1}])",
        R"({"features":[)" + longFeature("LineString", "", "", 1, ",[1e999,2]") + "]}",
        R"({"features":[)" + longFeature("Polygon", "[", "]", 9, ",[1,2]]") + "]}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 200));
        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        QString expected;
        try {
            (void)parseJson(bytes);
        } catch (const JsonParseError& error) {
            expected = error.message();
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_FALSE(streamed(bytes, 3));
        try {
            KvxFeatureReader(bytes, std::nullopt);
            ADD_FAILURE() << "read";
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.message(), expected);
        }
    }
}

TEST(KvxFeatureReader, FlagsAnIdThatIsNotANumberOnlyWhereAFeatureIsMade)
{
    const QByteArray badId(R"({"features":[{"id":"a","geometry":{"type":"Point","coordinates":[1,2]}}]})");
    EXPECT_TRUE(KvxFeatureReader(badId, std::nullopt).hasBadId());
    EXPECT_TRUE(streamed(badId, 5)->hasBadId());
    EXPECT_FALSE(KvxFeatureReader(QByteArray(R"({"features":[{"id":"a","geometry":[]}]})"), std::nullopt).hasBadId());
    EXPECT_FALSE(KvxFeatureReader(QByteArray(R"([1])"), std::nullopt).isObject());
}

namespace {

// A layer data file of many point features, some without an id, large enough that every
// range a reader splits it into spans many pages; their kinds repeat a few texts, one of
// them only in another column.
std::string largeDataFile(std::size_t features)
{
    const char* const kinds[] = {"gauge", "weir", "point number 7", "gauge\u00e9"};
    std::string text = R"({"type":"OrvantisFeatureCollection","geometryType":"point","features":[)";
    for (std::size_t i = 0; i < features; ++i) {
        text += i > 0 ? "," : "";
        text += "{";
        if (i % 3 != 0)
            text += "\"id\":" + std::to_string(1000 + i) + ",";
        text += R"("geometry":{"type":"Point","coordinates":[)" + std::to_string(double(i) * 0.001) + "," +
                std::to_string(double(i % 97) * 0.5) + R"(]},"attributes":{"name":"point number )" + std::to_string(i) +
                R"(","kind":")" + kinds[i % 4] + R"(","rank":)" + std::to_string(i % 11) + "}}";
    }
    return text + "]}";
}

} // namespace

TEST(KvxFeatureReader, AHandedOverTextReadsAsItsViewDoesWhileItsPagesAreGivenBack)
{
    expectSame(QByteArray::fromStdString(largeDataFile(120'000)), true, true);
}

TEST(KvxFeatureReader, TextValuesKeptOutliveTheFeaturesThatHeldThem)
{
    const QByteArray text = QByteArray::fromStdString(largeDataFile(20'000));
    const Reference expected = referenceOf(text);
    std::vector<QString> names;
    std::vector<MapAttributes> copies;
    {
        std::optional<KvxFeatureReader> stream = streamed(text, 4093);
        ASSERT_TRUE(stream);
        const std::vector<MapFeaturePointer> features = stream->takeFeatures();
        ASSERT_EQ(features.size(), expected.ids.size());
        for (std::size_t i = 0; i < features.size(); i += 7) {
            names.push_back(std::get<QString>(*features[i]->attributes().find(u"name")));
            copies.push_back(features[i]->attributes());
        }
    }
    // The features, their arenas and text blocks are gone but for what the copies share.
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(k);
        const MapAttributes& reference = expected.attributes[7 * k];
        EXPECT_EQ(names[k], std::get<QString>(*reference.find(u"name")));
        EXPECT_EQ(test::jsonText(copies[k]), test::jsonText(reference));
        names[k].append(u'!');
        EXPECT_EQ(names[k].chopped(1), std::get<QString>(*reference.find(u"name")));
    }
}

TEST(KvxFeatureReader, AHandedOverMalformedTextIsReadAgainForTheWholeParsesMessage)
{
    // The fault sits in the last feature, after the pages of most ranges have been given back.
    std::string text = largeDataFile(120'000);
    const std::size_t rank = text.rfind("\"rank\":");
    text.replace(rank, text.find('}', rank) - rank, "\"rank\":1e999");
    const QByteArray bytes = QByteArray::fromStdString(text);
    QString expected;
    try {
        (void)parseJson(bytes);
    } catch (const JsonParseError& error) {
        expected = error.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    int reloads = 0;
    try {
        KvxFeatureReader(
            ownCopy(bytes),
            [&] {
                ++reloads;
                return ownCopy(bytes);
            },
            std::nullopt);
        ADD_FAILURE() << "read";
    } catch (const JsonParseError& error) {
        EXPECT_EQ(error.message(), expected);
    }
    EXPECT_EQ(reloads, 1);
}
