/*
 * Tests for writeFileAtomically, readWholeFile, writeAllBytes and writeFailureReason. A write
 * replaces the target as a whole and leaves no other file in its folder. A failed or cancelled
 * write keeps the old content, and a failed write's message names the file. Write errors become
 * sentences chosen by their errno value. Each test works inside a QTemporaryDir, which is removed
 * when the test ends.
 */
#include "core/atomic_file.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace formloom;

TEST(AtomicFile, ReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.kvf"));
    writeFileAtomically(path, "first version, longer");
    // The second content is shorter than the first, so reading back exactly "second" shows that
    // none of the longer first version's tail survives.
    writeFileAtomically(path, "second");
    EXPECT_EQ(readWholeFile(path), QByteArray("second"));
    // Only the target may be listed, so the replacing write leaves no second file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.kvf")});
}

TEST(AtomicFile, FailedWriteLeavesOldFileAndNamesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.kvf"));
    writeFileAtomically(path, "old");
    // A folder without write permission: nothing can be created beside the file.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If the folder still reads as writable after its write bit is dropped, the account ignores
    // permissions, and the failure cannot be staged this way.
    const bool isRoot = QFileInfo(dir.path()).isWritable();
    if (!isRoot) {
        try {
            writeFileAtomically(path, "new");
            ADD_FAILURE() << "write succeeded";
        } catch (const FileWriteError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String("keep.kvf")));
        }
        EXPECT_EQ(readWholeFile(path), QByteArray("old"));
    }
    // Write permission goes back so the next case can create files and QTemporaryDir can remove
    // the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A folder that does not exist fails the same way, on every account.
    try {
        // "gone" is never created, so the target's parent folder is missing.
        writeFileAtomically(dir.filePath(QStringLiteral("gone/x.kvf")), "new");
        ADD_FAILURE() << "write succeeded";
    } catch (const FileWriteError& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("x.kvf")));
    }
    // A missing file is reported with FileReadError, not read as empty bytes.
    EXPECT_THROW(readWholeFile(dir.filePath(QStringLiteral("missing.kvf"))), FileReadError);
}

TEST(AtomicFile, CancelledWriteLeavesTheOldFileAndNothingBesideIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.kvx"));
    writeFileAtomically(path, "old");
    Feedback feedback;
    feedback.cancel();
    // Larger than one piece of the write, and empty: either way the cancel is seen after
    // the file beside the target has been made, and that file goes again.
    for (const QByteArray& bytes : {QByteArray(9 << 20, 'x'), QByteArray()}) {
        EXPECT_THROW(writeFileAtomically(path, bytes, &feedback), OperationCancelledError);
        EXPECT_EQ(readWholeFile(path), QByteArray("old"));
        // QDir::Hidden is listed as well, so a dot-named file left beside the target would also
        // fail the check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.kvx")});
    }
    // With no old file, a cancelled write must not leave the new name behind either.
    EXPECT_THROW(writeFileAtomically(dir.filePath(QStringLiteral("new.kvx")), "new", &feedback),
                 OperationCancelledError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new.kvx"))));

    Feedback watched;
    writeFileAtomically(path, QByteArray(9 << 20, 'y'), &watched);
    // An uncancelled write ends with its feedback at exactly 1.0.
    EXPECT_EQ(watched.progress(), 1.0);
    EXPECT_EQ(readWholeFile(path).size(), 9 << 20);
}

TEST(AtomicFile, AFullDiskIsSaidToBeFull)
{
    // /dev/full fails every write with ENOSPC, as a full file system does.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered, so each write goes straight to the device.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "this system has no /dev/full";
    try {
        writeAllBytes(full, QByteArray(1 << 16, 'x'));
        ADD_FAILURE() << "write succeeded";
    } catch (const FileWriteError& error) {
        // The message names the file by its bare name, "full", not its whole path.
        EXPECT_EQ(error.message(), QStringLiteral("Could not save \"full\": The disk is full."));
    }

    // An errno value with no sentence of its own, such as EACCES or 0, gives back the fallback
    // text passed in.
    const struct {
        int errorNumber;
        const char* reason;
    } cases[] = {
        {ENOSPC, "The disk is full"},
        {EDQUOT, "The disk quota is full"},
        {EACCES, "as the file system says"},
        {0, "as the file system says"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writeFailureReason(c.errorNumber, QStringLiteral("as the file system says")), c.reason)
            << c.errorNumber;
}
