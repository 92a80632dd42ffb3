#pragma once
// The designer's buttons in the three looks of the application's theme: filled (the main
// action), outlined and text, each with an optional icon before the text. Drawn from the
// theme at every paint, so a theme change shows at once.
#include "widgets/designer_icons.h"

#include <QAbstractButton>

#include <optional>

namespace formloom {

class ActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { filled, outlined, text };

    ActionButton(Look look, std::optional<DesignerIcon> icon, const QString& text, QWidget* parent = nullptr);

    Look look() const { return look_; }
    // Space before the button's content, as a row's indent.
    void setLeadingInset(int inset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Hover shows as a light overlay, so entering and leaving repaint.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The focus came from the keyboard, so the button shows it (a click's focus does not).
    bool keyboardFocus_ = false;
    QFont buttonFont() const;

    Look look_;
    std::optional<DesignerIcon> icon_;
    int leadingInset_ = 0;
};

} // namespace formloom
