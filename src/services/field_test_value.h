#pragma once
// Test values for rule evaluation: what a surveyor has entered into each field, keyed by
// field id. The live preview fills them with texts; the probe decodes them from JSON.
#include "core/ordered_hash_map.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace formloom {

// One test value: null, a text, a boolean, an integer, a double or a list of values.
class FieldTestValue {
public:
    enum class Kind { null, text, boolean, integer, number, list };

    // The null value (a field without a value).
    FieldTestValue() = default;

    static FieldTestValue fromText(QString text);
    static FieldTestValue fromBoolean(bool value);
    static FieldTestValue fromInteger(std::int64_t value);
    static FieldTestValue fromNumber(double value);
    static FieldTestValue fromList(std::vector<FieldTestValue> elements);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }
    // The text of a text value; empty for other kinds.
    const QString& text() const { return text_; }
    bool boolean() const { return boolean_; }
    std::int64_t integer() const { return integer_; }
    double number() const { return number_; }
    // The elements of a list value; empty for other kinds.
    const std::vector<FieldTestValue>& list() const { return list_; }

    // Appends the value as the field app prints it: a text unchanged, "null", "true",
    // 5 as "5", 5.0 as "5.0", NaN as "NaN", a list as "[a, b]".
    void appendTextForm(QString& out) const;
    // The same as a new text.
    QString textForm() const;

private:
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double number_ = 0.0;
    QString text_;
    std::vector<FieldTestValue> list_;
};

// Test values keyed by field id, in insertion order; setting an id again replaces its
// value in place.
using FieldTestValues = OrderedHashMap<FieldTestValue>;

} // namespace formloom
