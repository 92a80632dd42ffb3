#pragma once
// A push button drawn in the theme's colours: an optional icon before the label, in one of
// the usual emphases (a text button, a filled or outlined button, or an icon alone), medium
// (36 high) or large (40 high, semi-bold, for a view's main commands). It shows hover and
// press overlays, dims when disabled and reports the pointer entering and leaving it.
#include "widgets/icons.h"

#include <QAbstractButton>

#include <optional>

namespace formloom {

class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { text, filled, outlined, icon };
    enum class Size { medium, large };

    // A button with `text` (also its tooltip when the style is icon) and an optional icon.
    explicit AppButton(const QString& text, std::optional<Icon> icon = std::nullopt, Style style = Style::text,
                       QWidget* parent = nullptr);

    Style buttonStyle() const { return style_; }
    std::optional<Icon> iconKind() const { return icon_; }
    void setIconKind(std::optional<Icon> icon);
    // Draws the icon in `style` (regular at first).
    void setIconStyle(IconStyle style);
    Size buttonSize() const { return size_; }
    // Makes the button medium or large; a large one has a semi-bold label.
    void setButtonSize(Size size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The pointer came onto the button.
    void entered();
    // The pointer went off the button.
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Where the label starts, without and with an icon, and the room after it.
    int leftPadding() const;
    int rightPadding() const;
    // Where the icon, or the label without one, starts.
    double contentLeft() const;

    Style style_;
    Size size_ = Size::medium;
    std::optional<Icon> icon_;
    IconStyle iconStyle_ = IconStyle::regular;
    bool hovered_ = false;
    // Focus reached by the keyboard shows; focus given by the program or a click does not.
    bool keyboardFocus_ = false;
};

} // namespace formloom
