#pragma once
// The one failure of the template file reader: the bytes are JSON, but not a template.
#include "core/user_error.h"

namespace formloom {

// Raised when a decoded file carries another file type or signature, or is not a JSON
// object at all. Its message is the one the designer shows for any such file.
class TemplateFormatError : public UserError {
public:
    TemplateFormatError() : UserError(QStringLiteral("This file is not a valid Orvantis Template (.kvf).")) {}
};

} // namespace formloom
