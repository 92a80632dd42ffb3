#pragma once
// Labelled boxes for optional limits, hinted "No limit". Every edit is sent at once: a
// blank or unparsable text sends none, anything else the number it reads as. The box keeps
// the text being typed while its own edits come back as stored values, and shows a stored
// value that changed in another way.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;

namespace formloom {

class OutlinedField;

// What the two limit boxes share: the frame, the box and the text shown.
class NullableLimitField : public QWidget {
public:
    QString label() const;
    // The text in the box now.
    QString text() const;
    QLineEdit* editor() const { return line_; }

protected:
    NullableLimitField(const QString& label, const QString& text, Qt::InputMethodHints hints, QWidget* parent);
    // Called with the whole text after each edit by the user.
    virtual void edited(const QString& text) = 0;
    // Replaces the text, caret at the end.
    void showText(const QString& text);

private:
    OutlinedField* frame_;
    QLineEdit* line_;
};

// A decimal limit: a whole number shows with one decimal place ("5.0").
class NullableNumberField final : public NullableLimitField {
public:
    using Sender = std::function<void(std::optional<double> value)>;

    NullableNumberField(const QString& label, std::optional<double> value, Sender onSend, QWidget* parent = nullptr);
    // Shows `stored` unless it is what this box sent last.
    void setValue(std::optional<double> stored);

private:
    void edited(const QString& text) override;

    Sender onSend_;
    std::optional<double> last_;
};

// A whole-number limit.
class NullableIntegerField final : public NullableLimitField {
public:
    using Sender = std::function<void(std::optional<std::int64_t> value)>;

    NullableIntegerField(const QString& label, std::optional<std::int64_t> value, Sender onSend,
                         QWidget* parent = nullptr);
    // Shows `stored` unless it is what this box sent last.
    void setValue(std::optional<std::int64_t> stored);

private:
    void edited(const QString& text) override;

    Sender onSend_;
    std::optional<std::int64_t> last_;
};

} // namespace formloom
