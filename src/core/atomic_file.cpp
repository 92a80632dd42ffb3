#include "core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace formloom {

namespace {

FileWriteError saveFailure(const QFileDevice& file, const QString& reason)
{
    return FileWriteError(
        QStringLiteral("Could not save \"%1\": %2.").arg(QFileInfo(file.fileName()).fileName(), reason));
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what loses old files.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw saveFailure(file, writeFailureReason(errno, file.errorString()));
    try {
        writeAllBytes(file, bytes);
    } catch (const FileWriteError&) {
        file.cancelWriting();
        throw;
    }
    errno = 0;
    if (!file.commit())
        throw saveFailure(file, writeFailureReason(errno, file.errorString()));
}

void writeAllBytes(QFileDevice& file, const QByteArray& bytes)
{
    // A write that stops part way reports no error of its own (Qt then says "Unknown
    // error"); the write of the rest fails with the cause in errno.
    qsizetype written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw saveFailure(file, writeFailureReason(errno, file.errorString()));
        written += static_cast<qsizetype>(n);
    }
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
