/*
 * Implements the two optional-limit boxes. A shared base wraps a line edit in an OutlinedField and
 * sends only the user's edits to the subclass's edited. Each subclass parses that text, keeps the
 * result as last_ and sends it. setValue compares a stored value with last_, so a box's own edit
 * coming back leaves the typed text untouched.
 */
#include "widgets/nullable_number_field.h"

#include "controllers/property_editing.h"
#include "core/number_format.h"
#include "widgets/outlined_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace formloom {

namespace {

// Equal values, where NaN equals NaN: a NaN typed and stored comes back as the same value.
bool sameDecimal(std::optional<double> a, std::optional<double> b)
{
    // Two empty values match; an empty value and a set one never do.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

} // namespace

NullableLimitField::NullableLimitField(const QString& label, const QString& text, Qt::InputMethodHints hints,
                                       QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(text))
{
    line_->setInputMethodHints(hints);
    // textEdited fires only for the user's typing, not for setText, so showText never causes a
    // value to be sent.
    connect(line_, &QLineEdit::textEdited, this, [this](const QString& typed) { edited(typed); });
    frame_ = new OutlinedField(label, line_, this);
    frame_->setHint(QStringLiteral("No limit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

QString NullableLimitField::label() const
{
    return frame_->label();
}

QString NullableLimitField::text() const
{
    return line_->text();
}

void NullableLimitField::showText(const QString& text)
{
    // An equal text is not set again, so the caret stays where it is.
    if (line_->text() != text)
        line_->setText(text);
}

NullableNumberField::NullableNumberField(const QString& label, std::optional<double> value, Sender onSend,
                                         QWidget* parent)
    : NullableLimitField(label, optionalDecimalText(value), Qt::ImhFormattedNumbersOnly, parent),
      onSend_(std::move(onSend)), last_(value)
{}

void NullableNumberField::setValue(std::optional<double> stored)
{
    // A box that sent 5 and gets 5 back keeps whatever text the user typed for it, rather than
    // having that text reformatted.
    if (sameDecimal(stored, last_))
        return;
    last_ = stored;
    showText(optionalDecimalText(stored));
}

void NullableNumberField::edited(const QString& text)
{
    // last_ is updated before sending, so the stored value coming back through setValue is
    // recognised as this box's own.
    last_ = parseDecimal(text);
    if (onSend_)
        onSend_(last_);
}

NullableIntegerField::NullableIntegerField(const QString& label, std::optional<std::int64_t> value, Sender onSend,
                                           QWidget* parent)
    : NullableLimitField(label, optionalIntegerText(value), Qt::ImhDigitsOnly, parent), onSend_(std::move(onSend)),
      last_(value)
{}

void NullableIntegerField::setValue(std::optional<std::int64_t> stored)
{
    // Integers compare directly, since they have no NaN case.
    if (stored == last_)
        return;
    last_ = stored;
    showText(optionalIntegerText(stored));
}

void NullableIntegerField::edited(const QString& text)
{
    last_ = parseInteger(text);
    if (onSend_)
        onSend_(last_);
}

} // namespace formloom
