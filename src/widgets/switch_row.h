#pragma once
// A row with a title at the left and an on/off switch at the right.
#include "widgets/toggle_row.h"

namespace formloom {

class SwitchRow : public ToggleRow {
public:
    explicit SwitchRow(const QString& title, QWidget* parent = nullptr) : ToggleRow(title, parent) {}

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace formloom
