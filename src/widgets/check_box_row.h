#pragma once
// A compact row with a check box in front of a title and a subtitle.
#include "widgets/toggle_row.h"

namespace formloom {

class CheckBoxRow : public ToggleRow {
public:
    explicit CheckBoxRow(const QString& title, QWidget* parent = nullptr) : ToggleRow(title, parent) {}

    void setTitle(const QString& title);
    const QString& subtitle() const { return subtitle_; }
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont subtitleFont() const;

    QString subtitle_;
};

} // namespace formloom
