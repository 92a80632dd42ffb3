#pragma once
// Small helpers shared by the test suites: fixture paths and scratch folders.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace formloom::test {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString& relative);

// Whole contents of a file, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Writes bytes to a file, creating it; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace formloom::test
