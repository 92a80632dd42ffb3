#pragma once
// Building blocks of the home view: its colours (following the window's theme, also while
// the theme change animates), fonts, the hover growth, and small painted views.
#include "app/app_theme.h"
#include "app/color_scheme.h"
#include "screens/shell/app_shell_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace formloom {

// The colours of the home view in effect for one widget.
struct ShellColors {
    QColor page, surface, surfaceContainerHigh, surfaceContainerLow, card;
    QColor onSurface, muted, primary, onPrimary, primaryContainer, onPrimaryContainer, outlineVariant, outline;

    // The colours for `widget`: those of its window's theme, blended between the light and
    // the dark theme while a change of theme animates.
    static ShellColors of(const QWidget* widget);
};

// A font of `pixels` logical pixels, with `weight` and `letterSpacing` (pixels), based on
// `widget`'s font.
QFont shellFont(const QWidget* widget, double pixels, QFont::Weight weight = QFont::Normal,
                double letterSpacing = 0.0);

// `font` made smaller, down to `minimumScale` of its size, until every one of `lines` fits in
// `width`; narrow windows then show the whole text rather than cut it.
QFont fittedFont(const QFont& font, const QStringList& lines, double width, double minimumScale = 0.75);

// A hover value running from 0 to 1 over 70 ms with an ease-out cubic curve, and back when
// the pointer leaves; the owner is repainted on every step.
class HoverGrowth {
public:
    static constexpr int kDurationMs = 70;

    // Repaints `owner` on every step; `onStep`, when given, runs as well.
    explicit HoverGrowth(QWidget* owner, std::function<void()> onStep = {});

    // Starts towards hovered or not hovered.
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    // The value now: 0 (not hovered) to 1 (fully grown).
    double value() const;
    // The scale at a growth of `grownScale` when fully hovered.
    double scale(double grownScale) const { return 1.0 + (grownScale - 1.0) * value(); }

private:
    QVariantAnimation* animation_;
    bool hovered_ = false;
};

// A view that the whole of is one tap target with a hand pointer, and that grows while the
// pointer is over it.
class TapTarget : public QWidget {
public:
    TapTarget(std::function<void()> onTap, QWidget* parent);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    const HoverGrowth& hover() const { return hover_; }

private:
    std::function<void()> onTap_;
    HoverGrowth hover_;
};

// Lines of text painted with a fixed line height, each cut with an ellipsis at the width.
class TextBlock : public QWidget {
public:
    enum class Tone { onSurface, muted, primary, onPrimaryContainer };

    TextBlock(const QString& text, double pixels, double lineHeight, Tone tone, QWidget* parent = nullptr);

    // Sets the weight and letter spacing of the font.
    void setWeight(QFont::Weight weight, double letterSpacing = 0.0);
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // Lets the text shrink a little to fit the width before it is cut.
    void setShrinkToFit(bool shrink) { shrinkToFit_ = shrink; }
    QString text() const { return lines_.join(QLatin1Char('\n')); }
    // Replaces the text; lines are split at line breaks.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont font() const;

    QStringList lines_;
    double pixels_;
    double lineHeight_;
    Tone tone_;
    QFont::Weight weight_ = QFont::Normal;
    double letterSpacing_ = 0.0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool shrinkToFit_ = false;
};

// A rounded push button with an optional icon: filled in the primary colour or outlined.
class ShellButton : public QAbstractButton {
public:
    enum class Style { filled, outlined };

    ShellButton(const QString& text, ShellIcon icon, Style style, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ShellIcon icon_;
    Style style_;
    bool hovered_ = false;
};

// The soft glow round a rounded box: `color` blurred by `blur` (as a shadow's blur radius)
// round a box of `box` grown by `spread`, in an image that reaches `glowMargin(blur)` past
// the grown box on every side.
QImage glowImage(const QSizeF& box, double cornerRadius, double blur, double spread, const QColor& color,
                 qreal devicePixelRatio);
// How far a glow of `blur` reaches beyond its box.
double glowMargin(double blur);

} // namespace formloom
