#include "core/failure_text.h"

#include "core/user_error.h"

namespace formloom {

QString failureText(const std::exception& failure)
{
    if (const auto* user = dynamic_cast<const UserError*>(&failure))
        return user->message();
    return QString::fromUtf8(failure.what());
}

} // namespace formloom
