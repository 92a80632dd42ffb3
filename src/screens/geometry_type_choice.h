#pragma once
// The geometry-type check boxes of the new-template dialogs: one per type (point, line,
// polygon) and, while none is ticked, the line "Select at least one feature type." in the
// error colour. The chosen types keep the order in which they were ticked.
#include "models/template_model.h"

#include <QCheckBox>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace formloom {

class GeometryTypeChoice : public QWidget {
    Q_OBJECT
public:
    // Starts with `initial` ticked, in its order.
    explicit GeometryTypeChoice(const GeometryTypeSet& initial, QWidget* parent = nullptr);

    // The ticked types, in the order they were ticked.
    const GeometryTypeSet& chosen() const { return chosen_; }
    // The check boxes in the order of the types.
    const QList<QCheckBox*>& boxes() const { return boxes_; }
    // Runs after every tick or untick.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    GeometryTypeSet chosen_;
    QList<QCheckBox*> boxes_;
    QLabel* error_;
    std::function<void()> onChanged_;
};

} // namespace formloom
