#include "core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace formloom {

namespace {

// Written in pieces of this size, so that a cancel is seen between them.
constexpr qsizetype kWriteChunk = qsizetype(4) << 20;
// Writes of at least this size set off their way to the disk at once.
constexpr qsizetype kEarlyWriteBack = qsizetype(1) << 20;

FileWriteError saveFailure(const QFileDevice& file, const QString& reason)
{
    return FileWriteError(
        QStringLiteral("Could not save \"%1\": %2.").arg(QFileInfo(file.fileName()).fileName(), reason));
}

} // namespace

void writeFileAtomically(const QString& path, const std::function<void(QFileDevice& file)>& write,
                         ProgressRange progress)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what loses old files.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveFailure(file, writeFailureReason(errno, file.errorString()));
    // Leaving before the commit discards what was written beside the target.
    try {
        write(file);
        progress.throwIfCanceled();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    errno = 0;
    if (!file.commit())
        throw saveFailure(file, writeFailureReason(errno, file.errorString()));
    progress.report(1.0);
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, ProgressRange progress)
{
    writeFileAtomically(
        path,
        [&](QFileDevice& file) {
            for (qsizetype at = 0; at < bytes.size(); at += kWriteChunk) {
                progress.checkpoint(std::size_t(at), std::size_t(bytes.size()));
                const qsizetype length = std::min(kWriteChunk, bytes.size() - at);
                writeAllBytes(file, QByteArray::fromRawData(bytes.constData() + at, length));
            }
        },
        progress);
}

void writeAllBytes(QFileDevice& file, const QByteArray& bytes)
{
    // A write that stops part way reports no error of its own (Qt then says "Unknown
    // error"); the write of the rest fails with the cause in errno.
    const qint64 from = file.pos();
    qsizetype written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw saveFailure(file, writeFailureReason(errno, file.errorString()));
        written += static_cast<qsizetype>(n);
    }
#if defined(__linux__)
    // The system is asked to start writing a large piece to the disk now, without waiting for
    // it: the flush that ends a save then waits for the last pieces only, not for them all.
    // Nothing depends on it: a system that declines writes them at the flush as before.
    if (written >= kEarlyWriteBack && file.handle() >= 0 && from >= 0)
        ::sync_file_range(file.handle(), from, written, SYNC_FILE_RANGE_WRITE);
#endif
}

QString writeFailureReason(int errorNumber, const QString& otherwise)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("The disk is full");
    case EDQUOT:
        return QStringLiteral("The disk quota is full");
    default:
        return otherwise;
    }
}

QByteArray readWholeFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError(QStringLiteral("Could not open \"%1\": %2.").arg(name, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileReadError(QStringLiteral("Could not read \"%1\": %2.").arg(name, file.errorString()));
    return bytes;
}

} // namespace formloom
