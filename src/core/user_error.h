#pragma once
// Base of every failure that carries a message meant for the person using the program.
#include <QString>

#include <exception>
#include <string>

namespace formloom {

class UserError : public std::exception {
public:
    explicit UserError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    // The user-facing message, shown as it stands in dialogs and snack bars.
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

} // namespace formloom
