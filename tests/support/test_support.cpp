/*
 * Resolves fixture paths under the build-time FORMLOOM_FIXTURES folder and reads or writes whole
 * files; an unreadable file and an empty file both read as an empty array.
 */
#include "support/test_support.h"

#include <QFile>

namespace formloom::test {

QString fixturePath(const QString& relative)
{
    return QStringLiteral(FORMLOOM_FIXTURES "/") + relative;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return file.write(bytes) == bytes.size();
}

} // namespace formloom::test
