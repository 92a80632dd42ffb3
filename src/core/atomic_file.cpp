#include "core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace formloom {

namespace {

// Written in pieces of this size, so that a cancel is seen between them.
constexpr qsizetype kWriteChunk = qsizetype(4) << 20;

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, ProgressRange progress)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what loses old files.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, file.errorString()));
    // Leaving before the commit discards what was written beside the target.
    for (qsizetype at = 0; at < bytes.size(); at += kWriteChunk) {
        progress.checkpoint(std::size_t(at), std::size_t(bytes.size()));
        const qsizetype length = std::min(kWriteChunk, bytes.size() - at);
        if (file.write(bytes.constData() + at, length) != length) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, reason));
        }
    }
    progress.throwIfCanceled();
    if (!file.commit())
        throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, file.errorString()));
    progress.report(1.0);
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
