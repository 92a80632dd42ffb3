/*
 * Each factory starts from the null default and sets only the kind and its one matching field, so
 * the other accessors return their defaults (false, 0, 0.0, empty text or list). appendTextForm
 * writes the printed form into a caller's string, nesting through lists, and textForm wraps it for
 * a single value.
 */
#include "services/field_test_value.h"

#include "core/number_format.h"

namespace formloom {

FieldTestValue FieldTestValue::fromText(QString text)
{
    FieldTestValue v;
    v.kind_ = Kind::text;
    v.text_ = std::move(text);
    return v;
}

FieldTestValue FieldTestValue::fromBoolean(bool value)
{
    FieldTestValue v;
    v.kind_ = Kind::boolean;
    v.boolean_ = value;
    return v;
}

FieldTestValue FieldTestValue::fromInteger(std::int64_t value)
{
    FieldTestValue v;
    v.kind_ = Kind::integer;
    v.integer_ = value;
    return v;
}

FieldTestValue FieldTestValue::fromNumber(double value)
{
    FieldTestValue v;
    v.kind_ = Kind::number;
    v.number_ = value;
    return v;
}

FieldTestValue FieldTestValue::fromList(std::vector<FieldTestValue> elements)
{
    FieldTestValue v;
    v.kind_ = Kind::list;
    v.list_ = std::move(elements);
    return v;
}

void FieldTestValue::appendTextForm(QString& out) const
{
    switch (kind_) {
    case Kind::null:
        out += QLatin1String("null");
        return;
    case Kind::text:
        out += text_;
        return;
    case Kind::boolean:
        out += boolean_ ? QLatin1String("true") : QLatin1String("false");
        return;
    case Kind::integer:
        out += QString::number(integer_);
        return;
    case Kind::number:
        out += formatDouble(number_);
        return;
    // Elements go through appendTextForm into the same string, so nested lists print as nested
    // brackets with no temporary strings; an empty list prints as "[]".
    case Kind::list:
        out += QLatin1Char('[');
        for (size_t i = 0; i < list_.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            list_[i].appendTextForm(out);
        }
        out += QLatin1Char(']');
        return;
    }
}

QString FieldTestValue::textForm() const
{
    // A text value returns its own text without building a new string.
    if (kind_ == Kind::text)
        return text_;
    QString out;
    appendTextForm(out);
    return out;
}

} // namespace formloom
