/*
 * Resolves the shell's colours from a widget's window palette by blending the light and dark
 * themes according to how far the page colour has moved, and supplies font helpers, a hover
 * animation, a clickable area, a multi-line text block, a pill-shaped button and a blurred glow
 * image. TextBlock and ShellButton call ShellColors::of on every paint, so their colours follow
 * the palette through a theme change. HoverGrowth repaints its owner on each animation step.
 * glowImage draws a rounded box, blurs its alpha with repeated box blurs and then tints the
 * result.
 */
#include "screens/shell/app_shell_widgets.h"

#include "app/app_theme.h"
#include "app/lumecarta_one_formloom_app.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace formloom {

namespace {

// Interpolates each channel linearly, alpha included: t = 0 gives a and t = 1 gives b. At t =
// 0.25, a red of 0.2 moving towards 0.6 becomes 0.3.
QColor mix(const QColor& a, const QColor& b, double t)
{
    auto channel = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(static_cast<float>(channel(a.redF(), b.redF())),
                            static_cast<float>(channel(a.greenF(), b.greenF())),
                            static_cast<float>(channel(a.blueF(), b.blueF())),
                            static_cast<float>(channel(a.alphaF(), b.alphaF())));
}

// The braced list fills ShellColors by position, in the same order that of() mixes them; muted
// takes onSurfaceVariant and card takes the theme's card background.
ShellColors colorsOf(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    return {theme.pageBackground, s.surface,        s.surfaceContainerHigh, s.surfaceContainerLow,
            theme.cardBackground, s.onSurface,      s.onSurfaceVariant,     s.primary,
            s.onPrimary,          s.primaryContainer, s.onPrimaryContainer, s.outlineVariant,
            s.outline};
}

// Index 0 is the light theme and index 1 the dark one, and of() depends on that order. The static
// is built once, on the first call.
const std::array<ShellColors, 2>& themeColors()
{
    // Both themes are fixed for the life of the program; only which one shows changes.
    static const std::array<ShellColors, 2> colors = {
        colorsOf(LumecartaOneFormloomApp::buildTheme(Brightness::light)),
        colorsOf(LumecartaOneFormloomApp::buildTheme(Brightness::dark)),
    };
    return colors;
}

// One pass of a box blur of `radius` along rows (or columns) of an alpha plane.
void boxBlur(std::vector<float>& plane, std::vector<float>& scratch, int width, int height, int radius,
             bool horizontal)
{
    // A horizontal pass walks each row along its width; a vertical pass walks each column down its
    // height.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& {
            return horizontal ? plane[static_cast<size_t>(line) * width + i] : plane[static_cast<size_t>(i) * width + line];
        };
        // Seeds the running sum with the window centred on index 0. Samples outside the line count
        // as zero, so values fade towards the ends.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        // Results go to scratch so the sliding window still reads unblurred inputs; scratch must
        // hold at least `length` floats. With radius 1, the line [0, 3, 0] becomes [1, 1, 1].
        for (int i = 0; i < length; ++i) {
            scratch[static_cast<size_t>(i)] = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= at(out);
            if (in < length)
                sum += at(in);
        }
        // Copies the blurred line back into the plane before the next line is read.
        for (int i = 0; i < length; ++i)
            at(i) = scratch[static_cast<size_t>(i)];
    }
}

} // namespace

ShellColors ShellColors::of(const QWidget* widget)
{
    const std::array<ShellColors, 2>& themes = themeColors();
    // The window's palette moves from one page colour to the other while the theme
    // changes; the rest of the colours follow it by the same share.
    const QColor window = widget->palette().color(QPalette::Window);
    // Only the red channel of the page colour is compared. With a light red of 1.0, a dark red of
    // 0.1 and a window red of 0.55, t is 0.5.
    const double light = themes[0].page.redF();
    const double dark = themes[1].page.redF();
    double t = (light - window.redF()) / (light - dark);
    // When both themes share a page red, the division yields infinity or NaN and t falls back to
    // the light theme.
    if (!std::isfinite(t))
        t = 0;
    t = std::clamp(t, 0.0, 1.0);
    // At either end the stored colours are returned unmixed.
    if (t <= 0.0)
        return themes[0];
    if (t >= 1.0)
        return themes[1];
    const ShellColors& a = themes[0];
    const ShellColors& b = themes[1];
    return {mix(a.page, b.page, t),
            mix(a.surface, b.surface, t),
            mix(a.surfaceContainerHigh, b.surfaceContainerHigh, t),
            mix(a.surfaceContainerLow, b.surfaceContainerLow, t),
            mix(a.card, b.card, t),
            mix(a.onSurface, b.onSurface, t),
            mix(a.muted, b.muted, t),
            mix(a.primary, b.primary, t),
            mix(a.onPrimary, b.onPrimary, t),
            mix(a.primaryContainer, b.primaryContainer, t),
            mix(a.onPrimaryContainer, b.onPrimaryContainer, t),
            mix(a.outlineVariant, b.outlineVariant, t),
            mix(a.outline, b.outline, t)};
}

QFont shellFont(const QWidget* widget, double pixels, QFont::Weight weight, double letterSpacing)
{
    // Starts from the widget's font so its family and other settings carry over; a null widget
    // uses a default QFont.
    QFont font = widget != nullptr ? widget->font() : QFont();
    // Logical pixels at 96 dots per inch.
    font.setPointSizeF(pixels * 0.75);
    font.setWeight(weight);
    // Spacing is set only when it is nonzero, so the font's own spacing is otherwise kept.
    if (letterSpacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

// Scales the point size by width over the widest line, but never below minimumScale. With a widest
// line of 200, a width of 150 and a minimum of 0.8, the factor is 0.8 and the text can still
// overflow.
QFont fittedFont(const QFont& font, const QStringList& lines, double width, double minimumScale)
{
    double widest = 0;
    const QFontMetricsF metrics(font);
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The font comes back unchanged when the text fits or nothing measures wider than zero.
    if (widest <= width || widest <= 0)
        return font;
    QFont smaller = font;
    smaller.setPointSizeF(font.pointSizeF() * std::max(minimumScale, width / widest));
    return smaller;
}

// ---- HoverGrowth ----

HoverGrowth::HoverGrowth(QWidget* owner, std::function<void()> onStep) : animation_(new QVariantAnimation(owner))
{
    // The animation is a child of the owner, so it is destroyed with the owner.
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // Every value step repaints the owner before it calls onStep.
    QObject::connect(animation_, &QVariantAnimation::valueChanged, owner, [owner, onStep = std::move(onStep)] {
        owner->update();
        if (onStep)
            onStep();
    });
}

void HoverGrowth::setHovered(bool hovered)
{
    // A repeated state is ignored, so repeated enter or leave events cannot restart the animation.
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    // Reversing the direction while the animation runs continues from the current value, so
    // leaving midway shrinks back from where the growth had reached.
    animation_->setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (animation_->state() != QAbstractAnimation::Running)
        animation_->start();
}

double HoverGrowth::value() const
{
    // While the animation is stopped, the value is the endpoint for the hover state, which gives 0
    // before any hover.
    if (animation_->state() != QAbstractAnimation::Running)
        return hovered_ ? 1.0 : 0.0;
    return animation_->currentValue().toDouble();
}

// ---- TapTarget ----

TapTarget::TapTarget(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), hover_(this)
{
    setCursor(Qt::PointingHandCursor);
}

void TapTarget::enterEvent(QEnterEvent* event)
{
    hover_.setHovered(true);
    QWidget::enterEvent(event);
}

void TapTarget::leaveEvent(QEvent* event)
{
    hover_.setHovered(false);
    QWidget::leaveEvent(event);
}

void TapTarget::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap fires only on a left-button release that is still inside the widget, so dragging off
    // the widget before releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

// ---- TextBlock ----

TextBlock::TextBlock(const QString& text, double pixels, double lineHeight, Tone tone, QWidget* parent)
    : QWidget(parent), lines_(text.split(QLatin1Char('\n'))), pixels_(pixels), lineHeight_(lineHeight), tone_(tone)
{
    // The height is fixed because it comes from the line count times the band height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks pass through to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TextBlock::setWeight(QFont::Weight weight, double letterSpacing)
{
    weight_ = weight;
    letterSpacing_ = letterSpacing;
    // A new weight or spacing changes the text width, so the size hint is recomputed.
    updateGeometry();
    update();
}

void TextBlock::setText(const QString& text)
{
    lines_ = text.split(QLatin1Char('\n'));
    updateGeometry();
    update();
}

QFont TextBlock::font() const
{
    // Rebuilt from the widget font on each call, so font changes reach the block.
    return shellFont(this, pixels_, weight_, letterSpacing_);
}

QSize TextBlock::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const QString& line : lines_)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The width is the widest line plus one pixel of rounding slack. The height is lines × pixels
    // × lineHeight, so two lines at 14 pixels and 1.5 give 42.
    return {static_cast<int>(std::ceil(width)) + 1,
            static_cast<int>(std::ceil(lines_.size() * pixels_ * lineHeight_))};
}

QSize TextBlock::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts squeeze the block; paintEvent then elides each line.
    return {0, sizeHint().height()};
}

void TextBlock::changeEvent(QEvent* event)
{
    // font() is derived from the widget's font, so a font change alters the size hint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void TextBlock::paintEvent(QPaintEvent*)
{
    const ShellColors colors = ShellColors::of(this);
    // Defaults to onSurface for a tone value the switch does not list.
    QColor color = colors.onSurface;
    switch (tone_) {
    case Tone::onSurface: color = colors.onSurface; break;
    case Tone::muted: color = colors.muted; break;
    case Tone::primary: color = colors.primary; break;
    case Tone::onPrimaryContainer: color = colors.onPrimaryContainer; break;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // When shrinkToFit_ is set, the font is scaled down first, and lines that still overflow are
    // then elided.
    const QFont f = shrinkToFit_ ? fittedFont(font(), lines_, width()) : font();
    p.setFont(f);
    p.setPen(color);
    const QFontMetricsF metrics(f);
    const double step = pixels_ * lineHeight_;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        // Each line is vertically centred in its own band of height step and elided at the right
        // to the widget width.
        const QRectF line(0, i * step, width(), step);
        p.drawText(line, static_cast<int>(alignment_ | Qt::AlignVCenter),
                   metrics.elidedText(lines_[i], Qt::ElideRight, width()));
    }
}

// ---- ShellButton ----

ShellButton::ShellButton(const QString& text, ShellIcon icon, Style style, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), style_(style)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(shellFont(this, 14, QFont::DemiBold));
}

QSize ShellButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The 18 for the icon and the 8 for the gap match the content drawn in paintEvent; the 16 and
    // 20 are extra horizontal room. Text 60 wide gives a width of 122, and the height is fixed at
    // 40.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 16 + 18 + 8 + 20, 40};
}

void ShellButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShellButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ShellButton::paintEvent(QPaintEvent*)
{
    const ShellColors colors = ShellColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height turns both ends into semicircles.
    const double radius = box.height() / 2.0;
    const bool filled = style_ == Style::filled;
    const QColor content = filled ? colors.onPrimary : colors.primary;
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.primary);
    } else {
        p.setPen(QPen(colors.outline, 1.0));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, radius, radius);
    // Overlays the content colour on the fill: 12% while pressed, 8% while hovered or focused.
    if (hovered_ || isDown() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(content, isDown() ? 0.12 : 0.08));
        p.drawRoundedRect(box, radius, radius);
    }
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double contentWidth = 18 + 8 + textWidth;
    // Centres the icon and text together. At a width of 122 with text 60 wide, the content is 86
    // wide and starts at 18.
    const double left = (width() - contentWidth) / 2.0;
    paintShellIcon(p, icon_, QRectF(left, (height() - 18) / 2.0, 18, 18), content);
    p.setPen(content);
    p.setFont(font());
    // The text starts 26 pixels past left, after the 18-pixel icon and the 8-pixel gap; the extra
    // 2 pixels keep its last glyph from being clipped.
    p.drawText(QRectF(left + 26, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Glow ----

double glowMargin(double blur)
{
    // A shadow's blur radius b blurs with a sigma of about b / √3 + 0.5; three sigmas
    // hold all of it that shows.
    return std::ceil(3.0 * (blur * 0.57735 + 0.5));
}

QImage glowImage(const QSizeF& box, double cornerRadius, double blur, double spread, const QColor& color,
                 qreal devicePixelRatio)
{
    // The image grows by spread plus margin on every side. A 100×40 box with spread 2 and blur 12
    // has a margin of 23, giving 150×90 logical pixels, or 300×180 at a ratio of 2.
    const double margin = glowMargin(blur);
    const QSizeF full(box.width() + 2 * (spread + margin), box.height() + 2 * (spread + margin));
    // Each side is at least one device pixel.
    const int width = std::max(1, static_cast<int>(std::ceil(full.width() * devicePixelRatio)));
    const int height = std::max(1, static_cast<int>(std::ceil(full.height() * devicePixelRatio)));

    QImage shape(width, height, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The painter is scoped so it finishes before the scan lines are read.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        // Geometry is given in logical units and scaled onto device pixels.
        p.scale(devicePixelRatio, devicePixelRatio);
        p.setPen(Qt::NoPen);
        // Only the alpha of this white shape is used.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(margin, margin, box.width() + 2 * spread, box.height() + 2 * spread),
                          cornerRadius + spread, cornerRadius + spread);
    }
    // Alpha is held as floats so six blur passes do not pile up rounding error.
    std::vector<float> alpha(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[static_cast<size_t>(y) * width + x] = static_cast<float>(qAlpha(line[x])) / 255.0f;
    }
    // Three box blurs come close to a Gaussian of the same sigma.
    const double sigma = (blur * 0.57735 + 0.5) * devicePixelRatio;
    // For blur 12 at a ratio of 1, sigma is about 7.43, √(4σ² + 1) / 2 is about 7.45, and the
    // radius is 7; the radius is never below 1.
    const int radius = std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)));
    // Sized for the longer side, since passes run both along rows and down columns.
    std::vector<float> scratch(static_cast<size_t>(std::max(width, height)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, scratch, width, height, radius, true);
        boxBlur(alpha, scratch, width, height, radius, false);
    }
    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const double a = color.alphaF();
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The colour's own alpha scales the blurred coverage.
            const double coverage = std::clamp(static_cast<double>(alpha[static_cast<size_t>(y) * width + x]), 0.0, 1.0) * a;
            // Pixels are premultiplied, so each channel is scaled by coverage; adding 0.5 rounds.
            // A red of 200 at coverage 0.5 gives a red of 100 and an alpha of 128.
            line[x] = qRgba(static_cast<int>(color.red() * coverage + 0.5), static_cast<int>(color.green() * coverage + 0.5),
                            static_cast<int>(color.blue() * coverage + 0.5), static_cast<int>(255 * coverage + 0.5));
        }
    }
    // With the ratio set, the image paints at full's logical size.
    glow.setDevicePixelRatio(devicePixelRatio);
    return glow;
}

} // namespace formloom
