#include "models/latin1_text_blocks.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace formloom;

namespace {

QString readBack(const char* stored, const QString& text)
{
    return QString::fromLatin1(stored, text.size());
}

} // namespace

TEST(Latin1TextBlocks, KeepsATextOnceForTheSameStringAndCopiesAChangedOne)
{
    Latin1TextBlocks store;
    QString text = QString::fromUtf8("Stra\xC3\x9F" "e der Einheit, Nordflügel");
    ASSERT_TRUE(Latin1TextBlocks::holds(text));
    const char* first = store.store(text);
    EXPECT_EQ(readBack(first, text), text);
    // The same string again, as a column's repeated text comes: stored once.
    const QString copy = text;
    EXPECT_EQ(store.store(copy), first);
    const std::size_t stored = store.bytesStored();

    // Changed in place (its characters where they were, its length the same): a copy of its own.
    QString changed = QString(text.constData(), text.size());
    const char* other = store.store(changed);
    EXPECT_EQ(readBack(other, changed), changed);
    const QChar* before = changed.constData();
    changed[0] = u'X';
    ASSERT_EQ(changed.constData(), before);
    const char* again = store.store(changed);
    EXPECT_NE(again, other);
    EXPECT_EQ(readBack(again, changed), changed);
    EXPECT_EQ(readBack(other, text), text);
    EXPECT_EQ(store.bytesStored(), stored + 2 * std::size_t(text.size()));

    // A text larger than a block gets one of its own.
    const QString large(100000, u'\u00E9');
    EXPECT_EQ(readBack(store.store(large), large), large);
    EXPECT_FALSE(Latin1TextBlocks::holds(QString::fromUtf8("\xC4\x80")));
}
