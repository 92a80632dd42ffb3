#pragma once
// Saving whole files so that a failure never leaves a half-written file behind.
#include "core/progress_range.h"
#include "core/user_error.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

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
// The same for a file whose bytes `write` writes into the file beside `path` (open for
// writing, unbuffered, empty). An exception of `write` discards that file and passes on.
void writeFileAtomically(const QString& path, const std::function<void(QFileDevice& file)>& write,
                         ProgressRange progress = {});

// Writes all of `bytes` to `file`, opened for writing without buffering so that a failure
// is seen where it happens, with its cause. Throws FileWriteError naming the file.
void writeAllBytes(QFileDevice& file, const QByteArray& bytes);

// The reason given for a failed write with the C error number `errorNumber`: a full disk
// or quota in words of its own, anything else `otherwise` (the file system's text).
QString writeFailureReason(int errorNumber, const QString& otherwise);

// Reads a whole file. Throws FileReadError when it cannot be opened or read.
QByteArray readWholeFile(const QString& path);

} // namespace formloom
