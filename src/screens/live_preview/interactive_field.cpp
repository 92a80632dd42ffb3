/*
 * Builds and updates one field of the live preview's phone form. The constructor lays out a
 * vertical frame, and buildControl fills it once with a control chosen by the field's type: a line
 * edit, a flat combo box, a photo row with a Simulate button, or a lone video button. After that,
 * showState is the only path that changes what is shown, and it touches a widget only where its
 * value differs, so user input is not disturbed. User actions leave through FieldCallbacks: edits
 * and choices call setValue, a left press on the frame calls select, and a date field's tap or key
 * calls pickDate.
 */
#include "screens/live_preview/interactive_field.h"

#include "controllers/live_preview_session.h"
#include "screens/live_preview/preview_style.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace formloom::live_preview {

namespace {

// Padding between the selection border drawn in paintEvent and the label, box and helper inside
// it.
constexpr int kFramePadding = 8;
constexpr int kSelectedBorder = 2;
constexpr int kIconSize = 22;

// The two items of a checkbox field's combo box; the chosen item's text is the value passed to
// setValue.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// Formats a colour with its alpha for a style sheet, since QColor::name() alone drops the alpha
// that the faded colours depend on.
QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// A drop-down drawn flat, as text and a chevron, inside the field's outline.
class FlatComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Paints the current text, or the placeholder while no item is chosen (index -1), and a
    // chevron in place of the native combo look.
    void paintEvent(QPaintEvent*) override
    {
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const bool empty = currentIndex() < 0;
        // The text keeps clear of the right 28 px: the chevron is centred 12 px from the right
        // edge and reaches 5 px either side, so it spans width-17 to width-7.
        const QRect textArea = rect().adjusted(2, 0, -28, 0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(group, empty ? QPalette::PlaceholderText : QPalette::Text));
        // Long text is cut with an ellipsis to fit the text area's width.
        painter.drawText(
            textArea, Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(empty ? placeholderText() : currentText(), Qt::ElideRight, textArea.width()));
        QPen chevron(palette().color(group, QPalette::PlaceholderText), 1.8);
        chevron.setCapStyle(Qt::RoundCap);
        chevron.setJoinStyle(Qt::RoundJoin);
        painter.setPen(chevron);
        const QPointF centre(width() - 12, height() / 2.0);
        painter.drawPolyline(
            QPolygonF({centre + QPointF(-5, -2.5), centre + QPointF(0, 2.5), centre + QPointF(5, -2.5)}));
    }
};

} // namespace

// Fills the sheet from the theme: outline colour for the border, primary for the text, primary
// faded to 0.06 and 0.12 for hover and press, and on-surface faded to 0.38 and 0.12 for disabled
// text and border.
QString outlinedButtonStyle(const AppTheme& theme)
{
    const ColorScheme& s = theme.scheme;
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: 16px; padding: 0px 16px; min-height: 32px;"
               " color: %2; background: transparent; font-weight: 600; }"
               " QPushButton:hover { background: %3; }"
               " QPushButton:pressed { background: %4; }"
               " QPushButton:disabled { color: %5; border-color: %6; }")
        .arg(s.outline.name(), s.primary.name(), rgba(faded(s.primary, 0.06)), rgba(faded(s.primary, 0.12)),
             rgba(faded(s.onSurface, 0.38)), rgba(faded(s.onSurface, 0.12)));
}

FieldBox::FieldBox(PhoneTheme theme, QWidget* parent) : QWidget(parent), theme_(std::move(theme))
{
    setMinimumHeight(44);
}

// The focus test asks whether the application's focus widget lies inside this box, so the line
// edit or combo within it counts. A disabled box takes the faded outline even while focused.
void FieldBox::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = theme_->scheme;
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = focus != nullptr && isAncestorOf(focus);
    QColor outline = s.outline;
    qreal width = theme_->textField.borderWidth;
    if (!isEnabled()) {
        outline = faded(s.onSurface, 0.12);
    } else if (focused) {
        outline = s.primary;
        width = 2;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, width));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the widget: a 2 px focused pen
    // is drawn 1 px in from each edge.
    const qreal inset = width / 2.0;
    const qreal radius = theme_->textField.cornerRadius;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

// builtType_ is fixed here and buildControl reads it, so the control stays the kind it was made
// for.
InteractiveField::InteractiveField(TemplateFieldPtr field, PhoneTheme theme, FieldCallbacks callbacks, QWidget* parent)
    : QWidget(parent), field_(std::move(field)), builtType_(field_->type), theme_(std::move(theme)),
      callbacks_(std::move(callbacks))
{
    setObjectName(QStringLiteral("field:") + field_->id);
    // The layout must be installed before buildControl runs, because buildControl fetches it back
    // with a static_cast.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
    layout->setSpacing(4);
    buildControl();
}

void InteractiveField::buildControl()
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const ColorScheme& s = theme_->scheme;
    const TemplateFieldType type = builtType_;

    if (type == TemplateFieldType::video) {
        // A video field is a single button and nothing else.
        auto* button = new QPushButton(QStringLiteral("Capture video"), this);
        button->setIcon(buttonIcon(Icon::videoCamera, IconStyle::filled, s.primary, 18));
        button->setStyleSheet(outlinedButtonStyle(*theme_));
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button, 0, Qt::AlignLeft);
        // label_, box_ and helper_ stay null for video, which showState uses to stop after the
        // enabled state, and the event filter below is never installed.
        control_ = button;
        return;
    }

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("fieldLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    setPixelFont(label_, 12.5, QFont::Medium);
    setTextColor(label_, s.onSurfaceVariant);
    layout->addWidget(label_);

    // The box holds the control and the trailing icon in one row and draws the outline round both.
    box_ = new FieldBox(theme_, this);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 2, 8, 2);
    row->setSpacing(8);
    layout->addWidget(box_);

    switch (type) {
    case TemplateFieldType::text:
    case TemplateFieldType::integer:
    case TemplateFieldType::decimal:
    case TemplateFieldType::date: {
        lineEdit_ = new QLineEdit(box_);
        lineEdit_->setFrame(false);
        setPixelFont(lineEdit_, 14.5);
        if (type == TemplateFieldType::integer)
            lineEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        else if (type == TemplateFieldType::decimal)
            lineEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
        if (type == TemplateFieldType::date) {
            // The date shows what was picked; only the picker changes it.
            lineEdit_->setReadOnly(true);
            lineEdit_->setCursor(Qt::PointingHandCursor);
        } else {
            // textEdited fires only for user edits, not for setText in showState, so writing the
            // value back does not call setValue again.
            connect(lineEdit_, &QLineEdit::textEdited, this,
                    [this](const QString& text) { callbacks_.setValue(field_->id, text); });
        }
        row->addWidget(lineEdit_, 1);
        control_ = lineEdit_;
        break;
    }
    case TemplateFieldType::checkbox:
    case TemplateFieldType::dropdown: {
        combo_ = new FlatComboBox(box_);
        combo_->setMinimumHeight(40);
        setPixelFont(combo_, 14.5);
        combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo_->setMinimumContentsLength(8);
        if (type == TemplateFieldType::checkbox) {
            comboItems_ = {kYes, kNo};
            combo_->addItems(comboItems_);
            combo_->setPlaceholderText(QStringLiteral("Select Yes or No"));
        }
        // No item is chosen until showState passes a value, so the placeholder shows first.
        combo_->setCurrentIndex(-1);
        // activated fires only for a user choice, not for setCurrentIndex in showComboItems, so
        // restoring a value sends nothing back.
        connect(combo_, &QComboBox::activated, this,
                [this](int index) { callbacks_.setValue(field_->id, combo_->itemText(index)); });
        row->addWidget(combo_, 1);
        control_ = combo_;
        break;
    }
    case TemplateFieldType::photo: {
        auto* photoRow = new QWidget(box_);
        auto* inner = new QHBoxLayout(photoRow);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(10);
        auto* camera = new QLabel(photoRow);
        camera->setPixmap(iconPixmap(Icon::camera, kIconSize, s.onSurfaceVariant, kIconPixelRatio, IconStyle::filled));
        inner->addWidget(camera);
        photoValue_ = new QLabel(photoRow);
        photoValue_->setObjectName(QStringLiteral("photoValue"));
        photoValue_->setTextFormat(Qt::PlainText);
        setPixelFont(photoValue_, 14);
        inner->addWidget(photoValue_, 1);
        simulate_ = new QPushButton(QStringLiteral("Simulate"), photoRow);
        simulate_->setStyleSheet(outlinedButtonStyle(*theme_));
        simulate_->setCursor(Qt::PointingHandCursor);
        connect(simulate_, &QPushButton::clicked, this,
                [this] { callbacks_.setValue(field_->id, QStringLiteral("test_photo.jpg")); });
        inner->addWidget(simulate_);
        row->addWidget(photoRow, 1);
        control_ = photoRow;
        break;
    }
    case TemplateFieldType::video:
        break;
    }
    // The filter lets focus changes repaint the box and lets a date field's tap or key open the
    // picker.
    control_->installEventFilter(this);

    // The trailing icon waits hidden in a fixed 22 px square until setTrailingIcon shows one.
    trailing_ = new QLabel(box_);
    trailing_->setFixedSize(kIconSize, kIconSize);
    trailing_->hide();
    row->addWidget(trailing_);

    helper_ = new QLabel(this);
    helper_->setObjectName(QStringLiteral("helperText"));
    helper_->setTextFormat(Qt::PlainText);
    helper_->setWordWrap(true);
    setPixelFont(helper_, 11.5);
    setTextColor(helper_, s.onSurfaceVariant);
    helper_->hide();
    layout->addWidget(helper_);
}

void InteractiveField::showState(const PreviewFieldState& state, const QString& value, bool selected)
{
    const TemplateFieldModel& field = *field_;
    const bool interactive = state.enabled && !state.readOnly;
    // On the first call every part is set regardless of the cached flags, since interactive_
    // starts true and selected_ false before anything has been shown.
    const bool firstTime = !stateShown_;
    stateShown_ = true;
    if (selected != selected_ || firstTime) {
        selected_ = selected;
        update();
    }
    if (interactive != interactive_ || firstTime) {
        interactive_ = interactive;
        // Disabling the box as well makes FieldBox::paintEvent draw the faded outline.
        control_->setEnabled(interactive);
        if (box_ != nullptr)
            box_->setEnabled(interactive);
    }
    if (box_ == nullptr)
        return; // video: the button alone

    const QString label = LivePreviewSession::controlLabel(field, state);
    if (label_->text() != label)
        label_->setText(label);
    // The helper line is shown only when the field has helper text.
    if (helper_->text() != field.helperText) {
        helper_->setText(field.helperText);
        helper_->setVisible(!field.helperText.isEmpty());
    }

    // The icon is chosen in order: a date always shows the calendar, otherwise read-only shows the
    // lock, then disabled shows blocked, else none.
    if (field.type == TemplateFieldType::date)
        setTrailingIcon(TrailingIcon::calendar);
    else if (state.readOnly)
        setTrailingIcon(TrailingIcon::lock);
    else if (!state.enabled)
        setTrailingIcon(TrailingIcon::blocked);
    else
        setTrailingIcon(TrailingIcon::none);

    if (lineEdit_ != nullptr) {
        if (lineEdit_->placeholderText() != field.hint)
            lineEdit_->setPlaceholderText(field.hint);
        // A date edit stays read-only from buildControl whatever the state, since only the picker
        // sets its value.
        if (field.type != TemplateFieldType::date && lineEdit_->isReadOnly() != state.readOnly)
            lineEdit_->setReadOnly(state.readOnly);
        // Only a value replaced from outside is written back, so typing keeps its caret.
        if (lineEdit_->text() != value)
            lineEdit_->setText(value);
    } else if (combo_ != nullptr) {
        if (field.type == TemplateFieldType::dropdown) {
            if (combo_->placeholderText() != field.hint)
                combo_->setPlaceholderText(field.hint);
            // A dropdown offers the evaluated state's options, which may differ from one update to
            // the next.
            showComboItems(combo_, state.options, value);
        } else {
            // Passing comboItems_ itself makes the list comparison equal, so the Yes and No items
            // are rebuilt only if the combo's count has changed.
            showComboItems(combo_, comboItems_, value);
        }
    } else if (photoValue_ != nullptr) {
        const QString text = value.isEmpty() ? QStringLiteral("No test photo captured") : value;
        if (photoValue_->text() != text) {
            photoValue_->setText(text);
            setTextColor(photoValue_, value.isEmpty() ? theme_->scheme.onSurfaceVariant : theme_->scheme.onSurface);
        }
    }
}

// Rebuilds the list only when the items or the count differ, then picks the value's index; for
// example, items Red and Blue with value Green give index -1, so the placeholder shows.
void InteractiveField::showComboItems(QComboBox* combo, const QStringList& items, const QString& value)
{
    if (items != comboItems_ || combo->count() != items.size()) {
        comboItems_ = items;
        combo->clear();
        combo->addItems(items);
    }
    // A value that is not offered shows no item; it stays stored all the same.
    const int index = static_cast<int>(items.indexOf(value));
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
}

void InteractiveField::setTrailingIcon(TrailingIcon icon)
{
    // Skips the work when the same icon is already in its shown or hidden state; the visibility
    // test also covers the start, where trailingIcon_ is none and the label is hidden.
    if (icon == trailingIcon_ && trailing_->isVisible() == (icon != TrailingIcon::none))
        return;
    trailingIcon_ = icon;
    const QColor color = theme_->scheme.onSurfaceVariant;
    switch (icon) {
    case TrailingIcon::none:
        trailing_->clear();
        break;
    case TrailingIcon::lock:
        trailing_->setPixmap(iconPixmap(Icon::lock, kIconSize, color, kIconPixelRatio, IconStyle::filled));
        break;
    case TrailingIcon::blocked:
        trailing_->setPixmap(iconPixmap(Icon::blocked, kIconSize, color, kIconPixelRatio));
        break;
    case TrailingIcon::calendar:
        trailing_->setPixmap(iconPixmap(Icon::calendar, kIconSize, color, kIconPixelRatio, IconStyle::light));
        break;
    }
    trailing_->setVisible(icon != TrailingIcon::none);
}

QString InteractiveField::labelText() const
{
    return label_ != nullptr ? label_->text() : QString();
}

QString InteractiveField::photoText() const
{
    return photoValue_ != nullptr ? photoValue_->text() : QString();
}

// A left press that reaches the field's own frame, such as on its label or padding, selects the
// field for the debugger and goes no further; other buttons go to QWidget.
void InteractiveField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        callbacks_.select(field_->id);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool InteractiveField::eventFilter(QObject* watched, QEvent* event)
{
    // The box draws its focus outline from the current focus widget, so it has to repaint when the
    // control gains or loses focus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (box_ != nullptr)
            box_->update();
    }
    // Only a date field that takes input opens the picker: a left release or Return, Enter or
    // Space on the edit calls pickDate, and returning true keeps the read-only edit from handling
    // the event itself.
    if (watched == lineEdit_ && field_->type == TemplateFieldType::date && interactive_) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            callbacks_.pickDate(field_->id);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                callbacks_.pickDate(field_->id);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only the selected field draws its 2 px primary border, inset by 1 px so the stroke stays inside
// the frame, with 10 px corners.
void InteractiveField::paintEvent(QPaintEvent*)
{
    if (!selected_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme_->scheme.primary, kSelectedBorder));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kSelectedBorder / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
}

} // namespace formloom::live_preview
