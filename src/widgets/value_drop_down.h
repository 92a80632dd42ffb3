#pragma once
// A drop-down of entries that each show a text and stand for a value. It shows the value it
// is given, or nothing when no entry has that value, and reports only the user's picks, so
// a view can set it from stored values on every update without echoing them back. The
// mouse wheel scrolls the view around it instead of changing the value.
#include "controllers/property_editing.h"
#include "widgets/themed_combo_box.h"

#include <functional>
#include <optional>

namespace formloom {

class ValueDropDown : public ThemedComboBox {
public:
    explicit ValueDropDown(QWidget* parent = nullptr);

    // Replaces the entries when they differ from the current ones; the value shown stays
    // when an entry still has it.
    void setEntries(const ChoiceList& entries);
    const ChoiceList& entries() const { return entries_; }

    // Shows the first entry whose value is `value`; nothing when none has it.
    void setValue(const std::optional<QString>& value);
    // The value of the entry shown, or empty when none is shown.
    std::optional<QString> value() const;
    // The text of the entry shown, or an empty text.
    QString shownText() const;

    // Called with the entry's value each time the user picks an entry.
    void setOnPicked(std::function<void(const QString& value)> onPicked) { onPicked_ = std::move(onPicked); }
    // Picks the first entry showing `text` as the user would; false when there is none.
    bool pickText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    ChoiceList entries_;
    std::function<void(const QString&)> onPicked_;
};

} // namespace formloom
