/*
 * Builds a modal dialog that edits a layer's style and labels live, reaching the layer only
 * through LayerAccess, which returns null once the layer is gone. Each edit goes through
 * changed(), which updates the layer, calls refresh() to read every control back from the layer,
 * and calls onChanged. refreshing_ stops the slider signals that refresh itself causes from being
 * written back. finish(false), reached from Cancel or from closing the dialog, restores the
 * snapshot taken at opening. OK and Apply copy the separately held label field into the layer. The
 * label block's dimming fades through labelFade_ and is applied by showLabelDims.
 */
#include "screens/data_viewer/panels/layer_properties_dialog.h"

#include "app/app_theme.h"
#include "screens/data_viewer/map_color.h"
#include "widgets/app_button.h"
#include "widgets/check_box_row.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/snack_bar.h"
#include "widgets/switch_row.h"
#include "widgets/underline_tab_bar.h"
#include "widgets/value_drop_down.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace formloom {

namespace {

// The body has a fixed size; the tab pages scroll inside it.
constexpr int kBodyWidth = 460;
constexpr int kBodyHeight = 440;
// The label block while labels are off, and the halo colour while the halo is off.
constexpr double kLabelsOffOpacity = 0.38;
// This factor multiplies the block opacity. With labels on and the halo off it gives 0.45; with
// labels off it gives 0.38 × 0.45 ≈ 0.17.
constexpr double kHaloOffOpacity = 0.45;
constexpr int kLabelFadeMs = 120;
constexpr QSize kSwatchSize(18, 18);
// The value the "None" fill choice stands for in the fill drop-down.
const QString kNone = QStringLiteral("none");

// An 18 by 18 swatch with corners of radius 3 and a thin dark border.
QIcon swatch(const QString& color)
{
    QPixmap pixmap(kSwatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 110), 1));
    painter.setBrush(parseColor(color));
    // The half-pixel offset puts the 1-px pen on pixel centres, and the width of 17 keeps the
    // square inside the 18-px pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    return QIcon(pixmap);
}

// Gives the drop-down's items from `first` on the swatches of the palette, in its order.
void setSwatches(ValueDropDown* dropDown, int first)
{
    // Icons are assigned by index: item first + i gets palette entry i. So from first onward, the
    // entries must be the palette in its own order, as paletteEntries builds them.
    dropDown->setIconSize(kSwatchSize);
    for (std::size_t i = 0; i < layerPalette().size(); ++i)
        dropDown->setItemIcon(first + int(i), swatch(layerPalette()[i].color));
}

// Each entry shows the palette name and carries the colour text as its value.
ChoiceList paletteEntries()
{
    ChoiceList entries;
    for (const PaletteColor& entry : layerPalette())
        entries.append({entry.name, entry.color});
    return entries;
}

// The palette colour a colour text shows as: its own entry, else Blue's.
QString shownPaletteColor(const QString& color)
{
    const QString name = colorName(color);
    for (const PaletteColor& entry : layerPalette())
        if (entry.name == name)
            return entry.color;
    return layerPalette().front().color;
}

// Draws `widget` at `opacity`. Only single controls get an effect: an opacity effect
// inside another one draws nothing, so a dimmed control inside a dimmed block gets the
// product of both.
void setOpacity(QWidget* widget, double opacity)
{
    // An existing effect is reused; no effect is created while the opacity is full.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr) {
        if (opacity >= 1.0)
            return;
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    // A control at full strength is drawn straight, without the effect's offscreen pass.
    effect->setEnabled(opacity < 1.0);
}

// Each call appends a page to the stack, so the order of the build calls gives the page indices.
// The content's layout comes back through `layout`.
QWidget* scrollingPage(QStackedWidget* pages, QVBoxLayout*& layout)
{
    auto* scroll = new QScrollArea(pages);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    scroll->setWidget(content);
    applyDesktopScrollBehavior(scroll);
    pages->addWidget(scroll);
    return content;
}

// "Layer Properties — " and the name, cut with an ellipsis to the body's width.
QString titleFor(const MapLayerSource& layer, const QWidget* screen)
{
    // The text is elided for a 20-px DemiBold font to kBodyWidth − 34 = 426 px.
    QFont font = screen->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    return QFontMetrics(font).elidedText(QStringLiteral("Layer Properties — ") + layer.name, Qt::ElideRight,
                                         kBodyWidth - 34);
}

} // namespace

// Returns null, and creates no dialog, when the access is empty or the layer is gone.
// ModalDialog::open is named explicitly because this static open hides it.
LayerPropertiesDialog* LayerPropertiesDialog::open(QWidget* screen, LayerAccess layer, Callbacks callbacks,
                                                   SnackBarHost* snacks)
{
    if (!layer || layer() == nullptr)
        return nullptr;
    auto* dialog = new LayerPropertiesDialog(screen, std::move(layer), std::move(callbacks), snacks);
    dialog->ModalDialog::open();
    return dialog;
}

LayerPropertiesDialog::LayerPropertiesDialog(QWidget* screen, LayerAccess layer, Callbacks callbacks,
                                             SnackBarHost* snacks)
    : ModalDialog(screen, titleFor(*layer(), screen), false), layer_(std::move(layer)),
      callbacks_(std::move(callbacks)), snacks_(snacks)
{
    const MapLayerSource& edited = *layer_();
    // The snapshot is taken before any control exists, so Cancel returns to the state at opening.
    snapshot_ = LayerStyleSnapshot::of(edited);
    // The label field is kept apart from the layer. Picks in the field drop-down change only
    // labelField_, which reaches the layer on Apply or OK.
    labelField_ = initialLabelField(edited);
    // The block starts at its final opacity, so nothing fades when the dialog opens.
    labelBlockOpacity_ = edited.labels.enabled ? 1.0 : kLabelsOffOpacity;
    labelFade_ = new QVariantAnimation(this);
    labelFade_->setDuration(kLabelFadeMs);
    // Each animation step reapplies the opacities to the label controls.
    connect(labelFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        labelBlockOpacity_ = value.toDouble();
        showLabelDims();
    });

    setTitleIcon(iconPixmap(Icon::layers, 22, AppTheme::of(screen).scheme.primary, screen->devicePixelRatioF()));

    auto* body = new QWidget();
    body->setFixedSize(kBodyWidth, kBodyHeight);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    tabs_ = new UnderlineTabBar(body);
    tabs_->addTab(QStringLiteral("Symbology"));
    tabs_->addTab(QStringLiteral("Labels"));
    bodyLayout->addWidget(tabs_);
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("color: palette(mid); background: palette(mid);"));
    bodyLayout->addWidget(divider);
    pages_ = new QStackedWidget(body);
    // Symbology is built first, so it becomes page 0 and matches tab 0; Labels becomes page 1.
    buildSymbology(edited);
    buildLabels(edited);
    bodyLayout->addWidget(pages_, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    setContent(body);
    setCardWidth(kBodyWidth + kCardMargins);

    buttons_.push_back(addButton(
        QStringLiteral("Reset"),
        [this] {
            // changed() refreshes the controls before labelField_ is cleared, so a second refresh
            // is needed to show the empty field.
            changed([](MapLayerSource& layer) { resetLayerStyle(layer); });
            labelField_ = std::nullopt;
            refresh();
        },
        false, true));
    // finish(false) restores the snapshot into the layer.
    buttons_.push_back(addButton(QStringLiteral("Cancel"), [this] { finish(false); }));
    buttons_.push_back(addButton(
        QStringLiteral("Apply"),
        [this] {
            if (MapLayerSource* layer = layer_())
                layer->labels.field = labelField_;
            if (callbacks_.onChanged)
                callbacks_.onChanged();
            if (snacks_ != nullptr)
                snacks_->showMessage(QStringLiteral("Layer properties applied."), 4000);
        },
        false, true));
    buttons_.push_back(addButton(
        QStringLiteral("OK"),
        [this] {
            if (MapLayerSource* layer = layer_())
                layer->labels.field = labelField_;
            finish(true);
        },
        true));
    // Any other way of closing counts as a cancel. After OK or Cancel, finished_ turns this call
    // into a no-op.
    setOnClosed([this] { finish(false); });
    // Fills every control from the layer and sets the label dimming.
    refresh();
}

// The controls depend on layerKindOf. Points get a colour and a size; polygons get a fill, an
// outline colour and width, and a fill opacity; lines get a colour and a width. Every kind except
// points also gets a style drop-down, and every kind gets Opacity.
QWidget* LayerPropertiesDialog::buildSymbology(const MapLayerSource& layer)
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = scrollingPage(pages_, layout);
    // A long name is cut at the page's width rather than widening the page.
    auto* heading = new ElidedLabel(layer.name + QStringLiteral(" · ") + layer.geometryType, page);
    heading->setFontStyle(15, QFont::DemiBold);
    layout->addWidget(heading);
    // These helpers build a caption function that reads the same field the slider writes.
    const auto pxCaption = [](QString title, auto field) {
        return [title, field](const MapLayerSource& l) { return pixelsCaption(title, field(l)); };
    };
    const auto pctCaption = [](QString title, auto field) {
        return [title, field](const MapLayerSource& l) { return percentCaption(title, field(l)); };
    };
    switch (layerKindOf(layer.geometryType)) {
    case LayerKind::point: {
        addColorDropDown(
            page, QStringLiteral("Point colour"), [](const MapLayerSource& l) { return l.style.fillColor; },
            [](MapLayerSource& l, const QString& c) { setPointColor(l.style, c); });
        const auto size = [](const MapLayerSource& l) { return l.style.pointSize; };
        addSlider(page, QStringLiteral("Point size"), sliders::pointSize, size,
                  pxCaption(QStringLiteral("Point size"), size),
                  [](MapLayerSource& l, double v) { l.style.pointSize = v; });
        break;
    }
    case LayerKind::polygon: {
        // "None" is item 0, followed by the palette; that is why the swatches start at 1 and item
        // 0 gets the blocked icon.
        ChoiceList fill{{QStringLiteral("None"), kNone}};
        fill.append(paletteEntries());
        ValueDropDown* dropDown = addDropDown(
            page, QStringLiteral("Fill colour"), fill,
            [](const MapLayerSource& l) -> std::optional<QString> {
                const std::optional<QString> shown = polygonFillShown(l.style);
                // A fill that polygonFillShown reports as absent shows as "None"; any other fill
                // shows as its palette colour.
                return shown ? shownPaletteColor(*shown) : kNone;
            },
            [](MapLayerSource& l, const QString& value) {
                setPolygonFill(l.style, value == kNone ? std::nullopt : std::optional<QString>(value));
            });
        setSwatches(dropDown, 1);
        dropDown->setItemIcon(
            0, makeIcon(Icon::blocked, palette().color(QPalette::WindowText), palette().color(QPalette::WindowText)));
        addColorDropDown(
            page, QStringLiteral("Outline colour"), [](const MapLayerSource& l) { return l.style.strokeColor; },
            [](MapLayerSource& l, const QString& c) { l.style.strokeColor = c; });
        const auto width = [](const MapLayerSource& l) { return l.style.strokeWidth; };
        addSlider(page, QStringLiteral("Outline width"), sliders::lineWidth, width,
                  pxCaption(QStringLiteral("Outline width"), width),
                  [](MapLayerSource& l, double v) { l.style.strokeWidth = v; });
        const auto fillOpacity = [](const MapLayerSource& l) { return l.style.fillOpacity; };
        addSlider(page, QStringLiteral("Fill opacity"), sliders::fillOpacity, fillOpacity,
                  pctCaption(QStringLiteral("Fill opacity"), fillOpacity),
                  [](MapLayerSource& l, double v) { l.style.fillOpacity = v; });
        break;
    }
    case LayerKind::line: {
        addColorDropDown(
            page, QStringLiteral("Line colour"), [](const MapLayerSource& l) { return l.style.strokeColor; },
            [](MapLayerSource& l, const QString& c) { l.style.strokeColor = c; });
        const auto width = [](const MapLayerSource& l) { return l.style.strokeWidth; };
        addSlider(page, QStringLiteral("Line width"), sliders::lineWidth, width,
                  pxCaption(QStringLiteral("Line width"), width),
                  [](MapLayerSource& l, double v) { l.style.strokeWidth = v; });
        break;
    }
    }
    const LayerKind kind = layerKindOf(layer.geometryType);
    if (kind != LayerKind::point) {
        ChoiceList styles;
        for (const LineStyleChoice& choice : lineStyleChoices())
            styles.append({choice.label, choice.value});
        addDropDown(
            page, kind == LayerKind::polygon ? QStringLiteral("Outline style") : QStringLiteral("Line style"), styles,
            [](const MapLayerSource& l) -> std::optional<QString> { return l.style.lineStyle; },
            [](MapLayerSource& l, const QString& value) { setLineStyle(l.style, value); });
    }
    const auto opacity = [](const MapLayerSource& l) { return l.style.opacity; };
    addSlider(page, QStringLiteral("Opacity"), sliders::opacity, opacity,
              pctCaption(QStringLiteral("Opacity"), opacity), [](MapLayerSource& l, double v) { l.style.opacity = v; });
    layout->addStretch(1);
    return page;
}

// The label field drop-down gets no write function, so its picks bypass changed(): there is no
// refresh and no onChanged until Apply or OK.
QWidget* LayerPropertiesDialog::buildLabels(const MapLayerSource& layer)
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = scrollingPage(pages_, layout);
    labelsSwitch_ = new SwitchRow(QStringLiteral("Enable labels"), page);
    labelsSwitch_->setOnToggled([this](bool on) { changed([on](MapLayerSource& l) { l.labels.enabled = on; }); });
    layout->addWidget(labelsSwitch_);
    auto* subtitle = new QLabel(QStringLiteral("Draw a field value beside each feature"), page);
    subtitle->setForegroundRole(QPalette::Dark);
    layout->addWidget(subtitle);

    labelBlock_ = new QWidget(page);
    auto* block = new QVBoxLayout(labelBlock_);
    block->setContentsMargins(0, 6, 0, 0);
    block->setSpacing(8);
    layout->addWidget(labelBlock_);
    ChoiceList fields;
    for (const QString& field : layer.fields)
        fields.append({field, field});
    ValueDropDown* fieldDropDown = addDropDown(labelBlock_, QStringLiteral("Label field"), fields,
                                               [this](const MapLayerSource&) { return labelField_; }, {});
    fieldDropDown->setOnPicked([this](const QString& value) { labelField_ = value; });
    const auto fontSize = [](const MapLayerSource& l) { return l.labels.fontSize; };
    addSlider(
        labelBlock_, QStringLiteral("Font size"), sliders::fontSize, fontSize,
        [fontSize](const MapLayerSource& l) { return pixelsCaption(QStringLiteral("Font size"), fontSize(l), 0); },
        [](MapLayerSource& l, double v) { l.labels.fontSize = v; });
    addColorDropDown(
        labelBlock_, QStringLiteral("Font colour"), [](const MapLayerSource& l) { return l.labels.textColor; },
        [](MapLayerSource& l, const QString& c) { l.labels.textColor = c; });
    haloBox_ = new CheckBoxRow(QStringLiteral("Use halo"), labelBlock_);
    haloBox_->setSubtitle(QStringLiteral("Turn off for plain label text with no outline."));
    haloBox_->setOnToggled([this](bool on) { changed([on](MapLayerSource& l) { l.labels.haloEnabled = on; }); });
    block->addWidget(haloBox_);
    // The halo colour sits in its own row inside the block, so showLabelDims can dim it apart from
    // the other label controls.
    haloColorRow_ = new QWidget(labelBlock_);
    auto* haloLayout = new QVBoxLayout(haloColorRow_);
    haloLayout->setContentsMargins(0, 0, 0, 0);
    block->addWidget(haloColorRow_);
    addColorDropDown(
        haloColorRow_, QStringLiteral("Halo colour"), [](const MapLayerSource& l) { return l.labels.haloColor; },
        [](MapLayerSource& l, const QString& c) { l.labels.haloColor = c; });
    // The halo width slider is a direct child of labelBlock_, not of haloColorRow_. refresh
    // enables it on its own through slider("Halo width"), and it is dimmed only with the block.
    addSlider(
        labelBlock_, QStringLiteral("Halo width"), sliders::haloWidth,
        [](const MapLayerSource& l) { return l.labels.haloWidth; },
        [](const MapLayerSource& l) { return haloWidthCaption(l.labels); },
        [](MapLayerSource& l, double v) { l.labels.haloWidth = v; });
    addSlider(
        labelBlock_, QStringLiteral("Minimum zoom"), sliders::minimumZoom,
        [](const MapLayerSource& l) { return l.labels.minimumZoom; },
        [](const MapLayerSource& l) { return zoomCaption(l.labels.minimumZoom); },
        [](MapLayerSource& l, double v) { l.labels.minimumZoom = v; });
    layout->addStretch(1);
    return page;
}

// The slider runs over integer positions from 0 to range.divisions(), and range converts between
// positions and values. The caption sits above the slider and shows the layer's value through
// captionText.
void LayerPropertiesDialog::addSlider(QWidget* page, const QString& title, SliderRange range,
                                      std::function<double(const MapLayerSource&)> read,
                                      std::function<QString(const MapLayerSource&)> captionText,
                                      std::function<void(MapLayerSource&, double)> write)
{
    auto* caption = new QLabel(page);
    auto* slider = new QSlider(Qt::Horizontal, page);
    // A single step and a page step are both one division, so each key press moves the slider by
    // one position.
    slider->setRange(0, range.divisions());
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    page->layout()->addWidget(caption);
    page->layout()->addWidget(slider);
    connect(slider, &QSlider::valueChanged, this, [this, range, write](int position) {
        // Without this guard, refresh's setValue would write the clamped value back into the layer
        // and start refresh again.
        if (refreshing_)
            return;
        // changed runs the update before it returns, so capturing by reference is enough here.
        changed([&](MapLayerSource& layer) { write(layer, range.valueAt(position)); });
    });
    // The record lets refresh update the slider and lets slider() and caption() find it by title,
    // first match first.
    sliders_.push_back({title, caption, slider, range, std::move(read), std::move(captionText)});
}

// With an empty write function, a pick does not touch the layer, but the drop-down is still set
// from `shown` on every refresh.
ValueDropDown* LayerPropertiesDialog::addDropDown(QWidget* page, const QString& title, const ChoiceList& entries,
                                                  std::function<std::optional<QString>(const MapLayerSource&)> shown,
                                                  std::function<void(MapLayerSource&, const QString&)> write)
{
    auto* label = new QLabel(title, page);
    auto* dropDown = new ValueDropDown(page);
    dropDown->setEntries(entries);
    page->layout()->addWidget(label);
    page->layout()->addWidget(dropDown);
    if (write) {
        dropDown->setOnPicked(
            [this, write](const QString& value) { changed([&](MapLayerSource& layer) { write(layer, value); }); });
    }
    dropDowns_.push_back({title, dropDown, std::move(shown)});
    return dropDown;
}

// The entries are the palette. The shown value is mapped to a palette colour so that one of the
// entries is always selected.
void LayerPropertiesDialog::addColorDropDown(QWidget* page, const QString& title,
                                             std::function<QString(const MapLayerSource&)> shown,
                                             std::function<void(MapLayerSource&, const QString&)> write)
{
    ValueDropDown* dropDown = addDropDown(
        page, title, paletteEntries(),
        [shown](const MapLayerSource& l) -> std::optional<QString> { return shownPaletteColor(shown(l)); },
        std::move(write));
    setSwatches(dropDown, 0);
}

// Edits are ignored once the layer is gone or the dialog has finished. The order is: update the
// layer, refresh the controls, then notify.
void LayerPropertiesDialog::changed(const std::function<void(MapLayerSource&)>& update)
{
    MapLayerSource* layer = layer_();
    if (layer == nullptr || finished_)
        return;
    update(*layer);
    refresh();
    if (callbacks_.onChanged)
        callbacks_.onChanged();
}

void LayerPropertiesDialog::refresh()
{
    const MapLayerSource* layer = layer_();
    if (layer == nullptr)
        return;
    refreshing_ = true;
    for (const SliderControl& control : sliders_) {
        const double value = control.read(*layer);
        // The slider shows the value clamped into its range; its caption the value itself.
        if (control.slider->value() != control.range.position(value))
            control.slider->setValue(control.range.position(value));
        control.caption->setText(control.captionText(*layer));
    }
    for (const DropDownControl& control : dropDowns_)
        control.dropDown->setValue(control.shown(*layer));
    const bool labelsOn = layer->labels.enabled;
    const bool haloOn = labelsOn && layer->labels.haloEnabled;
    labelsSwitch_->setOn(labelsOn);
    // The halo box shows the layer's own halo flag even while labels are off; only whether it is
    // enabled follows the labels switch.
    haloBox_->setOn(layer->labels.haloEnabled);
    // The controls react or not at once; only their look fades.
    labelBlock_->setEnabled(labelsOn);
    haloColorRow_->setEnabled(haloOn);
    if (QSlider* halo = slider(QStringLiteral("Halo width")))
        halo->setEnabled(haloOn);
    const double blockOpacity = labelsOn ? 1.0 : kLabelsOffOpacity;
    // Comparing against the running fade's end value keeps a fade that is already heading to the
    // same target from restarting. Example: turning labels back on at 0.7 during a fade to 0.38
    // restarts the fade from 0.7 to 1.
    const bool fading = labelFade_->state() == QAbstractAnimation::Running;
    if ((fading ? labelFade_->endValue().toDouble() : labelBlockOpacity_) != blockOpacity) {
        labelFade_->stop();
        labelFade_->setStartValue(labelBlockOpacity_);
        labelFade_->setEndValue(blockOpacity);
        labelFade_->start();
    }
    // Applied now as well, so a halo change shows even when no fade starts.
    showLabelDims();
    refreshing_ = false;
}

// Direct children of the block, except the halo row, get the block opacity; the halo row's
// children get the block opacity times the halo factor. Each control therefore carries one effect,
// as setOpacity requires.
void LayerPropertiesDialog::showLabelDims()
{
    const MapLayerSource* layer = layer_();
    if (layer == nullptr)
        return;
    const bool haloOn = layer->labels.enabled && layer->labels.haloEnabled;
    const double haloOpacity = labelBlockOpacity_ * (haloOn ? 1.0 : kHaloOffOpacity);
    for (QWidget* control : labelBlock_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != haloColorRow_)
            setOpacity(control, labelBlockOpacity_);
    for (QWidget* control : haloColorRow_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        setOpacity(control, haloOpacity);
}

// Runs only once. On a cancel it restores the snapshot into the layer if the layer still exists,
// then reports the outcome through onFinished.
void LayerPropertiesDialog::finish(bool ok)
{
    if (finished_)
        return;
    finished_ = true;
    if (!ok) {
        if (MapLayerSource* layer = layer_())
            snapshot_.restore(*layer);
    }
    if (callbacks_.onFinished)
        callbacks_.onFinished(ok);
}

// Finds controls by title; the first match wins, and null means there is none.
QSlider* LayerPropertiesDialog::slider(const QString& title) const
{
    for (const SliderControl& control : sliders_)
        if (control.title == title)
            return control.slider;
    return nullptr;
}

ValueDropDown* LayerPropertiesDialog::dropDown(const QString& title) const
{
    for (const DropDownControl& control : dropDowns_)
        if (control.title == title)
            return control.dropDown;
    return nullptr;
}

QLabel* LayerPropertiesDialog::caption(const QString& title) const
{
    for (const SliderControl& control : sliders_)
        if (control.title == title)
            return control.caption;
    return nullptr;
}

// Clicks the first button whose text matches (Reset, Cancel, Apply or OK), as a user would, and
// returns false when none matches.
bool LayerPropertiesDialog::clickButton(const QString& text)
{
    for (QAbstractButton* button : buttons_) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace formloom
