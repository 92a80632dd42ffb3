#pragma once
// A round icon-only button for pane headers, with a tooltip naming its action.
#include "widgets/designer_icons.h"

#include <QAbstractButton>

namespace formloom {

class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(DesignerIcon icon, const QString& toolTip, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    // Hover shows as a light overlay, so entering and leaving repaint.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The focus came from the keyboard, so the button shows it (a click's focus does not).
    bool keyboardFocus_ = false;
    DesignerIcon icon_;
};

} // namespace formloom
