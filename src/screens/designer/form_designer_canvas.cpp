/*
 * Draws the designer's preview of the active feature as a phone-like card and turns taps on it
 * into controller calls. Designer subscribes to the controller and, on each change, picks one of
 * three stacked pages from designerBody and refreshes MobileFormPreview. That preview lays out one
 * PreviewSection per section; each section holds a ReorderablePreviewFields column of PreviewField
 * rows, and each row draws its control with a mouse-transparent FieldControlPreview. Section and
 * field widgets come from pools keyed by the model object's address, used between begin() and
 * end(). Taps call the controller's select and add methods, and a drag reports old and new indices
 * to reorderFields; the views change only when the following notification calls refresh.
 */
#include "screens/designer/form_designer_canvas.h"

#include "app/app_theme.h"
#include "widgets/app_button.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/icons.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace formloom {

namespace {

constexpr int kCardRadius = 18;
constexpr int kStatusStripHeight = 34;
constexpr int kShadow = 6; // room around the card for its shadow
constexpr int kSectionRadius = 10;
constexpr int kMaxCardWidth = 620;
constexpr int kDividerIndent = 14;

// Takes the font by value and returns the changed copy, so the caller's font is left as it was.
QFont sized(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(sized(label->font(), pixelSize, weight));
    // Plain text, so titles and labels typed into a template are never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Small body text in the muted colour of the theme.
QLabel* smallBodyLabel(QWidget* parent)
{
    QLabel* label = textLabel(QString(), 12, QFont::Normal, parent);
    label->setForegroundRole(text_role::muted);
    label->setWordWrap(true);
    return label;
}

// Point, and any value outside the three cases, falls through to the map pin.
Icon geometryIcon(TemplateGeometryType type)
{
    switch (type) {
    case TemplateGeometryType::polygon:
        return Icon::pentagon;
    case TemplateGeometryType::line:
        return Icon::polyline;
    case TemplateGeometryType::point:
        break;
    }
    return Icon::mapPin;
}

// FieldControlIcon::none maps to no icon, so the field preview draws no trailing icon and gives
// the text the full width.
std::optional<Icon> controlIcon(FieldControlIcon icon)
{
    switch (icon) {
    case FieldControlIcon::none:
        return std::nullopt;
    case FieldControlIcon::number:
        return Icon::number123;
    case FieldControlIcon::numbers:
        return Icon::numbers;
    case FieldControlIcon::calendar:
        return Icon::calendar;
    case FieldControlIcon::camera:
        return Icon::camera;
    case FieldControlIcon::videoCamera:
        return Icon::videoCamera;
    }
    return std::nullopt;
}

// A filled circle with the active feature's geometry icon.
class Avatar : public IconView {
public:
    explicit Avatar(QWidget* parent) : IconView(Icon::mapPin, 42, parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = AppTheme::of(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.primaryContainer);
        painter.drawEllipse(QRectF(rect()));
        // The icon is inset 10 pixels on each side, so on the 42-pixel disc it is drawn 22 pixels
        // square.
        paintIcon(painter, icon(), QRectF(rect()).adjusted(10, 10, -10, -10), s.onPrimaryContainer);
    }
};

// A centred message with a large icon, for the panes' empty states.
QWidget* placeholder(Icon icon, const QString& title, const QString& text, QWidget* action, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    // Equal stretches above and below keep the icon, heading and text centred vertically however
    // tall the page is.
    layout->addStretch(1);
    auto* iconView = new IconView(icon, 56, page);
    iconView->setForegroundRole(text_role::muted);
    iconView->setColor(QColor());
    layout->addWidget(iconView, 0, Qt::AlignHCenter);
    QLabel* heading = textLabel(title, 18, QFont::DemiBold, page);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    if (!text.isEmpty()) {
        QLabel* body = smallBodyLabel(page);
        body->setFont(sized(body->font(), 13));
        body->setText(text);
        body->setAlignment(Qt::AlignCenter);
        // Added without an alignment, so the layout gives the wrapped text the height it needs.
        layout->addWidget(body);
    }
    if (action != nullptr) {
        // The caller creates the action without a parent; from here on the page owns it.
        action->setParent(page);
        layout->addSpacing(6);
        layout->addWidget(action, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

} // namespace

// ---- FieldControlPreview ----

FieldControlPreview::FieldControlPreview(QWidget* parent) : QWidget(parent)
{
    // The whole row is the click target: the look-alike passes every click through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height is fixed to the size hint, while the width follows whatever the row gives it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FieldControlPreview::setField(const TemplateFieldModel& field)
{
    // updateGeometry is needed as well as update, since the look's kind changes the preferred
    // height.
    look_ = fieldControlLook(field);
    updateGeometry();
    update();
}

QSize FieldControlPreview::sizeHint() const
{
    // Buttons are 38 pixels high and boxed controls 42; the width of 240 is only a preference.
    return {240, look_.kind == FieldControlKind::button ? 38 : 42};
}

QSize FieldControlPreview::minimumSizeHint() const
{
    // The preview may shrink to 80 pixels wide but never below its preferred height.
    return {80, sizeHint().height()};
}

void FieldControlPreview::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = sized(this->font(), 14);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    // Disabled controls: content and outline at reduced strength.
    const QColor muted = withOpacity(s.onSurface, 0.45);
    // Filled values are drawn stronger than hints and icons, which use the 0.45 colour above.
    const QColor value = withOpacity(s.onSurface, 0.62);

    if (look_.kind == FieldControlKind::button) {
        const std::optional<Icon> icon = controlIcon(look_.icon);
        // The pill fits the text plus 26 pixels for the icon and its gap, with 20 pixels of
        // padding on each side. A 100-pixel caption with an icon gives a 166-pixel pill, capped at
        // the widget's width less one.
        const int contentWidth = metrics.horizontalAdvance(look_.text) + (icon ? 26 : 0);
        // Half-pixel offsets put the 1-pixel outline on whole pixels, so it stays sharp.
        const QRectF shape(0.5, 0.5, std::min<double>(width() - 1, contentWidth + 40), height() - 1);
        painter.setPen(QPen(withOpacity(s.onSurface, 0.18), 1));
        painter.setBrush(Qt::NoBrush);
        // A corner radius of half the height makes the ends fully round.
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        double x = shape.left() + 20;
        if (icon) {
            paintIcon(painter, *icon, QRectF(x, shape.center().y() - 9, 18, 18), muted);
            x += 26;
        }
        painter.setPen(muted);
        painter.drawText(QRectF(x, 0, shape.right() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, look_.text);
        return;
    }

    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(s.onSurface, 0.20), theme.textField.borderWidth));
    painter.setBrush(withOpacity(s.onSurface, 0.03));
    painter.drawRoundedRect(box, theme.textField.cornerRadius, theme.textField.cornerRadius);

    std::optional<Icon> trailing = controlIcon(look_.icon);
    // A drop-down always shows the arrow, replacing any icon the look names.
    if (look_.kind == FieldControlKind::dropDown)
        trailing = Icon::arrowDropDown;
    double textRight = box.right() - 12;
    if (trailing) {
        // The 20-pixel icon ends 14 pixels in from the box's right edge; the text then stops 8
        // pixels before the icon, or 12 pixels from the edge when there is no icon.
        const QRectF iconRect(box.right() - 34, box.center().y() - 10, 20, 20);
        paintIcon(painter, *trailing, iconRect, muted);
        textRight = iconRect.left() - 8;
    }
    const QRectF textRect(box.left() + 12, box.top(), textRight - box.left() - 12, box.height());
    painter.setPen(look_.isHint ? muted : value);
    // Long text is cut with an ellipsis on the right, to fit the room left of the icon.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(look_.text, Qt::ElideRight, static_cast<int>(textRect.width())));
}

// ---- PreviewField ----

PreviewField::PreviewField(FormloomController& controller, QWidget* parent)
    : TapArea(parent), controller_(controller), animation_(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    animation_->setDuration(kSelectionAnimationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // The animation drives progress_, 0 for unselected and 1 for selected, which paintEvent turns
    // into the tint and the side bar.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 10, 14, 10);
    layout->setSpacing(6);

    handle_ = new QWidget(this);
    handle_->setFixedSize(28, 36);
    auto* handleLayout = new QVBoxLayout(handle_);
    handleLayout->setContentsMargins(4, 4, 4, 8);
    auto* grip = new IconView(Icon::dragHandle, 20, handle_);
    grip->setForegroundRole(text_role::muted);
    grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    handleLayout->addWidget(grip);
    layout->addWidget(handle_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    auto* labelLine = new QHBoxLayout();
    labelLine->setSpacing(6);
    label_ = new ElidedLabel(QString(), this);
    label_->setFontStyle(14, QFont::DemiBold);
    labelLine->addWidget(label_, 0);
    star_ = textLabel(QStringLiteral(" *"), 14, QFont::DemiBold, this);
    star_->setForegroundRole(text_role::error);
    star_->setContentsMargins(0, 0, 0, 0);
    labelLine->setSpacing(0);
    labelLine->addWidget(star_);
    labelLine->addSpacing(6);
    hiddenMark_ = new IconView(Icon::visibilityOff, 16, this);
    hiddenMark_->setToolTip(QStringLiteral("Hidden"));
    hiddenMark_->setForegroundRole(text_role::muted);
    labelLine->addWidget(hiddenMark_);
    labelLine->addSpacing(6);
    readOnlyMark_ = new IconView(Icon::lock, 16, this);
    readOnlyMark_->setToolTip(QStringLiteral("Read only"));
    readOnlyMark_->setForegroundRole(text_role::muted);
    labelLine->addWidget(readOnlyMark_);
    labelLine->addStretch(1);
    column->addLayout(labelLine);

    control_ = new FieldControlPreview(this);
    column->addWidget(control_);
    helper_ = smallBodyLabel(this);
    column->addWidget(helper_);
    layout->addLayout(column, 1);
}

void PreviewField::setContent(const TemplateSectionPtr& section, const TemplateFieldPtr& field, bool selected,
                              bool dividerBelow)
{
    // True only on the first call, before any field has been set; below, it decides whether the
    // selection look fades or jumps.
    const bool firstContent = field_ == nullptr;
    section_ = section;
    field_ = field;
    if (dividerBelow != dividerBelow_) {
        dividerBelow_ = dividerBelow;
        update();
    }
    // The handler reads section_ and field_ when tapped, so it always selects the content most
    // recently set here.
    setOnTap([this] { controller_.selectField(section_, field_); });

    // The texts and marks follow the field on every call, even when the selection is unchanged.
    label_->setText(field->label);
    star_->setVisible(field->isRequired);
    hiddenMark_->setVisible(!field->visible);
    readOnlyMark_->setVisible(field->readOnly);
    control_->setField(*field);
    helper_->setText(field->helperText);
    helper_->setVisible(!field->helperText.isEmpty());

    // Past this point, only a change of selection or the first call touches the animation.
    if (selected == selected_ && !firstContent)
        return;
    selected_ = selected;
    const double target = selected ? 1.0 : 0.0;
    animation_->stop();
    if (firstContent) {
        // A row that appears shows its look at once; only a change on a shown row animates.
        progress_ = target;
        update();
        return;
    }
    // Starting from the current progress lets a reversal midway fade back from where it stands,
    // instead of jumping to the far end.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

QWidget* PreviewField::handle() const
{
    return handle_;
}

QString PreviewField::labelText() const
{
    // A required field reads with its marker, as in "Name *".
    return label_->text() + (star_->isVisibleTo(this) ? star_->text() : QString());
}

QStringList PreviewField::markTooltips() const
{
    QStringList marks;
    // Hidden comes before read-only in the result, whichever marks show.
    for (const IconView* mark : {hiddenMark_, readOnlyMark_})
        if (mark->isVisibleTo(this))
            marks << mark->toolTip();
    return marks;
}

QString PreviewField::helperText() const
{
    return helper_->isVisibleTo(this) ? helper_->text() : QString();
}

void PreviewField::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    if (progress_ > 0) {
        // At progress 0.5 the tint is drawn at 0.21 opacity and the 4-pixel bar on the left at
        // half strength.
        painter.fillRect(rect(), withOpacity(theme.scheme.primaryContainer, 0.42 * progress_));
        painter.fillRect(QRect(0, 0, 4, height()), withOpacity(theme.scheme.primary, progress_));
    }
    if (dividerBelow_)
        painter.fillRect(QRect(kDividerIndent, height() - 1, width() - 2 * kDividerIndent, 1), theme.divider);
}

// ---- ReorderablePreviewFields ----

ReorderablePreviewFields::ReorderablePreviewFields(FormloomController& controller, QWidget* parent)
    : ReorderableColumn(parent), controller_(controller)
{
    // The indices come from the column; section_ is read at drop time, so they go to the section
    // most recently set here.
    setOnReorder([this](int oldIndex, int newIndex) { controller_.reorderFields(section_, oldIndex, newIndex); });
}

void ReorderablePreviewFields::setSection(const TemplateSectionPtr& section, const TemplateSelection& selection)
{
    section_ = section;
    rows_.begin();
    QList<QPair<QWidget*, QWidget*>> rows;
    // The last row gets no divider: with three fields, rows 0 and 1 have one and row 2 does not.
    const size_t count = section->fields.size();
    for (size_t i = 0; i < count; ++i) {
        const TemplateFieldPtr& field = section->fields[i];
        // The pool is keyed by the field object's address, with a factory that builds a
        // PreviewField parented to this column.
        PreviewField* row = rows_.take(field.get(), [this] { return new PreviewField(controller_, this); });
        // A row is selected only when the selection is a field and it is this very field object,
        // compared by pointer.
        row->setContent(section, field, selection.kind == SelectionKind::field && selection.field == field,
                        i + 1 < count);
        // Each row goes to the column together with its grip area, the widget the column is given
        // as its handle.
        rows.append({row, row->handle()});
    }
    setRows(rows);
    rows_.end(parentWidget());
}

// ---- PreviewSection ----

PreviewSection::PreviewSection(FormloomController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    header_ = new TapArea(this);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setOnTap([this] { controller_.selectSection(section_); });
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(10, 10, 14, 10);
    headerLayout->setSpacing(8);
    auto* grip = new IconView(Icon::dragHandle, 20, header_);
    grip->setForegroundRole(text_role::muted);
    headerLayout->addWidget(grip, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = textLabel(QString(), 15, QFont::Bold, header_);
    title_->setWordWrap(true);
    titles->addWidget(title_);
    description_ = smallBodyLabel(header_);
    titles->addWidget(description_);
    headerLayout->addLayout(titles, 1);
    count_ = textLabel(QString(), 13, QFont::Medium, header_);
    count_->setForegroundRole(text_role::muted);
    headerLayout->addWidget(count_, 0, Qt::AlignTop);
    layout->addWidget(header_);

    fields_ = new ReorderablePreviewFields(controller_, this);
    layout->addWidget(fields_);

    auto addButton = [&](const QString& text, std::function<void()> action) {
        // Each button sits in a row of its own, so a hidden button leaves no gap.
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(14, 10, 14, 0);
        auto* button = new AppButton(text, Icon::plus, AppButton::Style::outlined, row);
        QObject::connect(button, &QAbstractButton::clicked, this, std::move(action));
        rowLayout->addWidget(button);
        rowLayout->addStretch(1);
        layout->addWidget(row);
        return button;
    };
    addFirst_ = addButton(QStringLiteral("Add Field"), [this] { controller_.addField(); });
    addSectionField_ = addButton(QStringLiteral("Add field"), [this] {
        // Selects the section first, so addField runs with this section as the selection.
        controller_.selectSection(section_);
        controller_.addField();
    });
    addAnother_ = addButton(QStringLiteral("Add another field"), [this] { controller_.addField(); });
    layout->addSpacing(10);
}

void PreviewSection::setSection(const TemplateSectionPtr& section, const TemplateSelection& selection)
{
    section_ = section;
    const bool isDefault = section->isDefault;
    const bool hasFields = !section->fields.empty();
    // A default section is never drawn as selected; it also has no header.
    selectedLook_ = !isDefault && selection.kind == SelectionKind::section && selection.section == section;

    // The default section shows no header; header() then returns null.
    header_->setVisible(!isDefault);
    title_->setText(section->title);
    description_->setText(section->description);
    description_->setVisible(!section->description.isEmpty());
    count_->setText(QString::number(section->fields.size()));

    fields_->setSection(section, selection);
    fields_->setVisible(hasFields);
    // Only the buttons' row widgets are shown or hidden. An empty non-default section shows "Add
    // field". The default section always shows "Add another field", and "Add Field" too while it
    // is empty.
    addFirst_->parentWidget()->setVisible(isDefault && !hasFields);
    addSectionField_->parentWidget()->setVisible(!isDefault && !hasFields);
    addAnother_->parentWidget()->setVisible(isDefault);
    update();
}

TapArea* PreviewSection::header() const
{
    return header_->isVisibleTo(this) ? header_ : nullptr;
}

void PreviewSection::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The selected outline is 2 pixels wide; the shape is inset by half that width so the stroke
    // stays inside the widget.
    const double borderWidth = selectedLook_ ? 2 : 1;
    const QRectF shape = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath outline;
    outline.addRoundedRect(shape, kSectionRadius, kSectionRadius);
    painter.fillPath(outline, theme.cardBackground);
    if (header_->isVisibleTo(this)) {
        painter.save();
        painter.setClipPath(outline);
        // The header's band is grown by the layout's 2-pixel margin on the left, right and top,
        // then clipped to the rounded outline. It therefore fills the corners without poking past
        // them.
        painter.fillRect(QRectF(header_->geometry()).adjusted(-2, -2, 2, 0),
                         selectedLook_ ? s.primaryContainer : s.surfaceContainerLow);
        painter.restore();
    }
    painter.setPen(QPen(selectedLook_ ? s.primary : s.outline, borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// ---- MobileFormPreview ----

MobileFormPreview::MobileFormPreview(FormloomController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("mobileFormPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    // The side and bottom margins leave room for the shadow and the outline. The top margin adds
    // the status strip's height, so the header starts below the strip that paintEvent draws.
    layout->setContentsMargins(kShadow + 1, kShadow + kStatusStripHeight, kShadow + 1, kShadow + 1);
    layout->setSpacing(0);

    header_ = new TapArea(this);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setOnTap([this] { controller_.selectTemplate(); });
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(16, 14, 12, 14);
    headerLayout->setSpacing(14);
    avatarIcon_ = new Avatar(header_);
    headerLayout->addWidget(avatarIcon_, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title_ = textLabel(QString(), 20, QFont::Bold, header_);
    title_->setWordWrap(true);
    titles->addWidget(title_);
    description_ = smallBodyLabel(header_);
    titles->addWidget(description_);
    titles->addStretch(1);
    headerLayout->addLayout(titles, 1);
    auto* more = new IconView(Icon::moreVertical, 22, header_);
    more->setForegroundRole(text_role::muted);
    headerLayout->addWidget(more, 0, Qt::AlignTop);
    layout->addWidget(header_);

    sectionsLayout_ = new QVBoxLayout();
    sectionsLayout_->setContentsMargins(12, 0, 12, 0);
    sectionsLayout_->setSpacing(12);
    layout->addLayout(sectionsLayout_);

    auto* addField = new AppButton(QStringLiteral("Add Field"), Icon::plus, AppButton::Style::outlined);
    connect(addField, &QAbstractButton::clicked, this, [this] { controller_.addField(); });
    // The empty state carries its own Add Field button, reparented into the placeholder, and shows
    // only while the feature has no sections.
    noFields_ = placeholder(Icon::textFields, QStringLiteral("No fields yet"), QString(), addField, this);
    noFields_->setMinimumHeight(220);
    layout->addWidget(noFields_);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(16, 16, 16, 16);
    save_ = new AppButton(QStringLiteral("Save Feature"), Icon::save, AppButton::Style::filled, this);
    footer->addWidget(save_, 0, Qt::AlignHCenter);
    layout->addLayout(footer);
}

void MobileFormPreview::refresh()
{
    const TemplateFeaturePtr feature = controller_.activeFeature();
    if (feature == nullptr) {
        // Nothing to show: let go of the last feature's sections.
        sections_.begin();
        sections_.end(this);
        return;
    }
    const TemplateSelection& selection = controller_.selection();
    avatarIcon_->setIcon(geometryIcon(feature->geometryType));
    title_->setText(feature->title);
    description_->setText(feature->description);
    description_->setVisible(!feature->description.isEmpty());
    header_->update();

    sections_.begin();
    // The layout is emptied of its items, not of the widgets, and then refilled in the feature's
    // order, so a moved section takes its new place.
    while (QLayoutItem* item = sectionsLayout_->takeAt(0))
        delete item;
    for (const TemplateSectionPtr& section : feature->sections) {
        PreviewSection* view = sections_.take(section.get(), [this] { return new PreviewSection(controller_, this); });
        view->setSection(section, selection);
        sectionsLayout_->addWidget(view);
        // Shown explicitly, since a child added to an already shown widget stays hidden until it
        // is shown.
        view->show();
    }
    sections_.end(this);
    // The 12-pixel gap under the header appears only when there are sections below it.
    sectionsLayout_->setContentsMargins(12, feature->sections.empty() ? 0 : 12, 12, 0);
    noFields_->setVisible(feature->sections.empty());
    update();
}

bool MobileFormPreview::isHeaderTinted() const
{
    // The header is tinted only while the feature itself is the selection.
    return controller_.selection().kind == SelectionKind::feature;
}

QString MobileFormPreview::titleText() const
{
    return title_->text();
}

QString MobileFormPreview::descriptionText() const
{
    return description_->isVisibleTo(this) ? description_->text() : QString();
}

void MobileFormPreview::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& s = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // A soft shadow: a few widening, fading outlines below the card.
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    for (int i = kShadow; i >= 1; --i) {
        QColor shade = s.shadow;
        // The opacity rises from 0.035/6 at the outermost ring (i = 6) to 0.035 at the innermost
        // (i = 1). Drawing the outer rings first lets the inner ones overlap them and darken
        // nearer the card.
        shade.setAlphaF(static_cast<float>(0.035 * (kShadow - i + 1) / kShadow));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        // Each ring is shifted 2 pixels down, so the shadow falls below the card.
        painter.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), kCardRadius + i, kCardRadius + i);
    }

    QPainterPath outline;
    outline.addRoundedRect(card, kCardRadius, kCardRadius);
    painter.fillPath(outline, theme.cardBackground);

    painter.save();
    painter.setClipPath(outline);
    const QRectF strip(card.left(), card.top(), card.width(), kStatusStripHeight);
    painter.fillRect(strip, s.primary);
    // White on the light theme's deep primary; on the dark theme's pale primary the icons
    // take its dark counterpart, so that they stand out alike.
    const QColor ink = s.onPrimary;
    paintIcon(painter, Icon::signal, QRectF(strip.left() + 18, strip.center().y() - 8, 16, 16), ink);
    paintIcon(painter, Icon::battery, QRectF(strip.right() - 34, strip.center().y() - 8, 16, 16), ink);
    paintIcon(painter, Icon::locationFix, QRectF(strip.right() - 58, strip.center().y() - 8, 16, 16), ink);
    // The tint is clipped, like the strip, to the card's rounded outline.
    if (isHeaderTinted())
        painter.fillRect(QRectF(header_->geometry()), withOpacity(s.primaryContainer, 0.45));
    painter.restore();

    painter.setPen(QPen(s.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is drawn last, over the strip and the tint, on half-pixel insets to stay sharp.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// ---- Designer ----

Designer::Designer(FormloomController& controller, QWidget* parent)
    : BuilderPanel(QStringLiteral("Form Designer"), nullptr, {}, parent), controller_(controller)
{
    // Clicking the pane's empty space commits an edit in progress elsewhere, as rows do.
    setFocusPolicy(Qt::ClickFocus);
    // Cut with an ellipsis, so a long feature title never widens the pane.
    header_ = new ElidedLabel();
    header_->setFontStyle(12);
    header_->setForegroundRole(text_role::muted);
    header_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setHeaderControls({header_});

    stack_ = new QStackedWidget();
    auto* create = new AppButton(QStringLiteral("New Template"), Icon::plus, AppButton::Style::filled);
    connect(create, &QAbstractButton::clicked, this, [this] { controller_.createNewTemplate(); });
    // The three pages are added to the stack below in this order, and refresh switches between
    // them by widget, not by index.
    empty_ = placeholder(Icon::formLayout, QStringLiteral("Create or open a template"), QString(), create, stack_);
    noFeature_ = placeholder(
        Icon::addLocation, QStringLiteral("Add or select a feature"),
        QStringLiteral("Create a named Line, Point, or Polygon feature in the Template Explorer, then add fields "
                       "directly to it."),
        nullptr, stack_);

    scroll_ = new QScrollArea(stack_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    applyDesktopScrollBehavior(scroll_);
    auto* content = new QWidget(scroll_);
    // The card lies on the page colour, so it stands out from the pane around it.
    content->setBackgroundRole(QPalette::Window);
    content->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(18, 18, 18, 18);
    row->addStretch(1);
    preview_ = new MobileFormPreview(controller_, content);
    // Caps the card at 620 pixels plus the shadow margin on both sides; the stretches around it
    // centre it in wider panes.
    preview_->setMaximumWidth(kMaxCardWidth + 2 * kShadow);
    row->addWidget(preview_, 100, Qt::AlignTop);
    row->addStretch(1);
    scroll_->setWidget(content);
    // The viewport paints nothing, so the page colour filled by the content widget is what shows.
    scroll_->viewport()->setAutoFillBackground(false);

    stack_->addWidget(empty_);
    stack_->addWidget(noFeature_);
    stack_->addWidget(scroll_);
    setBody(stack_);

    // Every controller notification refreshes the whole pane.
    subscription_ = controller_.addListener([this] { refresh(); });
    // Called once here, so the pane matches the controller before the first notification arrives.
    refresh();
}

void Designer::refresh()
{
    body_ = designerBody(controller_);
    header_->setText(designerHeaderText(controller_).value_or(QString()));
    // The header text shows only while a template is open.
    header_->setVisible(controller_.templateModel() != nullptr);
    switch (body_) {
    case DesignerBody::noTemplate:
        stack_->setCurrentWidget(empty_);
        break;
    case DesignerBody::noFeature:
        stack_->setCurrentWidget(noFeature_);
        break;
    case DesignerBody::form:
        stack_->setCurrentWidget(scroll_);
        break;
    }
    // The preview refreshes whichever page is current; with no active feature it only lets go of
    // its sections.
    preview_->refresh();
}

QString Designer::headerText() const
{
    return header_->isVisibleTo(this) ? header_->text() : QString();
}

} // namespace formloom
