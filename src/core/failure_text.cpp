#include "core/failure_text.h"

#include "core/user_error.h"

#include <new>
#include <stdexcept>

namespace formloom {

QString failureText(const std::exception& failure, const QString& doing)
{
    if (const auto* user = dynamic_cast<const UserError*>(&failure))
        return user->message();
    // A container asked for more than it can ever hold fails as a length error.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
        dynamic_cast<const std::length_error*>(&failure) != nullptr)
        return QStringLiteral("There is not enough memory to %1.").arg(doing);
    return QStringLiteral("Unable to %1 because of an unexpected error (%2).").arg(doing, QString::fromUtf8(failure.what()));
}

} // namespace formloom
