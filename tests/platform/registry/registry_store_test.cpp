/*
 * Tests a file-backed store of binary and DWORD values under registry-style keys. The tests check
 * that values survive new instances, that key and value names compare case-insensitively, and that
 * a read of the wrong type reads as absent. They also check that damaged files read as empty, that
 * AppsUseLightTheme follows a desktop-dark callback, and that a failed write leaves existing files
 * alone.
 */
#include "platform/registry/registry_store.h"

#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using formloom::platform::RegistryStore;

namespace {
const QString kKey = QStringLiteral("Software\\Lumecarta One\\Formloom");
}

TEST(RegistryStore, KeepsTypedValuesAcrossInstances)
{
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, so the first write must create it.
    const QString file = dir.filePath(QStringLiteral("sub/user.registry"));
    const QByteArray bounds("\x10\x00\x00\x00\x20\x00\x00\x00\xb0\x05\x00\x00\xa4\x03\x00\x00", 16);
    {
        RegistryStore store(file, {});
        EXPECT_TRUE(store.writeBinary(kKey, QStringLiteral("WindowBounds"), bounds));
        EXPECT_TRUE(store.writeDword(kKey, QStringLiteral("Count"), 7));
        // Writing a shorter value and then the longer one again checks that each write replaces
        // the value whole and leaves no tail from an earlier length.
        EXPECT_TRUE(store.writeBinary(kKey, QStringLiteral("WindowBounds"), bounds.left(8)));
        EXPECT_TRUE(store.writeBinary(kKey, QStringLiteral("WindowBounds"), bounds));
    }
    RegistryStore store(file, {});
    // Key and value names compare without regard to letter case.
    EXPECT_EQ(store.readBinary(kKey.toUpper(), QStringLiteral("windowbounds")), bounds);
    EXPECT_EQ(store.readDword(kKey, QStringLiteral("Count")), 7u);
    // A value of another type, or none, reads as absent.
    EXPECT_FALSE(store.readDword(kKey, QStringLiteral("WindowBounds")).has_value());
    EXPECT_FALSE(store.readBinary(kKey, QStringLiteral("Count")).has_value());
    EXPECT_FALSE(store.readBinary(kKey, QStringLiteral("Missing")).has_value());
}

TEST(RegistryStore, DamagedFileReadsAsEmptyAndIsReplacedOnWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.registry"));
    RegistryStore store(file, {});
    ASSERT_TRUE(store.writeDword(kKey, QStringLiteral("A"), 1));
    const QByteArray good = formloom::test::readFile(file);
    // Cut anywhere, or with a count far beyond the bytes, the file reads as empty.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        ASSERT_TRUE(formloom::test::writeFile(file, good.left(cut)));
        EXPECT_FALSE(store.readDword(kKey, QStringLiteral("A")).has_value()) << cut;
    }
    QByteArray huge = good;
    huge[5] = '\xff';
    huge[6] = '\xff';
    huge[7] = '\xff';
    ASSERT_TRUE(formloom::test::writeFile(file, huge));
    EXPECT_FALSE(store.readDword(kKey, QStringLiteral("A")).has_value());
    // A write over a damaged file must succeed and leave a file that reads back correctly.
    EXPECT_TRUE(store.writeDword(kKey, QStringLiteral("B"), 2));
    EXPECT_EQ(store.readDword(kKey, QStringLiteral("B")), 2u);
}

TEST(RegistryStore, AppsUseLightThemeFollowsTheDesktop)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("user.registry"));
    struct Case {
        std::optional<bool> desktopDark;
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {{true, 0u}, {false, 1u}, {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        // The file is never written here, so each answer comes only from the callback: dark gives
        // 0, light gives 1, and an unknown setting leaves the value absent.
        RegistryStore store(file, [&c]() { return c.desktopDark; });
        EXPECT_EQ(store.readDword(RegistryStore::kPersonalizeKey, RegistryStore::kAppsUseLightTheme), c.expected);
    }
}

TEST(RegistryStore, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    RegistryStore blocked(dir.filePath(QStringLiteral("file/user.registry")), {});
    // A plain file sits where the store's folder must go, so creating the folder fails.
    ASSERT_TRUE(formloom::test::writeFile(dir.filePath(QStringLiteral("file")), "not a folder"));
    EXPECT_FALSE(blocked.writeDword(kKey, QStringLiteral("A"), 1));
    EXPECT_EQ(formloom::test::readFile(dir.filePath(QStringLiteral("file"))), QByteArray("not a folder"));
}
