#pragma once
// The failures of reading a shapefile set.
#include "core/user_error.h"

namespace formloom {

// A shapefile set the compiler refuses, with one of its fixed messages (a missing file or
// companion, a bad header, an unsupported geometry type, an unreadable attribute table).
class ShapefileCompilerException : public UserError {
public:
    using UserError::UserError;
};

// Damaged content inside a shapefile set: counts or offsets that point outside a record or
// the file, a field name that is not ASCII, a coordinate-system text that is not UTF-8.
class ShapefileDataError : public UserError {
public:
    using UserError::UserError;
};

} // namespace formloom
