/*
 * Tests two settings stores. A QSettings-backed file store must keep strings and string lists
 * across instances and drop removed keys. An in-memory store can be set to reject writes, and a
 * rejected write must throw SettingsWriteError and leave the old value in place.
 */
#include "platform/settings/settings_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formloom::platform;

TEST(QSettingsStore, KeepsTextsAndListsAcrossInstances)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.ini"));
    {
        QSettingsStore store(file);
        store.setString(QStringLiteral("app_theme_preference"), QStringLiteral("dark"));
        // The entries contain quotes, braces and a comma followed by a space, so they must come
        // back as two items and not be split or reparsed.
        store.setStringList(QStringLiteral("list"), {QStringLiteral("{\"a\":1}"), QStringLiteral("b, c")});
        // A one-item list must still read back as a list, not as a plain string.
        store.setStringList(QStringLiteral("one"), {QStringLiteral("only")});
    }
    QSettingsStore store(file);
    EXPECT_EQ(store.string(QStringLiteral("app_theme_preference")), QStringLiteral("dark"));
    EXPECT_EQ(store.stringList(QStringLiteral("list")),
              (QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("b, c")}));
    EXPECT_EQ(store.stringList(QStringLiteral("one")), QStringList{QStringLiteral("only")});
    EXPECT_FALSE(store.string(QStringLiteral("missing")).has_value());
    store.remove(QStringLiteral("list"));
    EXPECT_FALSE(store.stringList(QStringLiteral("list")).has_value());
}

TEST(InMemorySettingsStore, FailingWritesThrowAndChangeNothing)
{
    InMemorySettingsStore store;
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    store.failWrites = true;
    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("w")), SettingsWriteError);
    EXPECT_EQ(store.string(QStringLiteral("k")), QStringLiteral("v"));
    // setRaw stores a non-string value, and string() must report it absent rather than convert it.
    store.setRaw(QStringLiteral("n"), 5);
    EXPECT_FALSE(store.string(QStringLiteral("n")).has_value());
}
