#pragma once
// A row that the user turns on and off: a click anywhere on it, or Space while it has the
// focus, flips its state and reports the new one. Views show stored states on it without
// hearing them back. The look is the subclass's.
#include <QAbstractButton>

#include <functional>

namespace formloom {

class ToggleRow : public QAbstractButton {
public:
    // Shows `on` without reporting it.
    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    // Called with the new state each time the user flips the row.
    void setOnToggled(std::function<void(bool on)> onToggled) { onToggled_ = std::move(onToggled); }

protected:
    explicit ToggleRow(const QString& title, QWidget* parent);
    void changeEvent(QEvent* event) override;

private:
    std::function<void(bool)> onToggled_;
};

} // namespace formloom
