#include "widgets/outlined_field.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace formloom {

namespace {

constexpr int kLabelPixelSize = 11;
constexpr int kCornerRadius = 4;
constexpr int kSidePadding = 12;

QFont labelFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPixelSize(kLabelPixelSize);
    return font;
}

bool hasFocusWithin(const QWidget* widget)
{
    const QWidget* focus = widget->focusWidget();
    return focus != nullptr && focus->hasFocus() && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

OutlinedField::OutlinedField(const QString& label, QWidget* editor, QWidget* parent)
    : QWidget(parent), label_(label), editor_(editor), helper_(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    editor_->setParent(this);
    // The outline is the editor's frame; the box behind it shows through.
    QPalette editorPalette = editor_->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(editorPalette);
    layout->addWidget(editor_);
    QFont helperFont = helper_->font();
    helperFont.setPixelSize(kLabelPixelSize);
    helper_->setFont(helperFont);
    helper_->setWordWrap(true);
    helper_->setForegroundRole(QPalette::PlaceholderText);
    helper_->hide();
    layout->addWidget(helper_);
    editor_->installEventFilter(this);
    for (QWidget* child : editor_->findChildren<QWidget*>())
        child->installEventFilter(this);
    updateMargins();
}

void OutlinedField::setLabel(const QString& label)
{
    if (label == label_)
        return;
    label_ = label;
    updateMargins();
    update();
}

void OutlinedField::setHelperText(const QString& text)
{
    helper_->setText(text);
    helper_->setVisible(!text.isEmpty());
    updateMargins();
}

QString OutlinedField::helperText() const
{
    return helper_->text();
}

void OutlinedField::setCompact(bool compact)
{
    compact_ = compact;
    updateMargins();
}

int OutlinedField::labelHeight() const
{
    return label_.isEmpty() ? 0 : QFontMetrics(labelFont(this)).height();
}

void OutlinedField::updateMargins()
{
    const int pad = compact_ ? 3 : 7;
    const int top = labelHeight() / 2 + pad;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const bool helper = !helper_->text().isEmpty();
    layout->setContentsMargins(kSidePadding, top, kSidePadding - 4, helper ? 0 : pad);
    layout->setSpacing(helper ? pad + 4 : 0);
}

QRectF OutlinedField::outlineRect() const
{
    const int pad = compact_ ? 3 : 7;
    const double top = labelHeight() / 2.0;
    const double bottom = editor_->geometry().bottom() + 1 + pad;
    return QRectF(0.5, top + 0.5, width() - 1.0, bottom - top - 1.0);
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    else if (watched == editor_ && event->type() == QEvent::ChildAdded)
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    else if (event->type() == QEvent::FontChange)
        updateMargins();
    QWidget::changeEvent(event);
}

void OutlinedField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool focused = hasFocusWithin(this);
    QColor stroke = focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
    if (!isEnabled())
        stroke = pal.color(QPalette::Disabled, QPalette::Button);
    const double width = focused ? 2.0 : 1.0;

    const QRectF box = outlineRect().adjusted(width / 2 - 0.5, width / 2 - 0.5, 0.5 - width / 2, 0.5 - width / 2);
    QPainterPath outline;
    outline.addRoundedRect(box, kCornerRadius, kCornerRadius);

    const QFont font = labelFont(this);
    const QFontMetrics metrics(font);
    QRectF labelBox;
    if (!label_.isEmpty()) {
        const QString shown = metrics.elidedText(label_, Qt::ElideRight, this->width() - 2 * kSidePadding);
        labelBox = QRectF(kSidePadding - 4, 0, metrics.horizontalAdvance(shown) + 8, metrics.height());
        // The label sits in a gap of the top edge.
        painter.save();
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath gap;
        gap.addRect(labelBox);
        painter.setClipPath(clip.subtracted(gap));
        painter.setPen(QPen(stroke, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        painter.restore();
        painter.setFont(font);
        painter.setPen(focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::PlaceholderText));
        painter.drawText(labelBox, Qt::AlignCenter, shown);
    } else {
        painter.setPen(QPen(stroke, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

} // namespace formloom
