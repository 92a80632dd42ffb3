/*
 * Checks that the DBF reader turns raw attribute-table bytes into field names and rows of typed
 * values. The local helpers wrap a QByteArray as a byte span and call readDbf, or catch the
 * UserError it throws so that a case can compare its message. DbfBytes from the test support
 * builds a table field by field and record by record. Its declared* setters overwrite header
 * counts and lengths, which is how the damaged tables are made. The value cases go straight to
 * parseDbfValue, with a field whose only varying parts are its type letter and decimal count.
 */
#include "services/shapefile/dbf_reader.h"

#include "services/shapefile/shapefile_errors.h"
#include "support/shapefile_bytes.h"

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::test;

namespace {

// Reinterprets the array's chars as unsigned bytes without copying, so the span is valid only
// while `bytes` lives and is unchanged.
std::span<const std::uint8_t> view(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

DbfData read(const DbfBytes& dbf, DbfTextEncoding encoding = DbfTextEncoding::Latin1)
{
    return readDbf(view(dbf.bytes()), encoding);
}

// Returns the message of the UserError the read throws, or the text "no failure", so a read that
// succeeds compares unequal to every expected message.
QString failureOf(const QByteArray& bytes)
{
    try {
        readDbf(view(bytes), DbfTextEncoding::Latin1);
    } catch (const UserError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

// Every case field has the same name and a width of 20, so only the type letter and the decimal
// count vary between cases.
DbfField field(char type, int decimals = 0)
{
    return DbfField{QStringLiteral("F"), type, 20, decimals};
}

} // namespace

TEST(DbfValue, ConvertsByFieldType)
{
    using V = MapAttributeValue;
    // Each case pairs raw field text with the value expected. A whole number with no decimals
    // gives an integer, a fraction or a non-zero decimal count gives a double, and a number too
    // large for 64 bits, such as twenty nines, gives 1e20 as a double. Text that is not a finite
    // number, and empty text of any type, gives the null value.
    const struct {
        const char* text;
        DbfField field;
        V value;
    } cases[] = {
        {"42", field('N'), V(std::int64_t(42))},
        {"-7", field('F'), V(std::int64_t(-7))},
        {"42.50", field('N', 2), V(42.5)},
        {"42", field('N', 2), V(42.0)},
        {"4.5", field('N'), V(4.5)},
        {"99999999999999999999", field('N'), V(1e20)},
        {"1.5e3", field('N', 1), V(1500.0)},
        {"abc", field('N'), V()},
        {"*****", field('N'), V()},
        {"NaN", field('N', 2), V()},
        {"-Infinity", field('F'), V()},
        {"", field('N'), V()},
        {"", field('C'), V()},
        {"t", field('L'), V(true)},
        {"Y", field('L'), V(true)},
        {"N", field('L'), V(false)},
        {"?", field('L'), V(false)},
        {"20240315", field('D'), V(QStringLiteral("2024-03-15"))},
        {"2024031", field('D'), V(QStringLiteral("2024031"))},
        {"00000000", field('D'), V(QStringLiteral("0000-00-00"))},
        // Characters are code points: a surrogate pair counts once and is never cut.
        {"202😀315", field('D'), V(QStringLiteral("202😀315"))},
        {"202😀0315", field('D'), V(QStringLiteral("202😀-03-15"))},
        {"2024😀😀15", field('D'), V(QStringLiteral("2024-😀😀-15"))},
        {"😀😀😀😀😀😀😀😀", field('D'), V(QStringLiteral("😀😀😀😀-😀😀-😀😀"))},
        {"😀😀😀😀😀😀😀😀😀", field('D'), V(QStringLiteral("😀😀😀😀😀😀😀😀😀"))},
        {"Main St", field('C'), V(QStringLiteral("Main St"))},
        {"12", field('C'), V(QStringLiteral("12"))},
        {"x", field('n'), V(QStringLiteral("x"))},
    };
    // A failing case prints its text and type letter. The lowercase 'n' is not taken as numeric,
    // so its text stays text.
    for (const auto& c : cases)
        EXPECT_EQ(parseDbfValue(QString::fromUtf8(c.text), c.field), c.value) << c.text << " as " << c.field.type;
}

TEST(DbfReader, ReadsFieldsRowsDeletedRowsAndTexts)
{
    DbfBytes dbf;
    // The LANES name is padded with spaces and reads back trimmed, and the second record is
    // written with its deletion flag set.
    dbf.field("NAME", 'C', 12).field(" LANES ", 'N', 4).field("OPEN", 'L', 1).field("BUILT", 'D', 8);
    dbf.record({"  Main  ", "   2", "T", "19991231"})
        .record({"Gone", "1", "F", ""}, true)
        .record({"R\xED"
                 "o",
                 "", "", "20240315"});
    const DbfData data = read(dbf);
    EXPECT_EQ(data.fieldNames, QStringList({"NAME", "LANES", "OPEN", "BUILT"}));
    ASSERT_EQ(data.rows.size(), 3u);
    EXPECT_EQ(*data.rows[0].find(u"NAME"), MapAttributeValue(QStringLiteral("Main")));
    EXPECT_EQ(*data.rows[0].find(u"LANES"), MapAttributeValue(std::int64_t(2)));
    EXPECT_EQ(*data.rows[0].find(u"OPEN"), MapAttributeValue(true));
    EXPECT_EQ(*data.rows[0].find(u"BUILT"), MapAttributeValue(QStringLiteral("1999-12-31")));
    // A deleted record still takes its place as an empty row, so row indexes keep matching record
    // positions.
    EXPECT_TRUE(data.rows[1].empty());
    EXPECT_EQ(*data.rows[2].find(u"NAME"), MapAttributeValue(QStringLiteral("Río")));
    // A blank numeric field reads as the null value, not as zero.
    EXPECT_EQ(*data.rows[2].find(u"LANES"), MapAttributeValue());
    // A blank logical value is empty text, which is nothing.
    EXPECT_EQ(*data.rows[2].find(u"OPEN"), MapAttributeValue());

    DbfBytes utf8;
    utf8.field("NAME", 'C', 10)
        .record({"R\xC3\xAD"
                 "o"});
    EXPECT_EQ(*read(utf8, DbfTextEncoding::Utf8).rows[0].find(u"NAME"), MapAttributeValue(QStringLiteral("Río")));
    // Read as Latin-1, each of the two UTF-8 bytes of the accented letter becomes a character of
    // its own.
    EXPECT_EQ(*read(utf8, DbfTextEncoding::Latin1).rows[0].find(u"NAME"),
              MapAttributeValue(QStringLiteral("RÃ\u00ADo")));
}

TEST(DbfReader, RepeatedNamesKeepTheirFirstPlaceAndLastValue)
{
    DbfBytes dbf;
    dbf.field("A", 'C', 3).field("B", 'C', 3).field("A", 'C', 3).record({"1", "2", "3"});
    const DbfData data = read(dbf);
    // The name list keeps all three columns, but the row holds one entry per distinct name: A
    // keeps its first place and holds 3, the value of the later column.
    EXPECT_EQ(data.fieldNames, QStringList({"A", "B", "A"}));
    ASSERT_EQ(data.rows[0].size(), 2u);
    EXPECT_EQ(data.rows[0].name(0), "A");
    EXPECT_EQ(data.rows[0].value(0), MapAttributeValue(QStringLiteral("3")));
}

TEST(DbfReader, StopsAtTheEndOfTheFileAndReadsNoMoreRecordsThanFit)
{
    DbfBytes dbf;
    // Ten records are declared but only two fit in the bytes, so the read stops after two instead
    // of failing.
    dbf.field("N", 'N', 5).record({"1"}).record({"2"}).declaredRecordCount(10);
    EXPECT_EQ(read(dbf).rows.size(), 2u);

    // 0xFFFFFFFF records of no field at all: each record is still its deletion flag.
    DbfBytes empty;
    empty.declaredRecordCount(0xFFFFFFFF).record({}).record({});
    const DbfData none = read(empty);
    EXPECT_TRUE(none.fieldNames.isEmpty());
    EXPECT_EQ(none.rows.size(), 3u); // the two rows and the end-of-file byte
}

TEST(DbfReader, RefusesTablesThatCannotHoldTheirRecords)
{
    DbfBytes noFields;
    // A record length of zero cannot hold even the deletion flag, so the huge declared count is
    // refused instead of read.
    noFields.declaredRecordCount(0xFFFFFFFF).declaredRecordLength(0);
    DbfBytes shortRecords;
    // Records declared 8 bytes long cannot hold a 10-byte field.
    shortRecords.field("NAME", 'C', 10).record({"x"}).declaredRecordLength(8);
    DbfBytes headerPastEnd;
    headerPastEnd.field("NAME", 'C', 10).declaredHeaderLength(4000);
    DbfBytes nonAscii;
    nonAscii
        .field("R\xCD"
               "O",
               'C', 10)
        .record({"x"});

    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {QByteArray(31, ' '), "The DBF attribute table is invalid."},
        {noFields.bytes(), "The DBF attribute table is invalid."},
        {shortRecords.bytes(), "The DBF attribute table is invalid."},
        {headerPastEnd.bytes(), "The DBF attribute table is damaged: its header runs past the end of the file."},
        {nonAscii.bytes(), "The DBF attribute table is damaged: field 1 has a name that is not ASCII text."},
    };
    // QByteArray(31, ' ') is one byte short of the 32-byte fixed DBF header.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.bytes).toStdString(), c.message);
}

TEST(DbfReader, CodePageFileNamesUtf8)
{
    // Code page text is matched after trimming and without regard to case, and anything unmatched,
    // empty text included, falls back to Latin-1.
    for (const char* text : {"UTF-8", "utf8\n", " Utf-8 ", "65001"})
        EXPECT_EQ(dbfEncodingFromCpg(text), DbfTextEncoding::Utf8) << text;
    for (const char* text : {"", "1252", "ISO-8859-1", "UTF-16"})
        EXPECT_EQ(dbfEncodingFromCpg(text), DbfTextEncoding::Latin1) << text;
}

TEST(DbfReader, ManyRecordsReadSideBySideKeepTheirOrderAndShareTheirNames)
{
    // Enough records for many runs, with deleted ones and UTF-8 texts among them.
    DbfBytes dbf;
    dbf.field("ID", 'N', 8).field("NAME", 'C', 12);
    const std::size_t count = 50'000;
    // Every third record carries the UTF-8 name and every seventh is deleted, so both cases fall
    // throughout the runs.
    for (std::size_t i = 0; i < count; ++i)
        dbf.record({std::to_string(i), i % 3 == 0 ? "R\xC3\xAD"
                                                    "o"
                                                  : std::to_string(i % 100).insert(0, 1, 'x')},
                   i % 7 == 0);
    const DbfData data = read(dbf, DbfTextEncoding::Utf8);
    ASSERT_EQ(data.rows.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 7 == 0) {
            ASSERT_TRUE(data.rows[i].empty()) << i;
            continue;
        }
        ASSERT_EQ(*data.rows[i].find(u"ID"), MapAttributeValue(std::int64_t(i))) << i;
        ASSERT_EQ(*data.rows[i].find(u"NAME"),
                  MapAttributeValue(i % 3 == 0 ? QStringLiteral("Río") : QStringLiteral("x%1").arg(i % 100)))
            << i;
        // All rows share one name list instead of each holding a copy. Row 1 is the reference
        // because row 0 is deleted and empty.
        ASSERT_TRUE(data.rows[i].names().sharesWith(data.rows[1].names())) << i;
    }
}
