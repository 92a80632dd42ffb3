#pragma once
// Saving whole files so that a failure never leaves a half-written file behind.
#include "core/progress_range.h"
#include "core/user_error.h"

#include <QByteArray>
#include <QString>

namespace formloom {

// Raised when a file cannot be written; the message names the file.
class FileWriteError : public UserError {
public:
    using UserError::UserError;
};

// Raised when a file cannot be read; the message names the file.
class FileReadError : public UserError {
public:
    using UserError::UserError;
};

// Writes `bytes` beside `path`, flushes them to disk and renames the result over `path`.
// On failure the old file stays byte for byte and FileWriteError is thrown; on a cancel
// before the rename it stays so too, nothing is left beside it, and
// OperationCancelledError is thrown.
void writeFileAtomically(const QString& path, const QByteArray& bytes, ProgressRange progress = {});

// Reads a whole file. Throws FileReadError when it cannot be opened or read.
QByteArray readWholeFile(const QString& path);

} // namespace formloom
