#pragma once
// The text a screen shows for any failure that reaches it.
#include <QString>

#include <exception>

namespace formloom {

// The user-facing message of a UserError, else the failure's own description as UTF-8.
QString failureText(const std::exception& failure);

} // namespace formloom
