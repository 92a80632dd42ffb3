/*
 * Builds a column of check boxes, one per geometry type, above an error line; ticking or unticking
 * a box updates chosen_, shows the error while chosen_ is empty, and then calls onChanged_.
 */
#include "screens/geometry_type_choice.h"

#include "app/app_theme.h"
#include "widgets/themed_check_box.h"

#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

GeometryTypeChoice::GeometryTypeChoice(const GeometryTypeSet& initial, QWidget* parent)
    : QWidget(parent), chosen_(initial)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const TemplateGeometryType type : kTemplateGeometryTypes) {
        auto* box = new ThemedCheckBox(label(type), this);
        QFont f = box->font();
        f.setPixelSize(14);
        box->setFont(f);
        // The box is ticked before its toggled signal is connected, so the initial state neither
        // runs the handler nor touches error_, which is created only after the loop.
        box->setChecked(chosen_.contains(type));
        layout->addWidget(box, 0, Qt::AlignLeft);
        boxes_.append(box);
        connect(box, &QCheckBox::toggled, this, [this, type](bool ticked) {
            if (ticked)
                chosen_.insert(type);
            else
                chosen_.remove(type);
            // Runs before onChanged_, so a listener already sees the error line matching chosen_.
            error_->setVisible(chosen_.isEmpty());
            if (onChanged_)
                onChanged_();
        });
    }
    error_ = new QLabel(QStringLiteral("Select at least one feature type."), this);
    error_->setObjectName(QStringLiteral("featureTypeError"));
    QFont f = error_->font();
    f.setPixelSize(13);
    error_->setFont(f);
    error_->setWordWrap(true);
    error_->setForegroundRole(text_role::error);
    // The line keeps its room while hidden, so the dialog around it does not move under
    // the pointer as it comes and goes.
    QSizePolicy policy = error_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    error_->setSizePolicy(policy);
    // Shown from the start when `initial` is empty.
    error_->setVisible(chosen_.isEmpty());
    layout->addWidget(error_);
}

} // namespace formloom
