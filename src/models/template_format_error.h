#pragma once
// The failures of the template file reader for bytes that are JSON but not a template.
#include "core/user_error.h"

namespace formloom {

// Raised for a file that is not a template file by its name or its content: the decoded
// JSON is not an object. A JSON object that declares another file type raises
// TemplateFormatError instead.
class TemplateFileError : public UserError {
public:
    using UserError::UserError;
};

// Raised when a decoded file carries another file type or signature, or is not a JSON
// object at all. Its message is the one the designer shows for any such file.
class TemplateFormatError : public UserError {
public:
    TemplateFormatError() : UserError(QStringLiteral("This file is not a valid Orvantis Template (.kvf).")) {}
};

} // namespace formloom
