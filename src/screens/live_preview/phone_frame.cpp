/*
 * Paints the preview's phone body and the dark header bar at its top. PhoneFrame is kWidth plus
 * kMargin on both sides wide. Its layout's margins equal kMargin, so children sit inside bodyRect
 * while the margin stays free for the shadow. PhoneHeader places a back-arrow picture beside two
 * wrapping white labels. It fills itself with kColor, rounding only the top corners with the
 * frame's kCornerRadius so it matches the body's outline.
 */
#include "screens/live_preview/phone_frame.h"

#include "screens/live_preview/preview_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace formloom::live_preview {

namespace {

// Concentric rounded rectangles, each faint, add up to a shadow that fades outwards.
void paintSoftShadow(QPainter& painter, const QRectF& body, qreal radius)
{
    constexpr int kSteps = 14;
    painter.setPen(Qt::NoPen);
    // Layers are drawn from outermost to innermost, so the darker inner ones cover the outer ones
    // and the overlapping alphas build up toward the body.
    for (int i = kSteps; i >= 1; --i) {
        const qreal grow = i * 1.2;
        // Worked numbers: i = 14 grows the body by 16.8 with alpha 5, and i = 1 grows it by 1.2
        // with alpha 13 (5 + 10 × 0.933²).
        const double strength = 1.0 - static_cast<double>(i) / (kSteps + 1);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(5 + 10 * strength * strength)));
        // The extra 4 on both vertical edges moves every layer downward, so the shadow falls below
        // the phone.
        painter.drawRoundedRect(body.adjusted(-grow, -grow + 4, grow, grow + 4), radius + grow, radius + grow);
    }
}

} // namespace

PhoneFrame::PhoneFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("phone"));
    // 450 + 2 × 24 = 498.
    setFixedWidth(kWidth + 2 * kMargin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
}

void PhoneFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    paintSoftShadow(painter, body, kCornerRadius);
    // The pen is still Qt::NoPen from paintSoftShadow, so the white body has no outline.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, kCornerRadius, kCornerRadius);
}

PhoneHeader::PhoneHeader(QWidget* parent) : QWidget(parent), title_(new QLabel(this)), geometry_(new QLabel(this))
{
    setObjectName(QStringLiteral("phoneHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 14);
    row->setSpacing(14);
    auto* back = new QLabel(this);
    // A plain label, not a button, so clicking the arrow does nothing.
    back->setPixmap(iconPixmap(Icon::arrowBack, 24, Qt::white, kIconPixelRatio));
    row->addWidget(back, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_->setObjectName(QStringLiteral("phoneTitle"));
    title_->setTextFormat(Qt::PlainText);
    setPixelFont(title_, 19, QFont::Bold);
    title_->setWordWrap(true);
    setTextColor(title_, Qt::white);
    texts->addWidget(title_);

    geometry_->setObjectName(QStringLiteral("phoneGeometry"));
    geometry_->setTextFormat(Qt::PlainText);
    setPixelFont(geometry_, 13);
    geometry_->setWordWrap(true);
    // White at alpha 190 of 255, so the geometry line reads dimmer than the title.
    setTextColor(geometry_, QColor(255, 255, 255, 190));
    texts->addWidget(geometry_);
    row->addLayout(texts, 1);
}

void PhoneHeader::showTemplate(const QString& title, const QString& geometryLine)
{
    // Both labels change only when their text differs.
    if (title_->text() != title)
        title_->setText(title);
    if (geometry_->text() != geometryLine)
        geometry_->setText(geometryLine);
}

QString PhoneHeader::title() const
{
    return title_->text();
}

QString PhoneHeader::geometryLine() const
{
    return geometry_->text();
}

void PhoneHeader::paintEvent(QPaintEvent*)
{
    // Only the top corners follow the phone's rounding.
    const qreal r = PhoneFrame::kCornerRadius;
    const QRectF area = rect();
    QPainterPath path;
    // The path reaches one unit past the right and bottom edges. Painting stays clipped to the
    // widget.
    path.moveTo(area.left(), area.bottom() + 1);
    path.lineTo(area.left(), area.top() + r);
    // Starting at 180° (left) and sweeping −90° clockwise to 90° (top) draws the top-left corner.
    path.arcTo(QRectF(area.left(), area.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(area.right() + 1 - r, area.top());
    // From 90° (top) clockwise to 0° (right): the top-right corner.
    path.arcTo(QRectF(area.right() + 1 - 2 * r, area.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(area.right() + 1, area.bottom() + 1);
    path.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor::fromRgba(kColor));
}

} // namespace formloom::live_preview
