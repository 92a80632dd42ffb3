#include "models/shared_text_blocks.h"

#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace formloom;

TEST(SharedTextBlocks, TextsReadAsJsonStringReadsThem)
{
    const std::vector<std::string> texts = {
        "",
        "Point 1",
        "\xEF\xBB\xBF" "after a byte order mark",
        "Gr\xC3\xBC\xC3\x9F" "e",
        "\xE6\x9D\xB1\xE4\xBA\xAC",
        "emoji \xF0\x9F\x98\x80 in a surrogate pair",
        std::string("a\0b", 3),
        "broken \xC3 sequence",
        std::string(1023, 'x'),
        std::string(1025, 'y'),
        std::string(40000, 'z'),
    };
    SharedTextBlocks store;
    std::vector<QString> made;
    for (const std::string& text : texts)
        made.push_back(store.fromUtf8(text));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString expected = jsonString(texts[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i], expected);
        EXPECT_EQ(made[i].isNull(), expected.isNull());
        // utf16() hands out the characters in place: they must end with a terminator.
        EXPECT_EQ(made[i].utf16()[made[i].size()], 0);
    }
}

TEST(SharedTextBlocks, TextsOutliveTheStoreAndChangeOnlyThemselves)
{
    auto store = std::make_unique<SharedTextBlocks>();
    QString first = store->fromUtf8("first");
    QString second = store->fromUtf8("second");
    QString third = store->fromUtf8("third");
    // A change while the store still fills the block copies the text, so the texts made
    // after it land where they should.
    first.append(QStringLiteral(" changed"));
    const QString fourth = store->fromUtf8("fourth");
    store.reset();
    // Changing one of several texts left in a block never writes over its neighbours.
    second.append(QStringLiteral(" and more text than the gap to its neighbour"));
    second[0] = u'S';
    third.clear();
    QString last = fourth;
    last.append(QStringLiteral("!"));
    EXPECT_EQ(first, QStringLiteral("first changed"));
    EXPECT_EQ(second, QStringLiteral("Second and more text than the gap to its neighbour"));
    EXPECT_EQ(third, QString());
    EXPECT_EQ(fourth, QStringLiteral("fourth"));
    EXPECT_EQ(last, QStringLiteral("fourth!"));
}

TEST(SharedTextBlocks, ManyTextsFillFewBlocks)
{
    SharedTextBlocks store;
    std::vector<QString> kept;
    for (int i = 0; i < 100000; ++i) {
        const std::string text = "Point " + std::to_string(i);
        kept.push_back(store.fromUtf8(text));
    }
    for (int i = 0; i < 100000; i += 997)
        EXPECT_EQ(kept[i], QStringLiteral("Point %1").arg(i));
    // Characters and terminators only: no room lost between the texts.
    std::size_t characters = 0;
    for (const QString& text : kept)
        characters += std::size_t(text.size()) + 1;
    EXPECT_EQ(store.charactersStored(), characters);
}
