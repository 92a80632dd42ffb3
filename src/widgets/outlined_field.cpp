/*
 * Draws an outlined text-field box around a line edit, combo box or plain text edit that it takes
 * as its child. The box has a label that rests inside it while the editor is empty and unfocused,
 * and that otherwise floats into a gap in the top border. The editor paints only its text, on a
 * transparent background. Text changes, index changes and focus changes all go through refresh,
 * which sets the hint as the placeholder while the editor has focus and repaints. paintEvent works
 * out the floating label and the border's colour and width afresh each time from the editor's
 * focus and content.
 */
#include "widgets/outlined_field.h"

#include "app/app_theme.h"
#include "widgets/themed_combo_box.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

namespace formloom {

namespace {

constexpr int kLabelPixelSize = 12;
constexpr int kTextPixelSize = 14;
constexpr int kTop = 7; // the floating label's half above the box
constexpr int kBoxHeight = 40;
constexpr int kInset = 12; // the text's distance from the left border

} // namespace

OutlinedField::OutlinedField(const QString& label, QWidget* editor, QWidget* parent)
    : QWidget(parent), label_(label), editor_(editor)
{
    auto* layout = new QHBoxLayout(this);
    // Margins are 10 on the left, 11 at the top (below the floating label's band), 6 on the right
    // and 4 at the bottom.
    layout->setContentsMargins(kInset - 2, kTop + 4, 6, 4);
    // The field becomes the editor's parent, so the editor is deleted along with the field.
    editor_->setParent(this);
    QFont f = editor_->font();
    f.setPixelSize(kTextPixelSize);
    editor_->setFont(f);
    // The editor draws only its text; the box is drawn here. Only these two roles are its
    // own: a copy of its whole palette would fix every other colour at the theme it was
    // built under (or the plain default before it joins a window).
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Button, Qt::transparent);
    editor_->setPalette(palette);
    editor_->setAutoFillBackground(false);
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        line->setFrame(false);
        connect(line, &QLineEdit::textChanged, this, [this] { refresh(); });
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_)) {
        // Flat: no button face of its own inside the outline. A style sheet would pin the
        // palette of the drop-down and of its list to the theme of the moment.
        if (auto* themed = dynamic_cast<ThemedComboBox*>(combo)) {
            // A themed combo box has its own flat mode, so it needs no style sheet.
            themed->setFlat(true);
        } else {
            combo->setFrame(false);
            combo->setStyleSheet(
                QStringLiteral("QComboBox { background: transparent; border: none; padding-left: 2px; }"));
        }
        // Index changes go through refresh, so the label floats or rests to match the current
        // text.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) {
        plain->setFrameShape(QFrame::NoFrame);
        connect(plain, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    }
    // The editors send no signal for focus changes, so the filter catches FocusIn and FocusOut and
    // calls refresh.
    editor_->installEventFilter(this);
    layout->addWidget(editor_);
    // Focus given to the field goes on to the editor, whose focus state drives the border and the
    // label.
    setFocusProxy(editor_);
    // Single-line editors get a fixed height of 47 (7 above the box plus 40); a plain text edit
    // keeps its height free to grow.
    if (!qobject_cast<QPlainTextEdit*>(editor_))
        setFixedHeight(kTop + kBoxHeight);
    // The field widens with its layout and keeps whatever vertical policy it already had.
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    refresh();
}

OutlinedField* OutlinedField::lineEdit(const QString& label, const QString& hint, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text);
    auto* field = new OutlinedField(label, edit, parent);
    field->setHint(hint);
    return field;
}

OutlinedField* OutlinedField::comboBox(const QString& label, const QStringList& items, QWidget* parent)
{
    auto* combo = new ThemedComboBox();
    combo->addItems(items);
    return new OutlinedField(label, combo, parent);
}

void OutlinedField::setLabel(const QString& label)
{
    label_ = label;
    update();
}

void OutlinedField::setHint(const QString& hint)
{
    hint_ = hint;
    refresh();
}

QLineEdit* OutlinedField::lineEditor() const
{
    return qobject_cast<QLineEdit*>(editor_);
}

QComboBox* OutlinedField::comboEditor() const
{
    return qobject_cast<QComboBox*>(editor_);
}

bool OutlinedField::editorIsEmpty() const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor_))
        return line->text().isEmpty();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_))
        return plain->document()->isEmpty();
    if (auto* combo = qobject_cast<QComboBox*>(editor_))
        return combo->currentText().isEmpty();
    // Any other editor type counts as never empty, so its label always floats.
    return false;
}

bool OutlinedField::labelFloats() const
{
    return editor_->hasFocus() || !editorIsEmpty();
}

void OutlinedField::refresh()
{
    // The hint shows only while the editor has focus, because an unfocused empty editor has its
    // resting label where a placeholder would be drawn.
    const QString placeholder = editor_->hasFocus() ? hint_ : QString();
    if (auto* line = qobject_cast<QLineEdit*>(editor_))
        line->setPlaceholderText(placeholder);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_))
        plain->setPlaceholderText(placeholder);
    update();
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& s = theme.scheme;
    const bool focused = editor_->hasFocus();
    const bool floating = labelFloats();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont labelFont = font();
    labelFont.setPixelSize(floating ? kLabelPixelSize : kTextPixelSize);
    const QFontMetrics metrics(labelFont);
    // The box starts kTop down, so the floating label, centred on y = kTop, straddles its top
    // border; the half-pixel inset puts a 1-pixel line on pixel centres.
    const QRectF box = QRectF(0, kTop, width(), height() - kTop).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = theme.textField.cornerRadius;

    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    if (floating && !label_.isEmpty()) {
        // Leave a gap in the top border for the floating label.
        const double gapWidth = metrics.horizontalAdvance(label_) + 8;
        QPainterPath visible;
        visible.addRect(rect());
        QPainterPath gap;
        gap.addRect(QRectF(kInset - 4, 0, gapWidth, kTop + 3));
        painter.setClipPath(visible.subtracted(gap));
    }
    // Disabled takes priority over focus and uses onSurface at 12% opacity; focused uses primary
    // with a 2-pixel pen; otherwise the outline colour is drawn at the theme's width.
    const QColor border = !isEnabled() ? withOpacity(s.onSurface, 0.12) : focused ? s.primary : s.outline;
    painter.setPen(QPen(border, focused ? 2.0 : theme.textField.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    // Clipping is turned off so that the label itself can be drawn inside the gap.
    painter.setClipping(false);

    if (label_.isEmpty())
        return;
    painter.setFont(labelFont);
    painter.setPen(focused ? s.primary : s.onSurfaceVariant);
    if (floating) {
        // The floating label is centred in a band 14 high from the top, which puts it on the line
        // y = 7 where the border runs.
        painter.drawText(QRectF(kInset, 0, width() - 2 * kInset, 2 * kTop), Qt::AlignLeft | Qt::AlignVCenter, label_);
    } else {
        // The resting label takes the editor's vertical span, so it sits where the text would be,
        // at the 14-pixel text size.
        const QRect editorBox = editor_->geometry();
        painter.drawText(QRectF(kInset, editorBox.top(), width() - 2 * kInset, editorBox.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
}

} // namespace formloom
