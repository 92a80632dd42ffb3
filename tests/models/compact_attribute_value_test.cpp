#include "models/compact_attribute_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

using namespace formloom;

namespace {

// A text whose characters sit `before` units into its storage.
QString textFarIntoItsStorage(qsizetype before)
{
    QString text(before + 5, u'x');
    text.replace(before, 5, QStringLiteral("after"));
    text.remove(0, before);
    if (text.data_ptr().freeSpaceAtBegin() < before)
        ADD_FAILURE() << "the text was moved to the start of its storage";
    return text;
}

} // namespace

TEST(CompactAttributeValue, GivesBackTheValueItWasGiven)
{
    const std::vector<MapAttributeValue> values = {
        std::monostate{},
        false,
        true,
        std::int64_t(0),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        0.5,
        -0.0,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        QString(),
        QString::fromUtf8(""),
        QStringLiteral("a literal"),
        // Held in the value itself up to 15 Latin-1 characters; longer or wider texts are not.
        QStringLiteral("P"),
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                          "e aus K\xC3\xB6ln!"),
        QString::fromUtf8("\xC3\xBF\xC3\xBF\xC3\xBF"
                          "sixteen chars"),
        QString::fromUtf8("short \xC4\x80"),
        QString::fromUtf8("a\0b\x7F", 4),
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                          "e \xF0\x9F\x98\x80"),
        QString(100000, u'w'),
        textFarIntoItsStorage(3),
        textFarIntoItsStorage(9'000'000),
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        const CompactAttributeValue compact(values[i]);
        const MapAttributeValue back = compact.value();
        ASSERT_EQ(back.index(), values[i].index());
        if (const double* real = std::get_if<double>(&values[i])) {
            const double read = std::get<double>(back);
            EXPECT_EQ(std::memcmp(&read, real, sizeof read), 0);
        } else if (const QString* text = std::get_if<QString>(&values[i])) {
            const QString& read = std::get<QString>(back);
            EXPECT_EQ(read, *text);
            EXPECT_EQ(read.isNull(), text->isNull());
            EXPECT_EQ(read.utf16()[read.size()], 0);
        } else {
            EXPECT_EQ(back, values[i]);
        }
    }
}

TEST(CompactAttributeValue, ATextKeepsItsStorageAndChangesToCopiesStayTheirs)
{
    std::optional<CompactAttributeValue> compact;
    {
        QString text = QStringLiteral("kept %1").arg(7);
        compact.emplace(MapAttributeValue(text));
        text[0] = u'K';
        EXPECT_EQ(std::get<QString>(compact->value()), QStringLiteral("kept 7"));
    }
    QString read = std::get<QString>(compact->value());
    read.append(QStringLiteral(" and changed"));
    EXPECT_EQ(std::get<QString>(compact->value()), QStringLiteral("kept 7"));

    // Moved, the value goes with it and the source is null.
    CompactAttributeValue moved(std::move(*compact));
    EXPECT_EQ(compact->value(), MapAttributeValue());
    compact.reset();
    EXPECT_EQ(std::get<QString>(moved.value()), QStringLiteral("kept 7"));
    moved = CompactAttributeValue(MapAttributeValue(std::int64_t(3)));
    EXPECT_EQ(moved.value(), MapAttributeValue(std::int64_t(3)));
    EXPECT_EQ(read, QStringLiteral("kept 7 and changed"));
}
