#include "core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace formloom {

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    // Never fall back to writing the target in place: that is what loses old files.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, reason));
    }
    if (!file.commit())
        throw FileWriteError(QStringLiteral("Could not save \"%1\": %2.").arg(name, file.errorString()));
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
