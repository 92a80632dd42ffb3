#pragma once
// A method call on a channel and the answer to it.
#include "platform/codec/encodable_value.h"

#include <QString>

namespace formloom::platform {

struct MethodCall {
    QString method;
    EncodableValue arguments;
};

// The answer to a method call as the caller receives it. Errors carry a code and a
// message and no details.
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    EncodableValue value; // the result of a success
    QString errorCode;    // set for an error
    QString errorMessage; // set for an error

    static MethodResponse success(EncodableValue value) { return {Kind::Success, std::move(value), {}, {}}; }
    static MethodResponse error(QString code, QString message)
    {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
    static MethodResponse notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }
};

} // namespace formloom::platform
