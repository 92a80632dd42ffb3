#pragma once
// The text a screen shows for any failure that reaches it.
#include <QString>

#include <exception>

namespace formloom {

// The user-facing message of a UserError. Any other failure comes from below the program's
// own code (an allocation, the standard library), whose words mean nothing to a user: running
// out of memory gives "There is not enough memory to <doing>.", anything else a sentence
// that names `doing` and keeps the failure's own description in brackets for support.
// `doing` continues "to", such as "open the package".
QString failureText(const std::exception& failure, const QString& doing = QStringLiteral("finish this operation"));

} // namespace formloom
